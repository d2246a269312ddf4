/*
 * Checks how the logger's channels are put together from two text files: a channel set, which
 * stores variable id, visibility, colour, offset and zoom, and a variable list, which supplies
 * names, units and scales. The tests write such files into a scratch folder and follow them
 * through reading, filling up with defaults and joining variables to channels by id, also when a
 * file is missing, cut short or malformed. The last test uses the list that ships with the program
 * instead.
 */
#include "pages/logger/logger_channels.h"
#include "support/test_paths.h"

#include "../support/scratch_folder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Neighbouring channels differ in their fields and the first offset is negative, so a field read
// into the wrong place shows up in a comparison.
QList<LoggerChannel> numbered(int n)
{
    QList<LoggerChannel> channels;
    for (int k = 0; k < n; ++k) {
        LoggerChannel c;
        c.Index = k;
        c.VariableId = 30 + k;
        c.Visible = k % 2 == 0;
        c.Colour = 0x00FF00 + k;
        c.Offset = k * 10 - 5;
        c.Zoom = 100 + k;
        channels.append(c);
    }
    return channels;
}

// Leaves out name, unit and scale, which are not in the channel set file. A size mismatch ends
// this helper only; the calling test goes on.
void expectSameStoredFields(const QList<LoggerChannel>& a, const QList<LoggerChannel>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].Index, b[k].Index);
        EXPECT_EQ(a[k].VariableId, b[k].VariableId);
        EXPECT_EQ(a[k].Visible, b[k].Visible);
        EXPECT_EQ(a[k].Colour, b[k].Colour);
        EXPECT_EQ(a[k].Offset, b[k].Offset);
        EXPECT_EQ(a[k].Zoom, b[k].Zoom);
    }
}

QStringList block(const QStringList& values)
{
    // The values stand in file order: index, variable id, visible, colour, offset, zoom.
    return QStringList {QStringLiteral("[Var]")} + values + QStringList {QString()};
}

TEST(LoggerChannels, WithoutAChannelSetFileTheDefaultsStayAllBlack)
{
    ScratchFolder dir;
    QList<LoggerChannel> channels;
    QList<LoggerVariable> variables;
    fillLoggerChannels(dir.filePath("none.ini"), dir.filePath("none2.ini"), 0, channels, variables);
    const qint32 ids[] {15, 7, 33, 48, 35, 42, 43, 32};
    ASSERT_EQ(channels.size(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(channels[k].Index, k);
        EXPECT_EQ(channels[k].VariableId, ids[k]);
        EXPECT_TRUE(channels[k].Visible);
        EXPECT_EQ(channels[k].Zoom, 100);
        EXPECT_EQ(channels[k].Offset, 0);
        EXPECT_EQ(channels[k].Colour, 0);
        EXPECT_TRUE(channels[k].Name.isEmpty());
    }
    // A missing list gives no variables at all, whereas a list that exists but has no block gives
    // one empty record.
    EXPECT_TRUE(variables.isEmpty());
}

TEST(LoggerChannels, WriteThenReadGivesTheSameRecordsAlsoBeyondEight)
{
    ScratchFolder dir;
    // Eleven is more than the eight defaults the list starts with, so reading must replace those
    // and add the rest.
    for (int n : {8, 11}) {
        const QString path = dir.filePath(QStringLiteral("set%1.ini").arg(n));
        ASSERT_TRUE(WriteChannelSet(path, numbered(n)));
        QList<LoggerChannel> read = defaultLoggerChannels();
        ReadChannelSet(path, read);
        expectSameStoredFields(read, numbered(n));
    }
}

TEST(LoggerChannels, NumbersArePrintedWithABlankInFrontUnlessNegativeAndOneAfter)
{
    QList<LoggerChannel> one = numbered(1);
    one[0].VariableId = 15;
    one[0].Visible = true;
    one[0].Offset = -3;
    const QStringList lines = QString::fromLatin1(channelSetText(one)).split(QStringLiteral("\r\n"));
    // A minus sign takes the place of the leading blank. Visible is stored as -1, and the colour
    // 0x00FF00 as decimal 65280. The last two empty strings are the blank line closing the block
    // and what split leaves after the final line end.
    const QStringList expected {"[Desc]", "id", "id_grandezza_blocco1", "Visibile", "Colore", "offset_%_altezza_video",
                                "zoom_percentuale", "", "[Var]", " 0 ", " 15 ", "-1 ", " 65280 ", "-3 ", " 100 ", "", ""};
    EXPECT_EQ(lines, expected);
}

TEST(LoggerChannels, OnlyMinusOneReadsVisible)
{
    ScratchFolder dir;
    const struct {
        const char* line;
        bool visible;
    } cases[] {{"1", false}, {"True", false}, {"", false}, {"-1", true}, {"  -1  ", true}, {"0", false}};
    // The empty line stands in the visible field's place and reads as hidden, and the block still
    // gives a channel.
    for (const auto& c : cases) {
        const QString path = dir.writeLines("v.ini", block({"0", "15", c.line, "0", "0", "100"}));
        QList<LoggerChannel> read;
        ReadChannelSet(path, read);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].Visible, c.visible) << c.line;
    }
}

