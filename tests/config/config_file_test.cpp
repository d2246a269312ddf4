/*
 * Checks the text format of configuration files from the single line up to the written file. A
 * section is a key line with its value lines below it, and blocks are stored as one line of hex
 * digits holding a whole frame. The tests follow that path: which key belongs to which block, how
 * text is cut into lines, how a value is found below its key, how frames are built and opened, and
 * how the sections are written and read back. The last test makes writing fail and expects the
 * earlier file to survive.
 */
#include "config/config_file.h"

#include "link/ecu_frame.h"
#include "base/hex.h"
#include "base/line_reader.h"

#include "config_test_support.h"
#include "support/real_failures.h"

#include <QSet>

namespace {

// BlockSectionKey and SectionBlock must undo each other for blocks 0 to 21. Outside that range the
// key is empty, and a key that belongs to no block gives -1.
TEST(ConfigFileLayout, FortyThreeDistinctSectionsAndOneSectionPerBlock)
{
    const QStringList& keys = ConfigFileSectionKeys();
    EXPECT_EQ(keys.size(), 43);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 43);
    EXPECT_EQ(keys.first(), ConfigKey::Info);
    EXPECT_EQ(keys.last(), ConfigKey::ObdInfoErr);
    QSet<QString> blockKeys;
    for (int b = 0; b < 22; ++b) {
        const QString key = BlockSectionKey(b);
        EXPECT_TRUE(keys.contains(key)) << b;
        EXPECT_EQ(SectionBlock(key), b);
        blockKeys.insert(key);
    }
    // A set drops duplicates, so 22 entries prove that no two blocks share a section.
    EXPECT_EQ(blockKeys.size(), 22);
    // The number in a key's name is not the block number: block 15 is stored under Blk6.
    EXPECT_EQ(BlockSectionKey(15), ConfigKey::Blk6);
    EXPECT_EQ(BlockSectionKey(5), ConfigKey::Coll);
    EXPECT_EQ(BlockSectionKey(22), QString());
    EXPECT_EQ(SectionBlock(ConfigKey::Blk5), -1); // the map descriptor is no block
}

struct SplitCase {
    QString text;
    QStringList lines;
};

class LineEndTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineEndTest, CrLfAndLoneCrEndALine)
{
    EXPECT_EQ(SplitLinesAtCrOrCrLf(GetParam().text), GetParam().lines);
}

// A lone LF stays inside its line, and a line end at the very end adds no empty line. In the last
// case the first CR ends the a, and the following CR LF ends an empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndTest,
    ::testing::Values(SplitCase {"a\r\nb\r\n", {"a", "b"}}, SplitCase {"a\rb", {"a", "b"}},
                      SplitCase {"a\nb\r\n", {"a\nb"}}, SplitCase {"a\r\n\r\nb", {"a", "", "b"}},
                      SplitCase {"\r\n", {""}}, SplitCase {"", {}}, SplitCase {"a\r\r\n", {"a", ""}}));

TEST(LineEnds, LfOnlyFileOfTheOfflineLoad)
{
    // Without any CR the whole text, 1010 characters here, counts as the first line. That length
    // is what sets off the split at LF.
    const QString longLine = QString(1001, QLatin1Char('A'));
    EXPECT_EQ(SplitLinesAtCrOrCrLfWithLfFallback("[K]\n" + longLine + "\n[L]\n"),
              (QStringList {"[K]", longLine, "[L]"}));
    // A first line of 1000 characters or less is not split at LF.
    const QString shortText = "[K]\nAB\n";
    EXPECT_EQ(SplitLinesAtCrOrCrLfWithLfFallback(shortText), QStringList {shortText});
    EXPECT_EQ(SplitLinesAtCrOrCrLfWithLfFallback("[K]\r\n" + longLine), (QStringList {"[K]", longLine}));
}

TEST(ConfigFileValues, FirstAndLastOccurrence)
{
    // The value is the line directly below the key. A key with nothing below it counts as missing,
    // which is why the last lookup falls back to the 2.
    const QStringList lines = {"[A]", "1", "[B]", "x", "[A]", "2", "[A]"};
    EXPECT_EQ(firstValueAfterKey(lines, "[A]"), QString("1"));
    EXPECT_EQ(lastValueAfterKey(lines, "[A]"), QString("2")); // the key on the last line has no value
    EXPECT_EQ(firstValueAfterKey(lines, "[C]"), std::nullopt);
    EXPECT_EQ(firstValueAfterKey({"x", "[A]"}, "[A]"), std::nullopt);
    EXPECT_EQ(lastValueAfterKey({"[A]"}, "[A]"), std::nullopt);
    EXPECT_EQ(firstValueAfterKey({"[a]", "1"}, "[A]"), std::nullopt); // case counts
}

