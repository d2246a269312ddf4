/*
 * Tests the plot of the logger page without a window, plus the start and stop of a recording.
 * Drawing calls get a view state, samples, channels and a picture size, and put their lines,
 * labels and button states into a PlotOutput that the tests inspect. For stored traces the samples
 * come from traceOf; for the live plot they pass through recordLoggerSample, whose page redraw
 * leads back into the drawing code. The view state carries the position from one call to the next,
 * so the order of calls within a test matters.
 */
#include "pages/logger/logger_view.h"

#include "pages/logger/logger_recording.h"
#include "pages/logger/logger_samples.h"

#include "../support/scratch_folder.h"
#include "forms/page_ids.h"
#include "forms/frm_logger_ops.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A trace of n records, one every `gap` ms from `first`, channel 0 = k.
TraceArrays traceOf(int n, qint32 first = 0, qint32 gap = 100)
{
    // Cleared first so that record k starts at element 9 * k: its time there, then the eight
    // channel values. Element 9 is therefore the time of the second record and element 18 that of
    // the third.
    TraceArrays t;
    t.TraceSamples.clear();
    for (int k = 0; k < n; ++k) {
        t.TraceSamples.append(first + k * gap);
        for (int c = 0; c < 8; ++c)
            t.TraceSamples.append(c == 0 ? k : 0);
    }
    // The OBD array has to match the length of the sample array; its values are all zero here.
    t.TraceObdSamples = QList<qint32>(t.TraceSamples.size(), 0);
    return t;
}

// The zero lines depend on both height and channels, so they are worked out again for each
// picture.
PlotGeometry pictureOf(double width, double height, const QList<LoggerChannel>& channels)
{
    return PlotGeometry {width, height, zeroLinesOf(height, channels)};
}

int count(const PlotOutput& out, PlotOp op)
{
    int n = 0;
    for (const PlotCommand& c : out.commands)
        n += c.op == op ? 1 : 0;
    return n;
}

class LoggerViewTest : public ::testing::Test {
protected:
    LoggerViewState view;
    QList<LoggerChannel> channels = defaultLoggerChannels();
};

TEST_F(LoggerViewTest, AWindowDrawsEveryRecordButTheLastAndStopsAtTheEnd)
{
    // With one channel left visible, DrawnSampleX holds the points of a single curve.
    for (int k = 1; k < 8; ++k)
        channels[k].Visible = false;
    const TraceArrays trace = traceOf(5);
    PlotOutput out;
    DrawTraceWindow(view, trace, channels, LoggerIdle, pictureOf(9360, 6195, channels), out);
    // The axis starts at x 150 and a second takes 1000 twips at the default zoom. In a width of
    // 9360 the last whole second that fits is the ninth, 150 + 9000 = 9150, which also gives ten
    // labels, 0 to 9.
    EXPECT_EQ(view.TraceViewRight, 9150);
    // Origin and the first three records: the fifth record is never drawn.
    EXPECT_EQ(view.DrawnSampleX, (QList<qint32> {150, 150, 250, 350}));
    ASSERT_TRUE(out.nextEnabled.has_value());
    EXPECT_FALSE(*out.nextEnabled) << "the end of the trace disables CmdNext";
    EXPECT_EQ(out.labels.size(), 10);
    EXPECT_EQ(out.labels[0].caption, "0s");
    EXPECT_EQ(out.labels[1].caption, "+1s");
}

TEST_F(LoggerViewTest, ALongTraceStopsAtTheRightEndAndLeavesNextOn)
{
    // The records reach to 19900 ms, but a width of 2200 only has room for two seconds, up to x
    // 2150. The last point, 2050, is the record at 1900 ms, and the trace goes on behind it.
    const TraceArrays trace = traceOf(200);
    PlotOutput out;
    DrawTraceWindow(view, trace, channels, LoggerIdle, pictureOf(2200, 3000, channels), out);
    EXPECT_EQ(view.TraceViewRight, 2150);
    EXPECT_EQ(view.DrawnSampleX.last(), 2050);
    EXPECT_TRUE(out.nextEnabled.value_or(false));
}

TEST_F(LoggerViewTest, TimesFarApartSaturateTheDrawnX)
{
    TraceArrays trace = traceOf(3);
    // From a window start at the smallest 32-bit value to a record at the largest, the distance
    // does not fit in 32 bits, so the drawn x has to stop at the maximum instead of wrapping to a
    // negative one.
    trace.TraceSamples[9] = std::numeric_limits<qint32>::max();
    trace.TraceSamples[18] = std::numeric_limits<qint32>::min();
    view.TraceViewStart = std::numeric_limits<qint32>::min();
    PlotOutput out;
    DrawTraceWindow(view, trace, channels, LoggerIdle, pictureOf(9360, 6195, channels), out);
    EXPECT_EQ(view.DrawnSampleX.last(), std::numeric_limits<qint32>::max());
}