TEST(LoggerChannels, LettersGiveZeroForTheirFieldAndBlanksAroundMarkersAreAccepted)
{
    ScratchFolder dir;
    // The letters read as 0 without shifting the fields behind them: 255 still lands in the colour
    // and 300 in the zoom.
    QStringList lines = block({" 2 ", "abc", "-1", "255", "x", " 300 "});
    lines[0] = QStringLiteral("  [Var] ");
    const QString path = dir.writeLines("l.ini", lines);
    QList<LoggerChannel> read;
    ReadChannelSet(path, read);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].Index, 2);
    EXPECT_EQ(read[0].VariableId, 0);
    EXPECT_TRUE(read[0].Visible);
    EXPECT_EQ(read[0].Colour, 255);
    EXPECT_EQ(read[0].Offset, 0);
    EXPECT_EQ(read[0].Zoom, 300);
}

TEST(LoggerChannels, AShortFileGetsTheMissingChannelsDefaults)
{
    ScratchFolder dir;
    // The second block stops after the id 36. Its missing fields come out as 0, so its zoom is not
    // the default 100; defaults are used only for channels without a block, here from index 2 on.
    const QString set = dir.writeLines("s.ini", block({"0", "34", "0", "255", "50", "200"}) + QStringList {"[Var]", "1", "36"});
    QList<LoggerChannel> channels;
    QList<LoggerVariable> variables;
    fillLoggerChannels(set, dir.filePath("none.ini"), 0, channels, variables);
    ASSERT_EQ(channels.size(), 8);
    EXPECT_EQ(channels[0].VariableId, 34);
    EXPECT_EQ(channels[1].VariableId, 36) << "a block cut short keeps what it has";
    EXPECT_EQ(channels[1].Zoom, 0);
    EXPECT_EQ(channels[2].VariableId, 33);
    EXPECT_TRUE(channels[7].Visible);
}

// Root writes into read-only folders, so the failures here are ones that
// hold for any user. The longest name a folder takes leaves no room for the
// saved file's temporary name: the new text is written, then cannot be put in
// place over the old file.
TEST(LoggerChannels, ALostWriteKeepsTheOldFile)
{
    ScratchFolder dir;
    const QByteArray old = "[Canale]\r\nold set, not a channel list\r\n";
    // 250 characters leave five under the usual limit of 255 for a file name, too few for a
    // temporary suffix.
    const QString longest = dir.writeBytes(QString(250, QLatin1Char('s')), old);
    const QString notAFolder = dir.writeBytes("plain.txt", old);
    const struct {
        const char* what;
        QString path;
        QString keeps; // a file whose bytes must stay `old`, if any
    } cases[] {
        {"an old file under the longest name", longest, longest},
        {"a folder that is a file", notAFolder + "/set.ini", notAFolder},
        {"a missing folder", dir.filePath("missing-folder/set.ini"), {}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WriteChannelSet(c.path, numbered(8))) << c.what;
        if (!c.keeps.isEmpty()) {
            EXPECT_EQ(ScratchFolder::readBytes(c.keeps), old) << c.what;
        }
    }
    // The two entries are the long-named file and plain.txt, which also shows that the missing
    // folder was not created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2)
        << "no temporary file is left behind";
}

