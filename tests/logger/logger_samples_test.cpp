/*
 * Checks how a decoded block reply turns into one logger sample. The fixture tests build a reply
 * from raw values, run it through DecodeBlockReply with a LoggerSampleRecorder attached, then look
 * at the trace text, the two rings and the number of redraws. Link, logger and clock are shared by
 * the calls within a test, so samples pile up, and time moves only when the test advances the
 * clock. The last two tests call resetLoggerRings and traceSampleLines directly.
 */
#include "pages/logger/logger_samples.h"

#include "link/block_codec.h"
#include "link/sample_blocks.h"
#include "forms/page_ids.h"
#include "forms/frm_logger_ops.h"
#include "forms/forms.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

class CountingLoggerPage : public FrmLoggerOps {
public:
    void DrawLineeRunMode() override { ++draws; }
    int draws = 0;
};

// A recording in progress: the sample dictionary, rings of 5001 slots, the
// trace going to memory, and the recording started at clock time 1000 ms.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FilteredLive is copied out of the block table, so the dictionary has to fill the table
        // first.
        loadSampleDictionary(link);
        link.FilteredLive = link.EcuBlocks[EcuBlockIndex::LiveData];
        forms.FrmLogger = &page;
        resetLoggerRings(logger);
        auto buffer = std::make_unique<QBuffer>(&trace);
        buffer->open(QIODevice::WriteOnly);
        logger.LoggerFile = std::move(buffer);
        // Trace lines count milliseconds from this start, while SampleTime in the rings is the
        // clock's own time: a sample 500 ms into the recording has SampleTime 1500.
        logger.LoggerRecordSpan.start = clock.microseconds() / 1000.0;
        logger.LoggerState = LoggerRecording;
    }

    EcuBlock& live() { return link.EcuBlocks[EcuBlockIndex::LiveData]; }
    EcuBlock& obd() { return link.EcuBlocks[EcuBlockIndex::ObdData]; }

    // Sends raw field values through the real decoder. LastReply is set before decoding because
    // the sample copies the block, reply included. Recorder and context are new for each call, so
    // whatever carries over between samples lives in the fixture's members.
    void decode(EcuBlock& block, const QMap<int, qint32>& raw)
    {
        const QByteArray reply = replyWithValues(block, raw);
        block.LastReply = reply;
        LoggerSampleRecorder samples{logger, clock, forms, currentPage};
        BlockDecodeContext context{link, samples, settings};
        DecodeBlockReply(reply, block, context);
    }

    QStringList traceLines() const
    {
        QStringList lines = QString::fromLatin1(trace).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last CR LF
        return lines;
    }

    LinkData link;
    LoggerData logger;
    FakeClock clock;
    Forms forms;
    CountingLoggerPage page;
    LiveDecodeSettings settings;
    qint32 currentPage = 0;
    QByteArray trace;
};

TEST_F(RecordingTest, LiveSampleWritesOneTripletAtItsTime)
{
    // The clock then stands at 2250 ms; less the start at 1000 ms this gives the 1250 in the
    // trace.
    clock.advance(1250 * 1000.0);
    decode(live(), {{33, 1100}});
    const QString hex = BytesToHex(live().LastReply);
    EXPECT_EQ(traceLines(), (QStringList{"CMD_READ_MEM1", "1250 T 4102032161", "1250 R " + hex}));
}

TEST_F(RecordingTest, ObdSampleWritesItsOwnTriplet)
{
    clock.advance(80 * 1000.0);
    decode(obd(), {{0, 1}});
    EXPECT_EQ(traceLines(),
              (QStringList{"CMD_READ_OBD_DATA", "80 T 4102034404", "80 R " + BytesToHex(obd().LastReply)}));
}

TEST_F(RecordingTest, OtherBlocksTakeNoSample)
{
    decode(link.EcuBlocks[EcuBlockIndex::Settings], {{0, 3}});
    decode(link.EcuBlocks[EcuBlockIndex::ProductionData], {{6, 4}});
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(logger.LoggerRingIndex, 0);
}

TEST_F(RecordingTest, NoSampleUnlessRecording)
{
    for (const quint8 state : {LoggerIdle, LoggerStopped}) {
        logger.LoggerState = state;
        decode(live(), {{33, 1}});
        decode(obd(), {{0, 1}});
    }
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(logger.LoggerRingIndex, 0);
    EXPECT_EQ(logger.LoggerLiveRing[0].Values.size(), 0);
}

TEST_F(RecordingTest, LiveSampleHoldsTheDecodedUnsmoothedLiveAndTheCurrentObdBlock)
{
    settings.PressureSmoothing = 5;
    // Written into the table directly, without a reply: the live sample has to pick up the OBD
    // block as it stands at that moment.
    obd().Values[1] = 6;
    clock.advance(500 * 1000.0);
    decode(live(), {{33, 1000}});
    const EcuBlock& l = logger.LoggerLiveRing[0];
    const EcuBlock& o = logger.LoggerObdRing[0];
    // A reopened trace decodes the same reply: both show the raw value.
    EXPECT_EQ(l.Values[33], 1000);
    EXPECT_EQ(link.FilteredLive.Values[33], 500) << "the displays still get the smoothed copy";
    EXPECT_EQ(l.LastReply, live().LastReply);
    EXPECT_EQ(l.SampleTime, 1500);
    EXPECT_EQ(o.SampleTime, 1500);
    EXPECT_EQ(o.Values[1], 6);
    EXPECT_EQ(live().SampleTime, 0) << "the table's own records carry no sample time";
}