TEST_F(LoggerViewTest, ANarrowPictureDrawsOnlyTheOriginTickAndLabelZero)
{
    // A marker value: the first second would end at 150 + 1000 = 1150, outside the width of 1100,
    // so no tick sets the right edge and 777 has to survive.
    view.TraceViewRight = 777;
    PlotOutput out;
    DrawTimeAxis(view, traceOf(3), LoggerIdle, pictureOf(1100, 3000, channels), out);
    EXPECT_EQ(view.TraceViewRight, 777);
    ASSERT_EQ(out.labels.size(), 1);
    EXPECT_EQ(out.labels[0].index, 0);
    EXPECT_EQ(count(out, PlotOp::Line), 2) << "origin tick and the axis line";
}

TEST_F(LoggerViewTest, PreviousAtTheStartKeepsTheFirstRecord)
{
    const TraceArrays trace = traceOf(100, 500);
    // The first record is at 500 ms, not 0, so a step back must stop at the time of that record.
    view.TraceViewStart = 500;
    view.TraceViewRight = 9150;
    moveToPreviousWindow(view, trace);
    EXPECT_EQ(view.TraceViewStart, 500);
    EXPECT_EQ(view.TraceViewFirst, 0);
}

TEST_F(LoggerViewTest, NextMovesHalfAWindowToAWholeSecond)
{
    const TraceArrays trace = traceOf(100, 500);
    view.TraceViewStart = 500;
    view.TraceViewRight = 9150;
    moveToNextWindow(view, trace);
    EXPECT_EQ(view.TraceViewStart, 5000); // 500 + 4575 cut to the second
    // Record 45 lies exactly at 5000 ms and is passed over; record 46, at 5100 ms, is the first
    // one later. Its element index is 9 * 46 = 414, and 414 / 90 gives scroll value 4.
    EXPECT_EQ(view.TraceViewFirst, 9 * 46) << "the first record after 5000 ms";
    EXPECT_EQ(scrollValueOf(view), 9 * 46 / 90);
    // Half a window back from 5000 is 425, earlier than the first record, so the start is held at
    // 500.
    moveToPreviousWindow(view, trace);
    EXPECT_EQ(view.TraceViewStart, 500);
}

TEST_F(LoggerViewTest, TimeZoomSteps)
{
    // Zooming in goes from 100 down to 10 and then round to 100 again, and the button state is
    // only reported on reaching 10. Zooming out stops at 100 and reports zoom-in as enabled at
    // each step.
    const qint32 in[] {50, 20, 10, 100};
    for (qint32 z : in) {
        const ZoomButtons b = zoomTimeIn(view);
        EXPECT_EQ(view.TimeZoom, z);
        EXPECT_EQ(b.zoomInEnabled.has_value(), z == 10);
    }
    view.TimeZoom = 10;
    for (qint32 z : {20, 50, 100, 100}) {
        const ZoomButtons b = zoomTimeOut(view);
        EXPECT_EQ(view.TimeZoom, z);
        EXPECT_TRUE(b.zoomInEnabled.value_or(false));
    }
}

// Samples taken as a decoded reply takes them, with the logger page shown:
// its redraw is the headless live plot on the rings the sample advanced.
class LivePlotTest : public LoggerViewTest, public FrmLoggerOps {
protected:
    void SetUp() override
    {
        resetLoggerRings(logger);
        forms.FrmLogger = this;
        view.DrawnSampleX = {0};
        view.DrawnSampleRing = {0};
    }
    void DrawLineeRunMode() override
    {
        // Starts from an empty output, so the counts in a test belong to the latest sample alone.
        // The leading :: in the next call picks the free function, which this member of the same
        // name would otherwise hide.
        out = PlotOutput {};
        ::DrawLineeRunMode(view, logger, channels, pictureOf(9360, 6195, channels), out);
        ++draws;
    }
    // Takes a live sample at an absolute clock time in milliseconds. The clock is moved by the
    // difference, which is negative for take(0), as the clock begins at 1000 ms.
    void take(qint64 time)
    {
        clock.advance(double(time) * 1000.0 - clock.microseconds());
        EcuBlock live;
        live.Values = QList<qint32>(60, qint32(time % 100));
        const int before = draws;
        recordLoggerSample(LoggerSampleKind::LiveData, &live, nullptr, logger, clock, forms, Pages::Logger);
        ASSERT_EQ(draws, before + 1) << "one redraw per sample on the logger page";
    }
    LoggerData logger;
    FakeClock clock;
    Forms forms;
    PlotOutput out;
    int draws = 0;
};

