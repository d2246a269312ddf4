/*
 * Exercises the rules behind the load and save page as plain functions, without a window, an ECU
 * or a file on disk. They cover the mode buttons, composing and splitting archive names, reading
 * notes, filtering the lists of saved files and presets, and the text of the export dump. Names
 * are composed from four vehicle fields and split back into them, so the tests for the two
 * directions belong together. The tests share no state and may run in any order.
 */
#include "config/config_file.h"
#include "config/load_save_page.h"

#include <gtest/gtest.h>

namespace {

// Codes 1, 3 and 5 switch one mode on and the other two off, while 0, 2 and 4 release just their
// own button. Codes outside 0 to 5, here 7 and -1, act like code 1.
TEST(ArchiveModes, EachCodeSwitchesItsButtonsAsTheTableSays)
{
    // In these flags true means the mode is off, so three times true is the resting state and
    // anyModeOn() is false for it.
    const ArchiveButtons allOff {true, true, true};
    const struct {
        qint32 code;
        ArchiveButtons from, to;
    } cases[] = {
        {1, allOff, {false, true, true}},  {3, allOff, {true, false, true}}, {5, allOff, {true, true, false}},
        {0, {false, true, true}, allOff},  {2, {true, false, true}, allOff}, {4, {true, true, false}, allOff},
        // The "off" codes leave the other buttons as they were.
        {0, {true, false, false}, {true, false, false}}, {2, {false, false, true}, {false, true, true}},
        {4, {false, true, false}, {false, true, true}},
        {7, allOff, {false, true, true}}, {-1, {true, true, false}, {false, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyArchiveMode(c.from, c.code), c.to) << c.code;
    EXPECT_FALSE(allOff.anyModeOn());
    EXPECT_TRUE(ApplyArchiveMode(allOff, 5).anyModeOn());
}

// The underscore is refused because it separates the fields in a composed name; typed into a field
// it would split wrongly later. Backspace must pass or the user could not correct the text.
TEST(ArchiveNames, KeysOfTheNameFields)
{
    for (char c : {'_', '.', '-', '/', '*', '\\', '\t', '\r'})
        EXPECT_FALSE(IsNameKeyAllowed(c)) << c;
    for (char c : {'`', 'a', 'z', 'A', 'Z', '0', '9', ' ', '\b'})
        EXPECT_TRUE(IsNameKeyAllowed(c)) << c;
}

TEST(ArchiveNames, ComposedFromTheVehicleFields)
{
    EXPECT_EQ(ComposeConfigName("ACME", "Road", "4", "77", "cmx").name, QStringLiteral("ACME_Road_4_77.cmx"));
    // Empty third and fourth fields keep their separators, hence the two underscores before the
    // ending.
    EXPECT_EQ(ComposeConfigName("acme", "Road", "", "", "czq").name, QStringLiteral("acme_Road__.czq"));
    // errorOffset counts the fields from 1 and reports the first empty one of the two required: 2
    // for a missing second field, 1 when both are missing.
    EXPECT_EQ(ComposeConfigName("ACME", "", "4", "1", "cmx").errorOffset, 2);
    EXPECT_EQ(ComposeConfigName("", "", "", "", "cmx").errorOffset, 1);
    EXPECT_TRUE(ComposeConfigName("ACME", "", "4", "1", "cmx").name.isEmpty());
}

// Two dots in a row are refused even inside a name, as in x..cmx, along with separators and
// control characters. A star passes, so this check says nothing about whether the file system
// accepts the name.
TEST(ArchiveNames, OnlyPlainNamesInsideTheDataFolder)
{
    for (const char* bad : {"", ".", "..", "../x.cmx", "a/b.cmx", "a\\b.cmx", "x..cmx", "a\tb.cmx", "a\nb"})
        EXPECT_FALSE(IsPlainFileName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"ACME_Road_4_77.cmx", "a b.cmx", "`x`_y.cmx", "*.cmx"})
        EXPECT_TRUE(IsPlainFileName(QString::fromLatin1(good))) << good;
}

TEST(ArchiveNames, SplitBackIntoFourFields)
{
    using Parts = std::array<QString, 4>;
    // A fifth part is dropped.
    EXPECT_EQ(SplitConfigName("A_B_C_D_E.cmx"), (Parts {"A", "B", "C", "D"}));
    EXPECT_EQ(SplitConfigName("A_B.cmx"), (Parts {"A", "B", "", ""}));
    EXPECT_EQ(SplitConfigName("A_B__.cmx"), (Parts {"A", "B", "", ""}));
    EXPECT_EQ(SplitConfigName("a_bc"), (Parts {"a", "bc", "", ""}));
    // The ending is cut by length, not by its dot: ab_cd has five characters and loses the last
    // four, leaving a, while a_bc has just four and is kept whole.
    EXPECT_EQ(SplitConfigName("ab_cd"), (Parts {"a", "", "", ""}));
    EXPECT_EQ(SplitConfigName(""), (Parts {"", "", "", ""}));
}

TEST(ArchiveNotes, UpToTheNextKeyLine)
{
    const QStringList lines {"[INFO]", "x", "[NOTE]", "first", "second", "[FW]", "00", "[NOTE]", "later"};
    // The first note counts; the second "[NOTE]" further down is not joined to it.
    EXPECT_EQ(ReadArchiveNote(lines), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(ReadFirstNoteLine(lines), QStringLiteral("first"));
    // An opening bracket ends the note even when the line has no closing one, so a note line that
    // starts with a bracket cuts off the rest.
    EXPECT_EQ(ReadArchiveNote({"[NOTE]", "a", "[not a key", "b"}), QStringLiteral("a"));
    EXPECT_EQ(ReadArchiveNote({"[INFO]", "[NOTE]"}), QString());
    EXPECT_EQ(ReadArchiveNote({"x"}), QString());
    EXPECT_EQ(ReadFirstNoteLine({"[NOTE]"}), QString());
}

TEST(ArchiveList, PrefixAndExtensionInAnyCaseNoWildcards)
{
    const QStringList names {"bravo_x.cmx", "ACME_a.cmx", "acme_b.CMX", "acme_c.txt", "Acmex.cmx", "*weird.cmx", ".cmx"};
    EXPECT_EQ(FilterSavedFiles(names, "acme", "cmx"), (QStringList {"ACME_a.cmx", "acme_b.CMX", "Acmex.cmx"}));
    // The order ignores case: acme_b.CMX stands between ACME_a and Acmex, where a plain byte order
    // would put it last. An empty prefix also lets in the bare ".cmx".
    EXPECT_EQ(FilterSavedFiles(names, "", "cmx"),
              (QStringList {"*weird.cmx", ".cmx", "ACME_a.cmx", "acme_b.CMX", "Acmex.cmx", "bravo_x.cmx"}));
    // The star is an ordinary character here and finds the one name that begins with it.
    EXPECT_EQ(FilterSavedFiles(names, "*", "cmx"), QStringList {"*weird.cmx"});
    EXPECT_EQ(FilterSavedFiles(names, "?cme", "cmx"), QStringList {});
}

// Index 0 lists presets of any sensor; a higher index keeps those whose name contains a tag
// recorded under the chosen sensor name, matched in exact case. Boat presets appear after login
// alone.
TEST(ResetList, ProductPresetsBoatOnlyAfterLoginAndBySensorTag)
{
    const QStringList names {"06 LPG_STL14", "06 TORVIN LPG", "07 TORVIN BOAT LPG", "10 TORVIN LPG LOWPR",
                             "02 TORVIN CNG"};
    // These two lists run parallel to names, so the entry at a position describes the preset at
    // that position.
    const QList<bool> torvin {false, true, true, true, true};
    const QList<bool> boat {false, false, true, false, false};
    const PresetListing presets {names, torvin, boat};
    const QList<PressureSensorType> sensors {
        {"PS-A std", 0, "06 TORVIN LPG"}, {"PS-A low", 1, "LOWPR"}, {"PS-A low", 3, "TORVIN"}, {"PS-B", 2, ""}};
    const struct {
        bool login;
        int index;
        QString sensor;
        QStringList expected;
    } cases[] = {
        {false, 0, "", {"06 TORVIN LPG", "10 TORVIN LPG LOWPR", "02 TORVIN CNG"}},
        {true, 0, "", {"06 TORVIN LPG", "07 TORVIN BOAT LPG", "10 TORVIN LPG LOWPR", "02 TORVIN CNG"}},
        {false, 1, "PS-A std", {"06 TORVIN LPG"}},
        // Two records of the chosen name may list a preset twice.
        {false, 2, "PS-A low", {"06 TORVIN LPG", "10 TORVIN LPG LOWPR", "10 TORVIN LPG LOWPR", "02 TORVIN CNG"}},
        {false, 3, "PS-B", {"06 TORVIN LPG", "10 TORVIN LPG LOWPR", "02 TORVIN CNG"}},
        {false, 1, "ps-a std", {}},
    };
    // For "PS-A low" the tags are LOWPR and TORVIN. Preset 10 contains both and comes out twice in
    // a row, so the presets are walked in order and the tags are tried for each.
    for (const auto& c : cases)
        EXPECT_EQ(ResetListEntries(presets, c.login, c.index, c.sensor, sensors), c.expected) << c.sensor.toStdString();

    const QStringList entries {"06 TORVIN LPG", "10 TORVIN LPG LOWPR", "X1 odd", "02 TORVIN CNG"};
    // Entries are matched by their leading number, not by position: 10 finds index 1, and 2 finds
    // "02 TORVIN CNG" at index 3. A number that is not listed gives -1.
    EXPECT_EQ(PreselectResetEntry(entries, 10), 1);
    EXPECT_EQ(PreselectResetEntry(entries, 2), 3);
    EXPECT_EQ(PreselectResetEntry(entries, 7), -1);
    EXPECT_EQ(PreselectResetEntry({}, 6), -1);
}

TEST(ExportDump, ThreeLinesAndOnePerFieldPerBlockThenNineteen)
{
    QList<EcuBlock> blocks(3);
    for (int b = 0; b < blocks.size(); ++b) {
        blocks[b].MessageId = b;
        blocks[b].Name = QStringLiteral("B%1").arg(b);
        // Block b gets b + 1 values of -b, so the blocks differ in length and a mix-up between
        // them shows.
        blocks[b].Values = QList<qint32>(b + 1, -b);
        blocks[b].LastReply = QByteArray(2, char(0xA0 + b));
    }
    QByteArray descriptor(16, '\0');
    // 200 does not fit a signed char, so the last line reads "200" just when the byte is taken as
    // unsigned; signed it would be -56.
    descriptor[15] = char(200);
    const QStringList lines = ExportDumpLines(blocks, descriptor);
    // Three lines and the values make 4, 5 and 6 lines for the blocks. The last 19 are three
    // heading lines and the 16 descriptor bytes, 34 in all.
    EXPECT_EQ(lines.size(), (3 + 1) + (3 + 2) + (3 + 3) + 19);
    EXPECT_EQ(lines.mid(0, 4), (QStringList {" ", "0 B0", "A0A0", "0"}));
    EXPECT_EQ(lines.mid(9, 4), (QStringList {" ", "2 B2", "A2A2", "-2"}));
    EXPECT_EQ(lines.mid(lines.size() - 19, 3), (QStringList {" ", "# MatSoglie blocco 5", "???"}));
    EXPECT_EQ(lines.last(), QStringLiteral("200"));
}

// A filter is pairs of label and pattern joined by bars. The configuration filter puts the given
// extension into both halves of its first pair; the export filter is fixed to txt.
TEST(DialogFilters, AsThePageNamesThem)
{
    EXPECT_EQ(ConfigFileDialogFilter("cmx"), QStringLiteral("Config Files  (*.cmx)|*.cmx|All Files  (*.*)|*.*"));
    EXPECT_EQ(ExportDialogFilter(), QStringLiteral("Text Files  (*.txt)|*.txt|All Files  (*.*)|*.*"));
}

} // namespace