TEST_F(RecordingTest, ObdSampleConvertsTheFuelTrimsOfItsCopyOnly)
{
    live().Values[33] = 1234;
    // Fields 30, 34, 38 and 42 follow (raw - 128) * 100 / 128, cut to a whole number: 128 gives 0,
    // 0 gives -100, 192 gives 50, and 255 gives 99.2, stored as 99.
    decode(obd(), {{30, 128}, {34, 0}, {38, 255}, {42, 192}, {26, 128}});
    const EcuBlock& o = logger.LoggerObdRing[0];
    EXPECT_EQ(o.Values[30], 0);
    EXPECT_EQ(o.Values[34], -100);
    EXPECT_EQ(o.Values[38], 99);
    EXPECT_EQ(o.Values[42], 50);
    EXPECT_EQ(o.Values[26], 128) << "other fields stay raw";
    EXPECT_EQ(obd().Values[30], 128) << "the block itself stays raw";
    EXPECT_EQ(logger.LoggerLiveRing[0].Values[33], 1234);
}

TEST_F(RecordingTest, RingHas5001SlotsAndWraps)
{
    EXPECT_FALSE(logger.LoggerRingReady);
    decode(live(), {});
    EXPECT_EQ(logger.LoggerRingIndex, 1);
    EXPECT_FALSE(logger.LoggerRingReady) << "one sample draws nothing";
    decode(obd(), {});
    EXPECT_TRUE(logger.LoggerRingReady);

    // LoggerRingIndex is the slot the next sample goes to. Setting it to 4999 reaches the end of
    // the ring without thousands of decodes: the next two samples fill slots 4999 and 5000, the
    // index returns to 0, and the third overwrites slot 0.
    logger.LoggerRingIndex = 4999;
    clock.advance(1000.0);
    decode(live(), {{34, 4999}}); // the 5000th sample
    clock.advance(1000.0);
    decode(live(), {{34, 5000}}); // the 5001st
    EXPECT_EQ(logger.LoggerLiveRing[5000].Values[34], 5000);
    EXPECT_EQ(logger.LoggerRingIndex, 0);
    decode(live(), {{34, 5001}});
    EXPECT_EQ(logger.LoggerLiveRing[0].Values[34], 5001);
    EXPECT_EQ(logger.LoggerRingIndex, 1);
}

TEST_F(RecordingTest, DrawsOnlyOnTheLoggerPage)
{
    decode(live(), {});
    EXPECT_EQ(page.draws, 0);
    currentPage = Pages::Logger;
    decode(live(), {});
    decode(obd(), {});
    EXPECT_EQ(page.draws, 2);
}

TEST_F(RecordingTest, MissingRingsAndFileSkipOnlyTheirSteps)
{
    // Rings and file are independent: without rings the sample still adds its three trace lines,
    // and without a file the line count stays at 3 while the ring index still advances to 2.
    logger.LoggerLiveRing.clear();
    logger.LoggerObdRing.clear();
    decode(live(), {});
    EXPECT_EQ(traceLines().size(), 3);
    logger.LoggerFile.reset();
    decode(live(), {});
    EXPECT_EQ(traceLines().size(), 3);
    EXPECT_EQ(logger.LoggerRingIndex, 2);
}

TEST_F(RecordingTest, TableWithoutObdBlockStillRecordsLiveData)
{
    // Cuts the OBD block off the table but keeps the live one, so the OBD slot of the sample stays
    // empty.
    link.EcuBlocks.resize(5);
    decode(live(), {{33, 7}});
    EXPECT_EQ(logger.LoggerLiveRing[0].Values[33], 7);
    EXPECT_TRUE(logger.LoggerObdRing[0].Values.isEmpty());
    EXPECT_EQ(traceLines().size(), 3);
}

TEST(ResetLoggerRings, EmptiesTheRingsForANewRecording)
{
    LoggerData logger;
    logger.LoggerRingIndex = 17;
    logger.LoggerRingReady = true;
    resetLoggerRings(logger);
    EXPECT_EQ(logger.LoggerLiveRing.size(), LoggerRingSlots);
    EXPECT_EQ(logger.LoggerObdRing.size(), LoggerRingSlots);
    EXPECT_EQ(logger.LoggerRingIndex, 0);
    EXPECT_FALSE(logger.LoggerRingReady);
}

TEST(TraceSampleLines, EmptyReplyLeavesTheReplyLineBare)
{
    // The space after R stays even when no reply bytes follow it.
    EXPECT_EQ(traceSampleLines(LoggerSampleKind::LiveData, 0, {}), "CMD_READ_MEM1\r\n0 T 4102032161\r\n0 R \r\n");
}

} // namespace
