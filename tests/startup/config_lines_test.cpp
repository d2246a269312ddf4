/*
 * Pins how configuration text turns into settings. LoadConfigurationLines makes a list of lines
 * from a path, whether the file is plain or scrambled, and the other routines search such a list
 * for bracketed markers and read values from the lines after them. The fixture tests go through
 * real files; the rest pass literal lists, so file handling cannot affect them. A missing file
 * arrives as the one line "NULLA", which matches no marker and so leads to defaults.
 */
#include "config/config_lines.h"

#include "data_test_files.h"

#include "scramble_writer.h"

namespace {

using ConfigLinesTest = DataFileTest;

TEST_F(ConfigLinesTest, MissingFileIsTheSingleLineNulla)
{
    EXPECT_EQ(LoadConfigurationLines(missing(), clock, prompts), QStringList {QStringLiteral("NULLA")});
    // Absence is told through the returned line alone; no prompt may come up for it.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ConfigLinesTest, PresentFileGivesItsLines)
{
    const QString path = writeLines(QStringLiteral("c.ini"), {QStringLiteral("[K_Lambda]"), QStringLiteral("7")});
    // The empty third entry comes from the final CR LF that writeLines adds: "[K_Lambda]\r\n7\r\n"
    // splits into two texts and an empty rest. Code that walks the list has to cope with that
    // blank last line.
    EXPECT_EQ(LoadConfigurationLines(path, clock, prompts),
              (QStringList {QStringLiteral("[K_Lambda]"), QStringLiteral("7"), QString()}));
}

TEST_F(ConfigLinesTest, ScrambledFileGivesItsPlainLines)
{
    ScrambleWriter writer;
    const auto scrambled = writer.encodeFile("[K_Lambda]\r\n7\r\n");
    // Stops the test here, since the next step dereferences the result.
    ASSERT_TRUE(scrambled);
    const QString path = writeBytes(QStringLiteral("s.ini"), *scrambled);
    // The same call as for a plain file, with no flag: the loader itself has to notice that the
    // content is scrambled. Reading the factor 7 afterwards shows that key and value came out well
    // enough to match.
    const QStringList lines = LoadConfigurationLines(path, clock, prompts);
    ConfigData c;
    LoadSmoothingFactors(lines, c);
    EXPECT_EQ(c.LambdaSmoothing, 7);
}

// One input list with both expected factors. Both are compared in each row, so a row that names
// one key also shows that the other factor stays at 10.
struct SmoothingCase {
    QStringList lines;
    qint32 lambda;
    qint32 pressure;
};

class SmoothingTest : public ::testing::TestWithParam<SmoothingCase> {};

TEST_P(SmoothingTest, ReadsAndClamps)
{
    ConfigData c;
    c.LambdaSmoothing = 3; // reset by the routine
    // Rows without a usable [K_Lambda] value expect 10, not the 3 set above, so the defaults have
    // to be written even when no key is found.
    LoadSmoothingFactors(GetParam().lines, c);
    EXPECT_EQ(c.LambdaSmoothing, GetParam().lambda);
    EXPECT_EQ(c.PressureSmoothing, GetParam().pressure);
}

// Results stay within 1 to 10: 0 and -3 are raised to 1, and 25 comes out as 10. "abc" is no
// number and leaves the default, which is 10 as well. Blanks around a value, as in " 5 ", are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothingTest,
    ::testing::Values(SmoothingCase {{QStringLiteral("NULLA")}, 10, 10},
                      SmoothingCase {{QStringLiteral("[K_Lambda]"), QStringLiteral("25")}, 10, 10},
                      SmoothingCase {{QStringLiteral("[K_Lambda]"), QStringLiteral("0")}, 1, 10},
                      SmoothingCase {{QStringLiteral("[K_Lambda]"), QStringLiteral("-3")}, 1, 10},
                      SmoothingCase {{QStringLiteral("[K_Lambda]"), QStringLiteral("abc")}, 10, 10},
                      SmoothingCase {{QStringLiteral("[K_Lambda]"), QStringLiteral("7"), QStringLiteral("[K_Pressure]"),
                                      QStringLiteral(" 5 ")},
                                     7, 5},
                      // the last occurrence wins; a key on the last line is skipped
                      SmoothingCase {{QStringLiteral("[K_Pressure]"), QStringLiteral("4"), QStringLiteral("[K_Pressure]"),
                                      QStringLiteral("6"), QStringLiteral("[K_Lambda]")},
                                     10, 6}));

TEST(ConfigKeys, DefaultsWhenNoKeyMatches)
{
    ConfigData c;
    // Both start values differ from the defaults, so the checks below fail if the loader leaves
    // old content in place.
    c.NewHw3Threshold = 1;
    c.LowPressureConfigCodes = {99};
    LoadConfigurationKeys({QStringLiteral("NULLA")}, c);
    EXPECT_EQ(c.NewHw3Threshold, 0x103);
    EXPECT_EQ(c.InstallerLogThreshold, 0x104);
    EXPECT_EQ(c.SecondGenHw5Threshold, 0x300);
    EXPECT_EQ(c.LowPressureConfigCodes, (QList<qint32> {3, 10, 11, 12}));
    EXPECT_EQ(c.ObdAdaptivePreset, DefaultObdAdaptivePreset);
    EXPECT_EQ(c.MapAdaptivePreset, DefaultMapAdaptivePreset);
    EXPECT_EQ(c.EasyPowerSmoothIndex, 25);
    EXPECT_EQ(c.EasyPowerSmoothDefault, 9);
    EXPECT_EQ(c.MinInjPedestalGasExitUs, 250);
    EXPECT_EQ(c.MinInjPedestalChangeoverUs, 750);
    EXPECT_EQ(c.FirmwareNameTable[2].Name, QStringLiteral("4B54333131205A6E344F626450657263204857355F494E4A20000000"));
    EXPECT_EQ(c.FirmwareNameTable[4].Group, QStringLiteral("1"));
}

TEST(ConfigKeys, ReadsEveryKey)
{
    // The keys differ in how many lines they use: one value, two values, a name with its group, or
    // four lines of which the last two count. The [VER ...] values are hexadecimal without a
    // prefix, so "0110" becomes 0x110 (272), while "23" under the power key is decimal 23.
    const QStringList lines = {
        QStringLiteral("[VER NEW HW3]"), QStringLiteral("  0110  "),
        QStringLiteral("[VER DATI IN]"), QStringLiteral("105"),
        QStringLiteral("[VER 2ND GEN HW5]"), QStringLiteral("2FF"),
        QStringLiteral("[CFGLOWPRESS]"), QStringLiteral("7"),
        QStringLiteral("[IndicePuntamentoSmussoPotenzaEasy]"), QStringLiteral("23"), QStringLiteral(" 7 "),
        QStringLiteral("[Piedistallo Tempo Inj minimo us]"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("300"), QStringLiteral("800"),
        QStringLiteral("[SetDeffoOBD]"), QStringLiteral("1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20"),
        QStringLiteral("[FWName_Zn4ObdPe]"), QStringLiteral(" 41424344 "), QStringLiteral("1"),
        QStringLiteral("[DiscrepanzaSensore]"), QStringLiteral("2"),
    };
    ConfigData c;
    LoadConfigurationKeys(lines, c);
    EXPECT_EQ(c.NewHw3Threshold, 0x110);
    EXPECT_EQ(c.InstallerLogThreshold, 0x105);
    EXPECT_EQ(c.SecondGenHw5Threshold, 0x2FF);
    EXPECT_EQ(c.LowPressureConfigCodes, QList<qint32> {7}); // replaced, not extended
    EXPECT_EQ(c.EasyPowerSmoothIndex, 23);
    EXPECT_EQ(c.EasyPowerSmoothDefault, 7);
    // the third and fourth lines after the key, not the first two
    EXPECT_EQ(c.MinInjPedestalGasExitUs, 300);
    EXPECT_EQ(c.MinInjPedestalChangeoverUs, 800);
    // First and last of the twenty items are checked, which would reveal a list shifted by one.
    EXPECT_EQ(c.ObdAdaptivePreset[0], 1);
    EXPECT_EQ(c.ObdAdaptivePreset[19], 20);
    // The digits are stored as text, with the outer blanks removed but no conversion to
    // characters.
    EXPECT_EQ(c.FirmwareNameTable[2].Name, QStringLiteral("41424344"));
    EXPECT_EQ(c.FirmwareNameTable[2].Group, QStringLiteral("1"));
    EXPECT_EQ(c.SensorDiscrepancyMode, 2);
}

TEST(ConfigKeys, UnusableValuesKeepTheSetting)
{
    // Keys must match exactly, with letter case and leading blanks counting, although values may
    // have blanks around them. A list is taken whole or not at all: in "3|x" the valid 3 is
    // dropped along with the bad item.
    const QStringList lines = {
        QStringLiteral("[ver new hw3]"), QStringLiteral("200"),           // other letter case: no key
        QStringLiteral(" [VER DATI IN]"), QStringLiteral("200"),           // blank before the bracket
        QStringLiteral("[VER 2ND GEN HW5]"), QStringLiteral("xyz"),
        QStringLiteral("[CFGLOWPRESS]"), QStringLiteral("3|x"),
        QStringLiteral("[SetDeffoMAP]"), QStringLiteral("1|2|3"),            // fewer than 20 items
        QStringLiteral("[DiscrepanzaSensore]"), QStringLiteral("on"),
        QStringLiteral("[FWName_Marlix]"), QStringLiteral("4142"),           // group line missing
    };
    ConfigData c;
    // Set beforehand to show that "on" leaves the mode alone; writing 0 after a failed conversion
    // would be caught here.
    c.SensorDiscrepancyMode = 1;
    LoadConfigurationKeys(lines, c);
    EXPECT_EQ(c.NewHw3Threshold, 0x103);
    EXPECT_EQ(c.InstallerLogThreshold, 0x104);
    EXPECT_EQ(c.SecondGenHw5Threshold, 0x300);
    EXPECT_EQ(c.LowPressureConfigCodes, (QList<qint32> {3, 10, 11, 12}));
    EXPECT_EQ(c.MapAdaptivePreset, DefaultMapAdaptivePreset);
    EXPECT_EQ(c.SensorDiscrepancyMode, 1);
    // This key needs two lines, but the list ends after "4142". The row must stay entirely at its
    // default instead of taking the name without a group.
    EXPECT_EQ(c.FirmwareNameTable[0], DefaultFirmwareNameTable()[0]);
}

TEST(ConfigKeys, ValueLineEqualToAKeyCountsAsThatKey)
{
    // "[VER DATI IN]" is the value of the first key and a key of its own.
    const QStringList lines = {QStringLiteral("[CFGLOWPRESS]"), QStringLiteral("[VER DATI IN]"), QStringLiteral("1AB")};
    ConfigData c;
    // The search moves on line by line and does not jump over lines already used as values. "[VER
    // DATI IN]" is no list of codes, so the first key keeps its default; the next step sees the
    // same line as a key and reads 1AB as hexadecimal.
    LoadConfigurationKeys(lines, c);
    EXPECT_EQ(c.InstallerLogThreshold, 0x1AB);
    EXPECT_EQ(c.LowPressureConfigCodes, (QList<qint32> {3, 10, 11, 12}));
}

TEST(TranslationLists, InjectorCodes)
{
    const QStringList lines = {QStringLiteral("x"), QStringLiteral(" [CorrInjSTART] "), QStringLiteral(" 5|7|9 "),
                               QStringLiteral("6|1"), QStringLiteral("8|2|3"), QStringLiteral("[CorrInjEND]"),
                               QStringLiteral("4|4|4"), QStringLiteral("[CorrInjSTART]"), QStringLiteral("6|6|6"),
                               QStringLiteral("[CorrInjEND]")};
    // A row is code|first|second, and the flag picks the column: for code 5 the row " 5|7|9 "
    // gives 7 with false and 9 with true. Blanks around markers and rows do not matter.
    EXPECT_EQ(ReadInjectorCorrectionList(lines, 5, false), 7);
    EXPECT_EQ(ReadInjectorCorrectionList(lines, 5, true), 9);
    EXPECT_EQ(ReadInjectorCorrectionList(lines, 8, true), 3);
    EXPECT_EQ(ReadInjectorCorrectionList(lines, 6, false), 6); // short row and the second block do not count
    EXPECT_EQ(ReadInjectorCorrectionList(lines, 4, false), 4); // after the end marker
    // Without a start marker there is no row to search, so the code comes back unchanged.
    EXPECT_EQ(ReadInjectorCorrectionList({QStringLiteral("NULLA")}, 5, false), 5);
}

TEST(TranslationLists, ConfigIndexes)
{
    const QStringList lines = {QStringLiteral("[CfgIndexSTART]"), QStringLiteral("99|6"), QStringLiteral("98|2"),
                               QStringLiteral("99|7")}; // no end marker: to the last line
    // Here the first matching row wins: 99 gives 6, not the 7 further down, unlike the smoothing
    // factors, where the last one counts. A code without a row, such as 5, is returned as it is.
    EXPECT_EQ(ReadConfigIndexList(lines, 99), 6);
    EXPECT_EQ(ReadConfigIndexList(lines, 98), 2);
    EXPECT_EQ(ReadConfigIndexList(lines, 5), 5);
}

} // namespace