TEST(ConfigFrames, FixedShapeFrame)
{
    // 16 data bytes give a frame of 22: five bytes in front, the data, and the checksum at the
    // end. ConfigFramePayload cuts off the same six bytes again.
    const QByteArray descriptor = HexToBytes(QStringLiteral("3702050F00001E1E2828000003000000"));
    const QByteArray frame = BuildConfigFrame(0x31, descriptor);
    EXPECT_EQ(frame.size(), 22);
    EXPECT_TRUE(BytesToHex(frame).startsWith("4201143100"));
    EXPECT_EQ(ComputeXorChecksum(frame), 0); // the checksum makes the XOR of the whole frame 0
    EXPECT_EQ(ConfigFramePayload(BytesToHex(frame)), descriptor);
}

TEST(ConfigFrames, PayloadOfShortOrBadLines)
{
    EXPECT_TRUE(ConfigFramePayload("42014431001B").isEmpty()); // 12 digits: no payload
    EXPECT_TRUE(ConfigFramePayload("420144").isEmpty());
    EXPECT_TRUE(ConfigFramePayload("42014431000G0102").isEmpty());
    // The payload is cut out by position, and hex digits of either case are accepted. The final 01
    // is not the XOR of the bytes before it, 0x50, so the checksum plays no part here.
    EXPECT_EQ(ConfigFramePayload("4201443100aBcd01"), QByteArray("\xAB\xCD", 2));
}

TEST(ConfigNote, LinesStartingWithABracketCannotPassForKeys)
{
    const ConfigFileSection s = noteSection("first\r\n[FW]\r\nthird");
    EXPECT_EQ(s.key, ConfigKey::Note);
    EXPECT_EQ(s.valueLines, (QStringList {"first", " [FW]", "third"}));
    // Even an empty note writes one value line; without it the next key would be taken for the
    // note's value.
    EXPECT_EQ(noteSection(QString()).valueLines, QStringList {QString()});
}

TEST(ConfigInfo, OneLineInItsOrder)
{
    const QString info = BuildConfigInfoLine("TORVIN OBD", " 6.05.02 - 09/03/2023",
                                             QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), "Linux\r\n6.1");
    // The line breaks in the system name become spaces, since a second line would no longer belong
    // to the section's single value.
    EXPECT_EQ(info, "TORVIN OBD 6.05.02 - 09/03/2023 , file created 06/05/2024 07:08:09 OS: Linux  6.1");
}

using ConfigWriteTest = ConfigFileTest;

TEST_F(ConfigWriteTest, EveryLineEndsCrLfAndReadsBack)
{
    const QString path = dir.filePath("out.cmx");
    const QList<ConfigFileSection> sections = {infoSection("TORVIN OBD x"), noteSection("two\nlines"),
                                               hexSection(ConfigKey::Fw, QByteArray("\x42\x01", 2)),
                                               hexSection(ConfigKey::TBenz, QByteArray())};
    ASSERT_TRUE(WriteConfigFile(path, sections));
    EXPECT_EQ(read(path), QByteArray("[INFO]\r\nTORVIN OBD x\r\n[NOTE]\r\ntwo\r\nlines\r\n[FW]\r\n4201\r\n[TBenz]\r\n\r\n"));
    const auto lines = ReadConfigFileLines(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(firstValueAfterKey(*lines, ConfigKey::Fw), QString("4201"));
    EXPECT_EQ(firstValueAfterKey(*lines, ConfigKey::TBenz), QString()); // an empty value, not a missing key
}

TEST_F(ConfigWriteTest, FailedWriteLeavesTheEarlierFile)
{
    const QByteArray earlier = "[INFO]\r\nthe customer's car\r\n";
    const QString path = writeBytes("keep.cmx", earlier);
    // The value alone is four times the file size limit set below, so the write cannot complete.
    const QList<ConfigFileSection> sections = {infoSection(QString(4000, 'x'))};
    QString error;
    {
        // The limit exists only inside these braces, so it does not affect reading the file back
        // or the next case.
        const FileSizeLimit fullDisk(1000);
        EXPECT_FALSE(WriteConfigFile(path, sections, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read(path), earlier);
    {
        const Immutable folderTakesNoNewFile(dir.path());
        EXPECT_FALSE(WriteConfigFile(path, sections));
    }
    EXPECT_EQ(read(path), earlier);
    // A failed write must not leave a partial or temporary file beside the earlier one either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"keep.cmx"});
}

} // namespace
