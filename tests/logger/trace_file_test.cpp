/*
 * Checks how a recorded logger text becomes two flat integer lists, one for the live channels and
 * one for the OBD slots, and how such a file is recognised and copied. TraceBuilder writes the
 * text from the fixture's link, which SetUp fills first, and the reader turns it back into nine
 * numbers a sample: the time and eight values. A text without a sample gives the list {0}, so the
 * tests know "nothing read" by that single zero. Later tests hold the reader against a whole
 * decode of the same replies and against reads in small chunks.
 */
#include "pages/logger/trace_file.h"
#include "support/test_paths.h"

#include "link/block_codec.h"

#include "../support/scratch_folder.h"
#include "../support/unreadable_file.h"
#include "trace_builder.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

namespace {

class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override { loadSampleDictionary(link); }

    TraceArrays read(const QByteArray& text) { return traceSamplesOf(text, channels, link, 0.0f); }

    // Sample k starts at entry 9 * k, so k = 2 takes entries 18 to 26 with the time first. Past
    // the end mid() gives a shorter list, so a missing sample shows up as a failed comparison and
    // not as a bad access.
    QList<qint32> sample(const QList<qint32>& a, int k) { return a.mid(9 * k, 9); }

    LinkData link;
    QList<LoggerChannel> channels = defaultLoggerChannels(); // 15, 7, 33, 48, 35, 42, 43, 32
};

TEST_F(TraceFileTest, HeaderAndEmptyStartRecordGiveTheSingleZero)
{
    const TraceArrays t = read(TraceBuilder(link).text());
    EXPECT_EQ(t.TraceSamples, QList<qint32> {0});
    EXPECT_EQ(t.TraceObdSamples, QList<qint32> {0});
    EXPECT_EQ(read(QByteArray()).TraceSamples, QList<qint32> {0});
}