TEST(LoggerVariables, NamesScalesAndTheLaterVariableOfAnId)
{
    ScratchFolder dir;
    // Five variables result. Text before the first marker is skipped, and the indented marker
    // after rpm starts no block: here the marker must match exactly, though a channel set accepts
    // blanks around it.
    const QString list = dir.writeLines("OsciList.ini",
        {"ignored", "[Var]", "Rpm,Drehzahl", "32", "1", "rpm", " [Var]", "[Var]", "Pressure", "33", "1000", "bar",
         "[Var]", "Zero,Null", "48", "0", "x", "[Var]", "Bad,Schlecht", "34", "abc", "V", "[Var]", "Later,Spaeter",
         "32", "0,5", "r"});
    QList<LoggerVariable> variables;
    ReadLoggerVariables(list, variables);
    ASSERT_EQ(variables.size(), 5);
    // The scale is one over the divisor that follows the id: 1000 gives 0.001 and 0,5 gives 2. A
    // divisor of 0 gives scale 0 instead of infinity.
    EXPECT_FLOAT_EQ(variables[1].Scale, 0.001f);
    EXPECT_EQ(variables[2].Scale, 0.0f) << "a divisor of 0";
    EXPECT_EQ(variables[3].Scale, 0.0f) << "no number";
    EXPECT_FLOAT_EQ(variables[4].Scale, 2.0f) << "a comma reads as the separator";

    QList<LoggerChannel> channels = defaultLoggerChannels();
    completeChannels(channels, variables, nameColumnFor(1));
    // Id 32 is listed twice and the later entry wins, so channel 7 shows the unit r and not rpm.
    EXPECT_EQ(channels[7].Name, "Spaeter");
    EXPECT_EQ(channels[7].Unit, "r");
    EXPECT_EQ(channels[2].Name, "") << "no comma: no second name";
    EXPECT_EQ(channels[2].Unit, "bar");
    EXPECT_EQ(channels[0].Unit, "") << "an id in no variable";
    // Completing again overwrites the names, so the language can change without reading the files
    // anew.
    completeChannels(channels, variables, nameColumnFor(0));
    EXPECT_EQ(channels[2].Name, "Pressure");
}

TEST(LoggerVariables, AListWithoutABlockHoldsOneEmptyRecord)
{
    ScratchFolder dir;
    for (const QStringList& lines : {QStringList {}, QStringList {"Rpm", "32", " [Var]", "1", "rpm"}}) {
        // The old entry is there to show that reading replaces the list and does not add to it.
        QList<LoggerVariable> variables {LoggerVariable {"Old", 7, 1.0f, "ms"}};
        ReadLoggerVariables(dir.writeLines("OsciList.ini", lines), variables);
        ASSERT_EQ(variables.size(), 1) << lines.join('|').toStdString();
        EXPECT_EQ(variables[0].Names, "");
        EXPECT_EQ(variables[0].VariableId, 0);
        EXPECT_EQ(variables[0].Scale, 0.0f);
        EXPECT_EQ(variables[0].Unit, "");
    }
}

TEST(LoggerChannels, PickNameColumn)
{
    // A column that is not there, whether negative or past the last comma, gives an empty name.
    EXPECT_EQ(PickNameColumn("A,B,C", 1), "B");
    EXPECT_EQ(PickNameColumn("A", 1), "");
    EXPECT_EQ(PickNameColumn("", 0), "");
    EXPECT_EQ(PickNameColumn("A,B", -1), "");
}

TEST(LoggerChannels, ResetSpreadsTheZeroLinesOverTheVisibleShare)
{
    QList<LoggerChannel> channels = defaultLoggerChannels();
    resetChannelOffsets(channels);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(channels[k].Offset, 11 * (k + 1));
    for (LoggerChannel& c : channels)
        c.Visible = false;
    resetChannelOffsets(channels);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(channels[k].Offset, 100 * (k + 1));
}

} // namespace

namespace {

TEST(LoggerVariables, TheShippedListNamesTheDefaultChannels)
{
    QList<LoggerChannel> channels;
    QList<LoggerVariable> variables;
    fillLoggerChannels(QStringLiteral("none"), sourcePath("/install/lng/OsciList.ini"), 1,
                       channels, variables);
    ASSERT_FALSE(variables.isEmpty());
    // Ties the built-in default ids to the shipped list: a default id without a named entry there
    // fails here, so change the two together.
    for (const LoggerChannel& c : channels)
        EXPECT_FALSE(c.Name.isEmpty()) << c.VariableId;
    EXPECT_EQ(channels[7].Unit, "rpm");
}

} // namespace