TEST_F(LivePlotTest, TheFirstSampleIsNotDrawnAndOneMsIsOneTwip)
{
    take(1000);
    EXPECT_TRUE(out.commands.isEmpty());
    // A segment needs a predecessor, so only now is something drawn: 40 ms after the first sample
    // gives x 150 + 40 = 190, from ring slot 1.
    take(1040);
    EXPECT_EQ(view.LivePlotX, 190);
    EXPECT_EQ(view.DrawnSampleX[0], 190);
    EXPECT_EQ(view.DrawnSampleRing[0], 1);
    EXPECT_EQ(count(out, PlotOp::FilledRect), 1);
    EXPECT_EQ(view.LivePlotClearedTo, 375);
}

TEST_F(LivePlotTest, TheRingWrapsAfterSlot5000)
{
    // These 5001 samples fill slots 0 to 5000, after which the index is back at 0. The next sample
    // must still be joined to slot 5000, the one before it in time, 3 ms earlier.
    for (qint64 k = 0; k <= 5000; ++k)
        take(k);
    EXPECT_EQ(logger.LoggerRingIndex, 0);
    EXPECT_EQ(view.DrawnSampleRing[view.DrawnSampleCount - 1], 5000) << "slot 5000 against 4999";
    const qint32 before = view.LivePlotX;
    take(5003);
    EXPECT_EQ(view.DrawnSampleRing[view.DrawnSampleCount - 1], 0);
    EXPECT_EQ(view.LivePlotX, before + 3) << "slot 0 drawn against slot 5000";
}

TEST_F(LivePlotTest, PassingTheRightEdgeStartsANewSweepAtTheOrigin)
{
    take(0);
    // x becomes 150 + 9300 = 9450, past the picture width of 9360. The following sample, 10 ms
    // later, therefore begins again at the origin with 150 + 10 = 160.
    take(9300);
    EXPECT_EQ(view.LivePlotX, 9450);
    take(9310);
    EXPECT_EQ(view.LivePlotX, 160);
    EXPECT_EQ(view.DrawnSampleCount, 1);
    EXPECT_EQ(view.DrawnSampleX.size(), 1) << "cut to the old sweep's count";
}

TEST(LoggerRecording, HeaderWithoutAnyBlockOneReply)
{
    const QByteArray header = traceHeaderLines(1234, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QByteArray());
    // Four lines, each ending in CR LF, give five pieces: the CR stays on the first four and the
    // fifth is empty.
    const QList<QByteArray> lines = header.split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("0 TimerApi_uSec 1234 Now "));
    EXPECT_EQ(lines[1], "CMD_READ_MEM1\r");
    EXPECT_EQ(lines[2], "0 T 4102032161\r");
    EXPECT_EQ(lines[3], "0 R \r");
}

TEST(LoggerRecording, StartResetsAndStopCloses)
{
    ScratchFolder dir;
    FakeClock clock;
    LoggerData logger;
    LoggerPageData page;
    // A zoom other than the default shows that starting a recording resets the page's view.
    page.view.TimeZoom = 10;
    ASSERT_TRUE(startLoggerRecording(logger, page, dir.filePath("Logger.tmp"), clock, QDateTime::currentDateTime(),
                                     QByteArray::fromHex("4201")));
    EXPECT_EQ(logger.LoggerState, LoggerRecording);
    EXPECT_EQ(logger.LoggerLiveRing.size(), 5001);
    EXPECT_EQ(page.trace.TraceSamples, QList<qint32> {0});
    EXPECT_EQ(page.view.TimeZoom, 100);
    stopLoggerRecording(logger, clock);
    EXPECT_EQ(logger.LoggerState, LoggerStopped);
    EXPECT_FALSE(logger.LoggerFile);
    EXPECT_TRUE(ScratchFolder::readBytes(dir.filePath("Logger.tmp")).endsWith("0 R 4201\r\n"));
}

TEST(LoggerRecording, AFileThatCannotBeCreatedStartsNothing)
{
    ScratchFolder dir;
    FakeClock clock;
    LoggerData logger;
    LoggerPageData page;
    // The folder in the path does not exist, so creating the file fails. A failed start must leave
    // the earlier state as it was and allocate no rings.
    logger.LoggerState = LoggerStopped;
    EXPECT_FALSE(startLoggerRecording(logger, page, dir.filePath("no/such/Logger.tmp"), clock, QDateTime::currentDateTime(),
                                      QByteArray()));
    EXPECT_EQ(logger.LoggerState, LoggerStopped);
    EXPECT_TRUE(logger.LoggerLiveRing.isEmpty());
}

} // namespace