TEST_F(TraceFileTest, LiveSamplesCarryTheirChannelsAndTheLatestObdSlots)
{
    const QByteArray text = TraceBuilder(link)
                                .live(50, {{15, 1}, {7, 800}})
                                .obd(70, {{26, 2}, {27, 4}, {30, 128}, {34, 0}, {38, 255}, {42, 16}, {0, 3}})
                                .live(100, {{15, 5}, {48, 900}})
                                .text();
    const TraceArrays t = read(text);
    ASSERT_EQ(t.TraceSamples.size(), 27);
    ASSERT_EQ(t.TraceObdSamples.size(), 27);
    // Fields 15 and 7 are the first two channels, so 1 and 800 follow the time; the channels
    // without a value read 0.
    EXPECT_EQ(sample(t.TraceSamples, 0), (QList<qint32> {50, 1, 800, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sample(t.TraceObdSamples, 0), (QList<qint32> {50, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sample(t.TraceSamples, 1), (QList<qint32> {70, 1, 800, 0, 0, 0, 0, 0, 0})) << "the channels carried on";
    // The OBD slots do not follow the order in which the fields were given. Raw 128, 0, 255 and 16
    // come out as 0, -100, 99 and -88, which fits (raw - 128) * 100 / 128 rounded: 16 gives -87.5
    // and so -88.
    EXPECT_EQ(sample(t.TraceObdSamples, 1), (QList<qint32> {70, 2, 4, 0, -100, 99, -88, 3, 0}));
    // A live record sets all eight channels afresh: field 7 is not given at 100, so its 800 is
    // gone. Channels carry on into an OBD record, not from one live record to the next. Field 48
    // is the fourth channel, hence 900 at index 4.
    EXPECT_EQ(sample(t.TraceSamples, 2), (QList<qint32> {100, 5, 0, 0, 900, 0, 0, 0, 0}));
    EXPECT_EQ(sample(t.TraceObdSamples, 2), (QList<qint32> {100, 2, 4, 0, -100, 99, -88, 3, 0}));
}

TEST_F(TraceFileTest, AnObdRecordFirstHasChannelValuesZero)
{
    const TraceArrays t = read(TraceBuilder(link).obd(10, {{26, 1}}).text());
    EXPECT_EQ(sample(t.TraceSamples, 0), (QList<qint32> {10, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.TraceObdSamples[1], 1);
}

TEST_F(TraceFileTest, BadRecordsAddNothing)
{
    const QByteArray good = TraceBuilder(link).live(10, {{15, 1}}).text();
    const QByteArray reply = good.split('\n').at(6).trimmed(); // "10 R 4201..."
    QByteArray wrongXor = reply;
    // The reply has no line end here, so the third character from the end is the last data digit,
    // just before the two checksum digits. Changing it leaves a checksum that no longer fits the
    // data.
    wrongXor[wrongXor.size() - 3] = wrongXor[wrongXor.size() - 3] == '0' ? '1' : '0';
    // This reply starts with 42010E0D00 where a live sample starts with 4201630C00, so the live
    // marker above it must not be enough to make it a sample.
    const QByteArray block2 = "CMD_READ_MEM1\r\n5 T 4102032161\r\n5 R 42010E0D00"
        + QByteArray("0000000000000000000000000000").left(20) + "\r\n";
    // The cases break one part at a time: lower case in the "R" and the prefix, a changed data
    // digit, another block's prefix, a character that is not hex, a missing "R", a live reply
    // under the OBD marker, and a text that ends before its reply.
    const QByteArray cases[] {
        "CMD_READ_MEM1\r\n10 T 4102032161\r\n" + reply.toLower() + "\r\n",
        "CMD_READ_MEM1\r\n10 T 4102032161\r\n" + wrongXor + "\r\n",
        block2,
        "CMD_READ_MEM1\r\n10 T 4102032161\r\n10 R 4201630C00ZZ\r\n",
        "CMD_READ_MEM1\r\n10 T 4102032161\r\n10  4201630C00\r\n",
        "CMD_READ_OBD_DATA\r\n10 T 4102034404\r\n" + reply + "\r\n",
        "CMD_READ_MEM1\r\n10 T 4102032161",
        "CMD_READ_MEM1",
        // Prefix and checksum right, but far fewer bytes than the length byte says.
        "CMD_READ_MEM1\r\n10 T 4102032161\r\n10 R 4201630C002C\r\n",
        "CMD_READ_OBD_DATA\r\n10 T 4102034404\r\n10 R 42015C44005B\r\n",
    };
    for (const QByteArray& bad : cases) {
        // The bad record comes after a header and a start record that are in order, so the single
        // zero can be put down to the bad record alone.
        const TraceArrays t = read(TraceBuilder(link).raw(bad).text());
        EXPECT_EQ(t.TraceSamples, QList<qint32> {0}) << bad.toStdString();
    }
}

// The open command's test before it goes offline: a file holds a trace
// exactly when the reader gives it a sample, wherever the first one lies.
TEST_F(TraceFileTest, AFileHoldsATraceExactlyWhenTheReaderFindsASample)
{
    const QByteArray good = TraceBuilder(link).live(10, {{15, 1}}).text();
    QByteArray wrongXor = good;
    // Unlike the trimmed reply in BadRecordsAddNothing, this text still ends in CR LF. The third
    // character from the end is therefore the last checksum digit, and the data stays as it was.
    wrongXor[wrongXor.size() - 3] = wrongXor[wrongXor.size() - 3] == '0' ? '1' : '0';
    const QByteArray lines(300 * 1024, 'x'); // more than one chunk of the reader
    const struct {
        const char* what;
        QByteArray text;
        bool holds;
    } cases[] {
        {"no bytes", QByteArray(), false},
        {"the header and an empty start record", TraceBuilder(link).text(), false},
        {"a wrong checksum", wrongXor, false},
        {"plain text", "Tempo # a # b\r\n1 # 2 # 3\r\n", false},
        {"a marker at the end", TraceBuilder(link).raw("CMD_READ_MEM1\r\n10 T 4102032161").text(), false},
        {"one live record", good, true},
        {"one OBD record", TraceBuilder(link).obd(10, {{26, 1}}).text(), true},
        {"a record behind many other lines", QByteArray(lines).replace("xxxxx", "xxx\r\n") + good, true},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        const QString path = dir.writeBytes("t.vfl", c.text);
        EXPECT_EQ(holdsTraceRecord(path), c.holds) << c.what;
        // The quick test and the full reader must agree on each case. An empty result still has
        // one entry, so a sample shows as a size above 1.
        EXPECT_EQ(read(c.text).TraceSamples.size() > 1, c.holds) << c.what;
    }
    EXPECT_FALSE(holdsTraceRecord(dir.filePath("missing.vfl")));
}

TEST_F(TraceFileTest, HexDigitsAfterThePrefixReadInEitherCase)
{
    const QByteArray good = TraceBuilder(link).live(10, {{15, 171}, {7, 2989}}).text();
    // The text searched for has 13 characters, so tail is the first digit after the prefix. The
    // "R" and the prefix before it keep their upper case, which the reader insists on.
    const qsizetype tail = good.indexOf(" R 4201630C00") + 13;
    QByteArray lowerTail = good;
    for (qsizetype i = tail; i < lowerTail.size(); ++i)
        lowerTail[i] = QChar::toLower(char16_t(lowerTail[i])) & 0xFF;
    // Without a letter among the digits the lowered text would equal the original and the test
    // would prove nothing.
    ASSERT_NE(lowerTail, good);
    const TraceArrays expected = read(good);
    ASSERT_EQ(expected.TraceSamples.size(), 9);
    EXPECT_EQ(read(lowerTail).TraceSamples, expected.TraceSamples);
}

TEST_F(TraceFileTest, TimesComeFromTheReplyLineAndANonNumberIsZero)
{
    QByteArray text = TraceBuilder(link).live(40, {{15, 2}}).text();
    // Only the request line gets another time. The sample still says 40, so the time is taken from
    // the "R" line.
    text.replace("40 T", "99 T");
    EXPECT_EQ(read(text).TraceSamples[0], 40);
    text.replace("40 R", "x4 R");
    EXPECT_EQ(read(text).TraceSamples[0], 0);
}

TEST_F(TraceFileTest, AChannelOfAParameterBlockOneLacksReadsZero)
{
    // Neither 5000 nor -3 is a field of the block, so the lookup must handle an id past the end as
    // well as a negative one. The record still counts as a sample, with 0 in these two channels.
    channels[0].VariableId = 5000;
    channels[1].VariableId = -3;
    const TraceArrays t = read(TraceBuilder(link).live(1, {{15, 7}}).text());
    EXPECT_EQ(t.TraceSamples[1], 0);
    EXPECT_EQ(t.TraceSamples[2], 0);
}

TEST_F(TraceFileTest, ReadingChangesNeitherTheLiveBlocksNorTheirCopies)
{
    // This list shares its data with link until one of them is written to, so it keeps the old
    // values even if a read were to change link's blocks.
    const QList<EcuBlock> before = link.EcuBlocks;
    read(TraceBuilder(link).live(1, {{15, 7}}).obd(2, {{26, 1}}).text());
    EXPECT_EQ(link.EcuBlocks[1].Values, before[1].Values);
    EXPECT_EQ(link.EcuBlocks[12].Values, before[12].Values);
}

TEST_F(TraceFileTest, FileReadIsRefusedWhileAnotherPumps)
{
    ScratchFolder dir;
    const QString path = dir.writeBytes("a.vfl", TraceBuilder(link).live(1, {{15, 7}}).live(2, {{15, 8}}).text());
    TraceArrays arrays;
    bool busy = false;
    bool nestedRefused = false;
    TraceProgress progress;
    progress.width = 1000;
    // The callback runs in the middle of the outer read and starts a second one with the same busy
    // flag, as a user's click could do while events are handled. If it were not called at all,
    // nestedRefused would stay false and the test would fail.
    progress.pumpEvents = [&] {
        TraceArrays nested;
        nestedRefused = !ReadTraceFile(nested, path, channels, link, 0.0f, busy);
    };
    ASSERT_TRUE(ReadTraceFile(arrays, path, channels, link, 0.0f, busy, &progress));
    EXPECT_TRUE(nestedRefused) << "the second sample lets events run";
    EXPECT_FALSE(busy);
    EXPECT_EQ(arrays.TraceSamples.size(), 18);
    // A missing file is not a refusal: the call returns true, and the 18 entries of the read
    // before are replaced by the single zero.
    EXPECT_TRUE(ReadTraceFile(arrays, dir.filePath("missing.vfl"), channels, link, 0.0f, busy));
    EXPECT_EQ(arrays.TraceSamples, QList<qint32> {0});
}

TEST_F(TraceFileTest, FrameXor)
{
    EXPECT_EQ(TraceFrameXor(QByteArray()), 0);
    EXPECT_EQ(TraceFrameXor(QByteArray::fromHex("0102")), 3);
    EXPECT_EQ(TraceFrameXor(QByteArray::fromHex("A5A5")), 0);
}

TEST_F(TraceFileTest, CopyKeepsTheHeaderAndEveryTriplet)
{
    ScratchFolder dir;
    const QByteArray text = TraceBuilder(link).live(1, {{15, 7}}).obd(2, {}).live(3, {}).text();
    const QString source = dir.writeBytes("Logger.tmp", text);
    const QString copy = dir.filePath("x.vfl");
    ASSERT_TRUE(CopyLoggerFile(source, copy));
    EXPECT_EQ(ScratchFolder::readBytes(copy), text);
    EXPECT_EQ(ScratchFolder::readBytes(copy).count("\r\n"), 1 + 3 * 4) << "the start record and three samples";

    // A failed copy leaves the old file byte for byte: a missing source, and
    // a copy written in full that cannot be put in place (the longest name a
    // folder takes leaves no room for the saved file's temporary name; this
    // holds for root too, where a read-only folder would not).
    const QByteArray old = TraceBuilder(link).live(9, {{15, 1}}).text();
    const QString longest = dir.writeBytes(QString(250, QLatin1Char('v')), old);
    EXPECT_FALSE(CopyLoggerFile(dir.filePath("none.tmp"), longest));
    EXPECT_EQ(ScratchFolder::readBytes(longest), old) << "a missing source";
    EXPECT_FALSE(CopyLoggerFile(source, longest));
    EXPECT_EQ(ScratchFolder::readBytes(longest), old) << "a copy that cannot replace the old file";
    // The three files are Logger.tmp, x.vfl and the one with the long name. Hidden files are
    // counted too, so a leftover temporary file with a leading dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file is left";
}

// A source that opens and then fails to read is a failed copy, not an
// empty recording put over the old file.
TEST_F(TraceFileTest, ACopyWhoseSourceCannotBeReadFailsAndLeavesTheOldFile)
{
    const QString unreadable = fileThatOpensButCannotBeRead();
    // Checks the precondition on the machine at hand: if the file could not be opened at all, the
    // copy would fail for another reason than the one tested.
    ASSERT_TRUE(opensButCannotBeRead(unreadable));
    ScratchFolder dir;
    const QByteArray old = TraceBuilder(link).live(9, {{15, 1}}).text();
    const QString saved = dir.writeBytes("x.vfl", old);
    EXPECT_FALSE(CopyLoggerFile(unreadable, saved));
    EXPECT_EQ(ScratchFolder::readBytes(saved), old);
    EXPECT_FALSE(CopyLoggerFile(unreadable, dir.filePath("new.vfl")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"x.vfl"})
        << "no new file and no temporary file";
}

} // namespace

namespace {

TEST_F(TraceFileTest, TheFixtureTraces)
{
    const struct {
        const char* name;
        QList<qint32> channel0; // per sample
    } cases[] {
        {"good.vfl", {100, 200, 200, 300, 400}},
        {"bad_xor.vfl", {100, 100, 300, 400}},
        {"bad_header.vfl", {100, 200, 200, 300, 400}},
        {"empty_start.vfl", {}},
    };
    for (const auto& c : cases) {
        TraceArrays t;
        bool busy = false;
        ASSERT_TRUE(ReadTraceFile(t, sourcePath("/tests/logger/fixtures/") + c.name, channels,
                                  link, 0.0f, busy));
        QList<qint32> channel0;
        // The bound k + 8 asks for a whole sample, so the lone zero of an empty trace adds nothing
        // to channel0. The check below then looks for that zero itself.
        for (qsizetype k = 0; k + 8 < t.TraceSamples.size(); k += 9)
            channel0.append(t.TraceSamples[k + 1]);
        if (c.channel0.isEmpty())
            EXPECT_EQ(t.TraceSamples, QList<qint32> {0}) << c.name;
        else
            EXPECT_EQ(channel0, c.channel0) << c.name;
        EXPECT_EQ(t.TraceSamples.size(), t.TraceObdSamples.size());
    }
}

} // namespace

namespace {

// The reader decodes only what a sample shows; its samples must be those
// of decoding every reply whole, converted fields included (rpm and map
// point by the status flags, lambdas, petrol times with the offset).
TEST_F(TraceFileTest, SamplesEqualThoseOfAWholeDecodeOfEveryReply)
{
    const float offset = 0.5f;
    link.RpmFactor = 1.5e7f;
    channels = defaultLoggerChannels();
    // Converted fields depend on fields that no channel shows. A reader that decoded just these
    // eight would miss the flags and give other values.
    const int shown[] = {32, 35, 38, 8, 50, 51, 36, 33}; // not the status flags
    for (int c = 0; c < 8; ++c)
        channels[c].VariableId = shown[c];
    const EcuBlock& layout = link.EcuBlocks[EcuBlockIndex::LiveData];
    TraceBuilder trace(link);
    QList<QByteArray> replies;
    for (int k = 0; k < 12; ++k) {
        QMap<int, qint32> values;
        for (int i = 0; i < layout.FieldTypes.size(); ++i)
            values[i] = (k * 37 + i * 11) % 120 + 1;
        // Records 0, 3, 6 and 9 get 0 here, so the flag changes back and forth and a value kept
        // from the record before would be noticed.
        values[37] = k % 3 == 0 ? 0 : 1; // engine stopped now and then
        const QByteArray reply = replyWithValues(layout, values);
        replies.append(reply);
        trace.raw(traceSampleLines(LoggerSampleKind::LiveData, 50 * (k + 1), reply));
    }
    const TraceArrays t = traceSamplesOf(trace.text(), channels, link, offset);
    ASSERT_EQ(t.TraceSamples.size(), 9 * replies.size());
    // A copy takes the decoded values, so link's own block stays as the reader saw it. The same
    // copy is used for all replies in file order.
    EcuBlock whole = layout;
    for (int k = 0; k < replies.size(); ++k) {
        decodeBlockReplyQuietly(replies[k], whole, link, offset);
        QList<qint32> expected {50 * (k + 1)};
        for (const int field : shown)
            expected.append(blockValueOr(whole, field));
        EXPECT_EQ(sample(t.TraceSamples, k), expected) << "record " << k;
    }
}

}

namespace {

// A file is read a chunk at a time: records, CR LF pairs and lines longer
// than a chunk cut at any point must give the samples of the whole text.
TEST_F(TraceFileTest, ChunkedReadsGiveTheSamplesOfTheWholeText)
{
    TraceBuilder trace(link);
    for (int k = 0; k < 6; ++k) {
        trace.live(50 * (k + 1), {{15, k + 1}, {7, 100 * k}});
        if (k % 2 == 1)
            trace.obd(50 * (k + 1) + 10, {{26, k}, {30, 128}});
    }
    // A lone LF and CR are no line ends; a bad record between good ones.
    trace.raw("CMD_READ_MEM1\r\n1 T 4102032161\r\n1 R 4201630C00ZZ\r\n\n\r\r\n");
    trace.live(999, {{15, 77}});
    const QByteArray text = trace.text();
    const TraceArrays whole = read(text);
    // Six live records, three OBD records after k = 1, 3 and 5, and the live record at 999 make
    // ten; the bad record adds none.
    ASSERT_EQ(whole.TraceSamples.size(), 9 * 10);
    // A chunk of 1 cuts between all characters, CR and LF included, while 1 << 20 takes the whole
    // text at once. The sizes between move the cuts to other places in the records.
    for (const qsizetype chunk : {1, 2, 3, 7, 64, 1000, 1 << 20}) {
        QBuffer device;
        device.setData(text);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const TraceArrays t = traceSamplesOf(device, channels, link, 0.0f, chunk);
        EXPECT_EQ(t.TraceSamples, whole.TraceSamples) << "chunk " << chunk;
        EXPECT_EQ(t.TraceObdSamples, whole.TraceObdSamples) << "chunk " << chunk;
    }
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(traceSamplesOf(empty, channels, link, 0.0f, 16).TraceSamples, QList<qint32> {0});
}

} // namespace
