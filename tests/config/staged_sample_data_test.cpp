/*
 * Loads the staged data of both editions through the program's own loaders and checks that what
 * the pages ask for is there. Each test runs once per row of Editions, which names the stage
 * directory and the files below its lng directory. The dictionary tests walk tables of entry
 * numbers through every language; the others load fonts, configuration lines, presets and
 * coefficient sets and compare the results with known values. The loaders fill objects local to a
 * test, so no test depends on another.
 */
#include "config/config_sections.h"
#include "support/test_paths.h"
#include "lang/cls_lingue.h"
#include "lang/font_settings.h"
#include "config/coefficient_sets.h"
#include "config/config_lines.h"
#include "config/presets.h"
#include "config/type_tables.h"

#include "config_test_support.h"

#include <QDir>

namespace {

// One row per edition: stage is the directory below the stage root and also the name of the test
// instance, and the file names are relative to its lng directory.
struct StagedEdition {
    const char* stage;
    const char* dictionary;
    const char* currentLanguage;
    const char* configLines;
    const char* presetSuffix;
    const char* programName;
};

const StagedEdition Editions[] = {
    {"TorvinOBD", "dmx.diz", "dmx.con", "ConfigScObd.ini", ".xmx", "TORVIN OBD"},
    {"TorvinQMX", "dzn.diz", "dzn.con", "ConfigZentra.ini", ".xzq", "TORVIN SX"},
};

// Every form marker of the catalogue with the offsets its pages read.
const struct {
    const char* marker;
    // Offsets count from the entry that holds the marker, so 1 is the entry right after it.
    // Numbers left out are not checked: for [ABOUT] these are 2 and 5.
    const char* offsets;
} Markers[] = {
    {"[Start_VEP_FRM_MENU]", "1-12"},
    {"[Start_VEP_FRM_MTOP]", "1-8"},
    {"[Start_VEP_DASHBOARD]", "1-22"},
    {"[START_ICONA]", "1"},
    {"[FrmMisc]", "1 2 4-9 11-13"},
    {"[ABOUT]", "1 3 4 6-12"},
    {"[VEP_Err2]", "1-12"},
    {"[Frm_Generale]", "31-40"},
    {"[Frm_MapObd]", "2-9 13 17 18 20 21 24-26 29-34 36-53"},
    {"[FrmCompensaTbl]", "1-5 7-9 11-23"},
    {"[Frm_Param]", "1-15 17-35"},
    {"[Frm_Matrix]", "6 7 9-20"},
    {"[Frm_Retta]", "1 2 4 5 7-9 11-13 15-18 20"},
    {"[Frm_Assi]", "1-17"},
    {"[Frm_AbilAutoAdat]", "1-5"},
    {"[Frm_EnterValue]", "1-3"},
    {"[Frm_AutoTuning]", "3 4 6-9 12 13 15-20 22-28 30-47 49-52"},
    {"[Frm_Config]", "1-3 5-14 16 18 19 21-23 25-27 32 33 35 42 47-56 58-70 72-82"},
    {"[Frm_Firmware]", "1-5 8-23 26-31 41 42"},
    {"[FrmSalvaAprifile]", "1-8 10 12-15 17-20"},
    {"[Frm_SelAlim]", "3"},
    {"[Frm_InjSet]", "1-4 11 15 16"},
    {"[FrmSeqInj]", "1-9 12 13 16-21"},
    {"[FrmLevel]", "2-8"},
    {"[Frm_ConfLambda]", "1-12 14-16"},
    {"[Frm_Tuning]", "1 4-10 14 19-22 24-41 45-50 52 53 55-60"},
    {"[FrmMapAdat]", "1-48 50 51"},
    {"[FrmTestOBD]", "1-21 26 27"},
    {"[FrmService]", "1-6"},
    {"[ERROR_ECU_max_255]", "1-24"},
    {"[FrmErrEcu]", "1-4 7 8"},
    {"[FrmDatiInst]", "1-10"},
    {"[Start_VEP_Diagnosis]", "1-23"},
    {"[Frm_Wizard]", "1-16 20-82"},
    {"[Frm_Logger]", "1-23"},
};

// Absolute entry numbers, read without a marker. Apart from 360 they end at 77, which is why the
// markers below must lie beyond 77.
const char* FixedEntries = "0 2-9 16-21 23-34 36 38-57 61 63 66-77 360";
// The text of an entry that exists but is not in use; a page that reads it would show the tilde.
const QString Unused = QStringLiteral("~");

// Spells out a list of numbers and ranges: "1 2 4-9" gives 1, 2, 4, 5, 6, 7, 8, 9. A number
// without a dash is both the first and the last part of its split, so the loop adds it once.
QList<int> numbers(const char* ranges)
{
    QList<int> out;
    for (const QString& part : QString::fromLatin1(ranges).split(QLatin1Char(' '))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        for (int n = ends.first().toInt(); n <= ends.last().toInt(); ++n)
            out.append(n);
    }
    return out;
}

class StagedSampleData : public ::testing::TestWithParam<StagedEdition> {
protected:
    // Without a name this is the path of the lng directory itself.
    QString lng(const QString& name = QString()) const
    {
        return QDir(stagePath("/") + QString::fromLatin1(GetParam().stage) + QStringLiteral("/lng"))
            .filePath(name);
    }

