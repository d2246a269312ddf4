/*
 * Checks the texts shown for a cursor position over the logger plot. The readout looks through
 * DrawnSampleX for the first entry right of the cursor and takes its values from the record behind
 * that entry. For a trace the first entry is the origin, so entry k stands for record k - 1; live,
 * entry k names its ring slot through DrawnSampleRing. A caption without a value means the old
 * text is kept, while an empty string clears it.
 */
#include "pages/logger/cursor_readout.h"

#include "pages/logger/logger_samples.h"

#include <gtest/gtest.h>

namespace {

const ReadoutTexts Texts {"Bank 1", "Bank 2", "closed", "open"};

class CursorReadoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.LoggerChannels = defaultLoggerChannels();
        for (LoggerChannel& c : page.LoggerChannels) {
            c.Name = QStringLiteral("N");
            c.Unit = QStringLiteral("u");
            c.Scale = 0.5f;
        }
        // Three records at 0, 100 and 200 ms drawn at x 150, 250 and 350.
        page.trace.TraceSamples.clear();
        page.trace.TraceObdSamples.clear();
        for (int k = 0; k < 3; ++k) {
            // A record is nine numbers with the time first. Channel 1 reads 0, 10 and 20, so its
            // caption tells which record was picked.
            page.trace.TraceSamples << k * 100 << 400 << 10 * k << 0 << 0 << 0 << 0 << 0 << 0;
            // Entries 1 and 2 are the bank states. Entry 7 tells whether the OBD values count:
            // record 2 has 0 there and shows dashes.
            page.trace.TraceObdSamples << k * 100 << 2 << 1 << -5 << 7 << 3 << 4 << (k == 2 ? 0 : 1) << 0;
        }
        page.view.DrawnSampleX = {150, 150, 250};
    }

    CursorReadout at(double x) { return cursorReadout(x, logger, page, Texts, QStringLiteral(",")); }

    LoggerData logger;
    LoggerPageData page;
};

TEST_F(CursorReadoutTest, BatteryUsesItsOwnFactorWhateverTheScale)
{
    page.LoggerChannels[0].VariableId = 34;
    const CursorReadout r = at(160);
    // 400 times about 0.0328 gives 13,12; the scale of 0.5 would have given 200.
    EXPECT_EQ(r.signalCaptions[0].value(), "N [x100]\r\n13,12 u");
    EXPECT_EQ(r.signalCaptions[1].value(), "N [x100]\r\n5 u") << "record 1: 10 x 0.5";
}

TEST_F(CursorReadoutTest, TheFirstKOverTheCursorPicksTheRecord)
{
    // Between the origin and the first record's x: the first record.
    page.view.DrawnSampleX = {150, 200, 250};
    EXPECT_EQ(at(160).signalCaptions[1].value(), "N [x100]\r\n0 u");
    // The first entry over 210 is entry 2, at 250, so record 1 is read: 10 x 0.5 = 5.
    EXPECT_EQ(at(210).signalCaptions[1].value(), "N [x100]\r\n5 u");
    const CursorReadout beyond = at(260);
    EXPECT_FALSE(beyond.signalCaptions[0].has_value()) << "right of the last x only the line moves";
    EXPECT_FALSE(beyond.timeCaption.has_value());
    EXPECT_FALSE(at(100).obdText.has_value()) << "left of the origin";
}

TEST_F(CursorReadoutTest, TraceTimeAndObdLines)
{
    page.view.DrawnSampleX = {150, 200, 250, 300};
    EXPECT_EQ(at(150).timeCaption.value(), "Time: 0'0\"0");
    EXPECT_EQ(at(150).obdText.value(), "Bank 1\r\nclosed ; -5 ; 7\r\nBank 2\r\nopen ; 3 ; 4");
    EXPECT_EQ(at(260).obdText.value(), "Bank 1\r\n -- ; -- ; -- \r\nBank 2\r\n -- ; -- ; -- ") << "slot 7 at 0";
}

TEST_F(CursorReadoutTest, HiddenChannelsAreEmptiedForATraceAndKeptLive)
{
    page.LoggerChannels[2].Visible = false;
    EXPECT_EQ(at(160).signalCaptions[2].value(), "");
    resetLoggerRings(logger);
    logger.LoggerState = LoggerStopped;
    logger.LoggerRecordSpan.start = 1000;
    logger.LoggerLiveRing[7].Values = QList<qint32>(60, 4);
    // Live time counts from the start of the recording, so the 1000 comes off again and leaves
    // 83456 ms: 1 min 23 s 456 ms.
    logger.LoggerLiveRing[7].SampleTime = 1000 + 83456;
    page.view.DrawnSampleX = {150, 250};
    page.view.DrawnSampleRing = {7, 7};
    const CursorReadout live = at(160);
    EXPECT_FALSE(live.signalCaptions[2].has_value());
    EXPECT_EQ(live.signalCaptions[0].value(), "N [x100]\r\n2 u");
    EXPECT_EQ(live.timeCaption.value(), "Time: 1'23\"456");
    EXPECT_EQ(live.obdText.value(), "Bank 1\r\n -- ; -- ; -- \r\nBank 2\r\n -- ; -- ; -- ");
}

TEST_F(CursorReadoutTest, ALiveReadoutAfterAWrapSearchesFromTheStart)
{
    resetLoggerRings(logger);
    logger.LoggerState = LoggerRecording;
    for (int slot : {4998, 4999, 0, 1})
        logger.LoggerLiveRing[slot].Values = QList<qint32>(60, slot % 100 + 2);
    // A new sweep at 150 and 160 before the old one's tail at 9000 and 9100.
    page.view.DrawnSampleX = {150, 160, 9000, 9100};
    // At 155 the entry at 160 is the first one over the cursor and gives slot 1. A search from the
    // oldest slot, 4998, would stop at 9000 and show a value of the old sweep.
    page.view.DrawnSampleRing = {0, 1, 4998, 4999};
    EXPECT_EQ(at(155).signalCaptions[0].value(), "N [x100]\r\n1,5 u") << "slot 1: 3 x 0.5";
    EXPECT_EQ(at(9050).signalCaptions[0].value(), "N [x100]\r\n50,5 u") << "slot 4999";
}

TEST(CursorReadoutTexts, StatusBitsAndTime)
{
    EXPECT_EQ(readoutTimeText(83456), "Time: 1'23\"456");
    EXPECT_EQ(readoutValueText(13.125, "."), "13.12");
    // Rounds to zero and must lose its sign as well, not print as -0.
    EXPECT_EQ(readoutValueText(-0.004, "."), "0");
    LoggerData logger;
    LoggerPageData page;
    page.LoggerChannels = defaultLoggerChannels();
    page.trace.TraceSamples = QList<qint32>(9, 0);
    // Both banks get the same status, so only one of the two words can appear; 2 and 16 read as
    // closed.
    for (qint32 status : {1, 2, 4, 8, 16}) {
        page.trace.TraceObdSamples = {0, status, status, 0, 0, 0, 0, 1, 0};
        page.view.DrawnSampleX = {150, 250};
        const QString text = cursorReadout(160, logger, page, Texts, ".").obdText.value();
        EXPECT_TRUE(text.contains(status == 2 || status == 16 ? "closed" : "open")) << status;
    }
}

} // namespace