    ClsLingue dictionary() const
    {
        ClsLingue d;
        // LoadDizionario takes no arguments, so both paths have to be set before it is called.
        d.setPathDizionario(lng(QString::fromLatin1(GetParam().dictionary)));
        d.setPathAttualeLingua(lng(QString::fromLatin1(GetParam().currentLanguage)));
        d.LoadDizionario();
        return d;
    }

    FakeClock clock;
    RecordingPrompts prompts;
};

TEST_P(StagedSampleData, DictionaryHoldsEveryFixedEntryAndMarkerInEveryLanguage)
{
    const ClsLingue d = dictionary();
    // UboundLingue is the highest index and not a count, so 1 means that there are at least two
    // languages.
    ASSERT_GE(d.UboundLingue(), 1);
    EXPECT_EQ(d.IdLingua(), 0); // English chosen
    EXPECT_EQ(d.NomeLingua(0), QStringLiteral("English"));
    EXPECT_EQ(d.VoceDizionario(0, 0), QString::fromLatin1(GetParam().programName));
    for (int lang = 0; lang <= d.UboundLingue(); ++lang) {
        // Every language needs the same number of entries, because a position found in language 0
        // is used below to read the others.
        EXPECT_EQ(d.languages()[lang].Entries.size(), d.UboundVoci() + 1) << "language " << lang;
        for (int entry : numbers(FixedEntries)) {
            const QString text = d.VoceDizionario(lang, entry);
            EXPECT_FALSE(text.isEmpty() || text == Unused) << "language " << lang << " entry " << entry;
        }
        for (const auto& m : Markers) {
            const QString marker = QString::fromLatin1(m.marker);
            // The marker is looked up in language 0 only; the same position must then hold the
            // same marker in the other languages.
            const int k = d.findEntry(marker, 0);
            ASSERT_GT(k, 77) << m.marker;
            // The first and the last match are the same entry only if the marker occurs once.
            EXPECT_EQ(d.findLastEntry(marker, 0), k) << m.marker << " twice";
            EXPECT_EQ(d.VoceDizionario(lang, k), marker) << m.marker << " language " << lang;
            for (int offset : numbers(m.offsets)) {
                const QString text = d.VoceDizionario(lang, k + offset);
                // A text that starts with a bracket is taken for a marker, which means the offset
                // has run past the end of its section.
                EXPECT_FALSE(text.isEmpty() || text == Unused || text.startsWith(QLatin1Char('[')))
                    << m.marker << " +" << offset << " language " << lang;
                // Entry 360 is a fixed entry that lies among the marker sections, so no page
                // offset may land on it.
                EXPECT_NE(k + offset, 360) << m.marker << " +" << offset;
            }
        }
        // The error rows end at their end marker, read as the last match in the current language.
        const int errors = d.findEntry(QStringLiteral("[ERROR_ECU_max_255]"), lang);
        const int end = d.findLastEntry(QStringLiteral("[END_ERROR_ECU]"), lang);
        // The two bounds allow 24 to 32 error rows: an end marker at errors + 25 leaves 24 rows in
        // between, one at errors + 33 leaves 32.
        EXPECT_GT(end, errors + 24);
        EXPECT_LE(end, errors + 33);
        // Each error row must hold a question mark, in every language.
        for (int row = errors + 1; row < end; ++row)
            EXPECT_TRUE(d.VoceDizionario(lang, row).contains(QLatin1Char('?'))) << row;
    }
}

// The firmware update starts only with the key off and the engine stopped;
// what the page asks of the installer says the same in every language.
TEST_P(StagedSampleData, TheFirmwareTextsAskForTheKeyOffAndTheEngineStopped)
{
    const ClsLingue d = dictionary();
    const int page = d.findEntry(QStringLiteral("[Frm_Firmware]"), 0);
    // The page position goes into the table below, so the test stops here if the marker was not
    // found beyond the fixed entries.
    ASSERT_GT(page, 77);
    const struct {
        int entry;
        const char* english;
        // Language 0 is English and language 1 German. The German texts hold umlauts, so both
        // columns are read as UTF-8 and not as Latin-1.
        const char* german;
    } texts[] = {
        {38, "Stop the engine and turn the key off, then update",
         "Motor abstellen und Zündung ausschalten, dann aktualisieren"},
        {page + 28, "Key off, engine off until the end.", "Bis zum Ende: Zündung aus, Motor aus."},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(d.VoceDizionario(0, t.entry), QString::fromUtf8(t.english)) << t.entry;
        EXPECT_EQ(d.VoceDizionario(1, t.entry), QString::fromUtf8(t.german)) << t.entry;
    }
}

TEST_P(StagedSampleData, LanguageIconsAndFont)
{
    const ClsLingue d = dictionary();
    for (int lang = 0; lang <= d.UboundLingue(); ++lang)
        EXPECT_FALSE(GetLanguageIconPath(d, lang, lng(QStringLiteral("ico"))).isEmpty()) << lang;
    LanguageData language;
    LoadFontSettings(lng(QStringLiteral("font.con")), language, {});
    EXPECT_EQ(language.FontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(language.FontCharset, 0);
}

TEST_P(StagedSampleData, ConfigurationLinesLoadWithoutAComplaint)
{
    // The prompts object records what the loaders would have shown to the user. It is given to the
    // steps that can complain and must still be empty after the last of them.
    const QStringList lines = LoadConfigurationLines(lng(QString::fromLatin1(GetParam().configLines)), clock, prompts);
    ASSERT_GT(lines.size(), 1);
    ConfigData c;
    LoadConfigurationKeys(lines, c);
    LeggiTipo_Inj_SensLevel_Lambda(lines, QStringLiteral("/root"), c, prompts);
    LoadSmoothingFactors(lines, c);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(c.FirmwareNameTable, DefaultFirmwareNameTable());
    EXPECT_EQ(c.NewHw3Threshold, 0x103);
    EXPECT_EQ(c.SecondGenHw5Threshold, 0x300);
    EXPECT_EQ(c.ObdAdaptivePreset, DefaultObdAdaptivePreset);
    EXPECT_EQ(c.LambdaSmoothing, 7);
    EXPECT_EQ(c.PressureSmoothing, 5);
    EXPECT_EQ(c.SensorDiscrepancyMode, 1);
    EXPECT_TRUE(c.AdaptivityWarningEnabled);
    EXPECT_EQ(c.InjectorTypes.size(), 5);
    // For the level sensors it is enough that the type is found, wherever it stands; lambda type 5
    // must also stand at index 5.
    EXPECT_GE(FindTypeIndex(c.GasLevelSensorTypes, 1), 0);
    EXPECT_GE(FindTypeIndex(c.SecondGasLevelSensorTypes, 2), 0);
    EXPECT_EQ(FindLambdaTypeIndex(c.LambdaSensorTypes, 5), 5);
    EXPECT_EQ(c.TemperatureSensorTypes.size(), 2);
    EXPECT_EQ(ReadInjectorCorrectionList(lines, 1, true), 3);
    EXPECT_EQ(ReadConfigIndexList(lines, 99), 6);
    // The injector test file is a fixture only.
    EXPECT_FALSE(QFile::exists(lng(QStringLiteral("InjTest.txt"))));
}

TEST_P(StagedSampleData, PresetsAndCoefficientSets)
{
    const LinkData link = sampleLink();
    ConfigData c;
    LoadPresetList(lng(), QString::fromLatin1(GetParam().presetSuffix), link, c);
    const QString lpg = QStringLiteral("06 LPG_STL14");
    const QString cng = QStringLiteral("02 CNG_STM14");
    // The positions of both names are used as subscripts below, so the test ends here if one is
    // absent.
    ASSERT_TRUE(c.PresetNames.contains(lpg));
    ASSERT_TRUE(c.PresetNames.contains(cng));
    // PresetNames and PresetConfigIndexes run in parallel, and the index is the number at the head
    // of the name: "06 LPG_STL14" has 6.
    EXPECT_EQ(c.PresetConfigIndexes[c.PresetNames.indexOf(lpg)], 6);
    EXPECT_EQ(c.PresetConfigIndexes[c.PresetNames.indexOf(cng)], 2);

    // A CNG configuration with no preset of its id falls back to the default CNG preset.
    c.DefaultLpgPresetPath = lng(lpg + QString::fromLatin1(GetParam().presetSuffix));
    c.DefaultCngPresetPath = lng(cng + QString::fromLatin1(GetParam().presetSuffix));
    EXPECT_EQ(GetPresetFilePath(c, lng(), QString::fromLatin1(GetParam().presetSuffix), 0x20, 77), c.DefaultCngPresetPath);
    // Id 6 has a preset of its own, so that file is expected although the flag 0x20 says CNG; the
    // fallback applies only to an id without a preset, such as 77 above.
    EXPECT_EQ(GetPresetFilePath(c, lng(), QString::fromLatin1(GetParam().presetSuffix), 0x20, 6), c.DefaultLpgPresetPath);

    QList<CoefficientSet> sets;
    ASSERT_TRUE(LoadCoefficientSets(lng(), sets));
    EXPECT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].Id, 6);
    EXPECT_EQ(sets[0].MMap[2][5], 103);
}

// The stage becomes part of the test name, so it may hold only letters, digits and underscores and
// must differ between the rows.
INSTANTIATE_TEST_SUITE_P(Editions, StagedSampleData, ::testing::ValuesIn(Editions),
                         [](const auto& info) { return std::string(info.param.stage); });

} // namespace
