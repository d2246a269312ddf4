#include "editions/edition.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "logger/channel_controls.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "support/scratch_folder.h"
#include "ui/logger/frm_logger.h"
#include "ui/logger/logger_picture.h"

#include "link/sample_blocks.h"
#include "logger/trace_builder.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The logger page on its own, its files in a scratch folder.
class LoggerPageControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.startup.paths.OsciSettingsPath = dir.filePath("OsciSetMX.ini");
        state.startup.paths.OsciListPath = sourcePath("/install/lng/OsciList.ini");
        page = std::make_unique<FrmLogger>(state);
        page->resize(FrmLogger::DesignWidth / 15, FrmLogger::DesignHeight / 15);
        page->show();
    }

    QByteArray channelFile() const { return ScratchFolder::readBytes(dir.filePath("OsciSetMX.ini")); }

    ScratchFolder dir;
    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state {edition, clock, prompts};
    std::unique_ptr<FrmLogger> page;
};

TEST_F(LoggerPageControls, OffsetButtonsAtTheirBoundsStillRewriteTheFile)
{
    page->data().LoggerChannels[0].Offset = 98;
    page->CmdDw_Click();
    EXPECT_EQ(page->data().LoggerChannels[0].Offset, 98);
    EXPECT_TRUE(channelFile().contains(" 98 "));
    page->data().LoggerChannels[0].Offset = 0;
    QFile::remove(dir.filePath("OsciSetMX.ini"));
    page->CmdUp_Click();
    EXPECT_EQ(page->data().LoggerChannels[0].Offset, 0);
    EXPECT_FALSE(channelFile().isEmpty());
}

TEST_F(LoggerPageControls, HidingEmptiesTheLabelAndShowingWritesNameAndZoom)
{
    page->PctMostra_Click(1);
    EXPECT_FALSE(page->data().LoggerChannels[1].Visible);
    EXPECT_EQ(page->LblSignal[1]->text(), "");
    EXPECT_TRUE(page->LblFreccia[1]->isHidden());
    page->PctMostra_Click(1);
    EXPECT_EQ(page->LblSignal[1]->text(), page->data().LoggerChannels[1].Name + " [x100]");
}

TEST_F(LoggerPageControls, ARightPressOpensTheListAndAPickReadsTheTraceAgain)
{
    page->LblSignal_MouseDown(2, Qt::RightButton);
    EXPECT_EQ(page->selectedChannel(), 2);
    EXPECT_TRUE(page->LstVar->isVisible());
    const int selectedBefore = page->LstVar->currentRow();
    EXPECT_GE(selectedBefore, 0) << "the channel's own variable is preselected";
    page->data().trace.TraceSamples = QList<qint32>(27, 5);
    page->LstVar_Click(8); // engine speed
    EXPECT_EQ(page->data().LoggerChannels[2].VariableId, 32);
    EXPECT_FALSE(page->LstVar->isVisible());
    EXPECT_EQ(page->data().trace.TraceSamples, QList<qint32> {0}) << "no trace file: the single 0";
    EXPECT_TRUE(channelFile().contains(" 32 "));
}

// A long trace read again after a pick: events run at the second accepted
// live-data record and then every 2001, and each time they find the
// progress bar shown and wider than before.
TEST_F(LoggerPageControls, ALongReadGrowsTheBarAndLetsEventsRun)
{
    loadSampleDictionary(state.link);
    TraceBuilder trace(state.link);
    for (int k = 0; k < 4005; ++k)
        trace.live(50LL * (k + 1), {{32, 800 + k % 50}});
    state.session.LoggerFileToOpen = dir.writeBytes("long.vfl", trace.text());

    QList<int> barWidths;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (page->ShpBarra->isVisible())
            barWidths.append(page->ShpBarra->width());
    });
    watcher.start();
    QTest::mousePress(page->LblSignal[2], Qt::RightButton);
    ASSERT_TRUE(page->LstVar->isVisible());
    QTest::keyClick(page->LstVar, Qt::Key_Down);
    watcher.stop();

    EXPECT_FALSE(page->LstVar->isVisible()) << "the pick was taken";
    EXPECT_EQ(page->data().trace.TraceSamples.size(), 4005 * TraceSampleSize);
    ASSERT_EQ(barWidths.size(), 3) << "at the 2nd, 2003rd and 4004th record";
    EXPECT_LT(barWidths[0], barWidths[1]);
    EXPECT_LT(barWidths[1], barWidths[2]);
    EXPECT_FALSE(page->ShpBarra->isVisible());
}

TEST_F(LoggerPageControls, ZoomButtonsActOnTheSelectedChannel)
{
    page->SelectChannel(4); // lambda 1
    page->CmdZoomOut_Click();
    EXPECT_EQ(page->data().LoggerChannels[4].Zoom, 100);
    page->SelectChannel(1);
    page->CmdZoomOut_Click();
    EXPECT_EQ(page->data().LoggerChannels[1].Zoom, 90);
}

TEST_F(LoggerPageControls, AnOpenedTraceWithItsReadout)
{
    const qint32 colours[] {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x8080FF, 0xFFFFFF};
    for (int k = 0; k < 8; ++k)
        page->data().LoggerChannels[k].Colour = colours[k];
    page->CmdReset_Click();
    page->showChannelMarks();
    TraceArrays& t = page->data().trace;
    t.TraceSamples.clear();
    t.TraceObdSamples.clear();
    for (int k = 0; k < 400; ++k) {
        t.TraceSamples.append(k * 50);
        t.TraceObdSamples << k * 50 << 2 << 2 << -3 << 4 << 1 << 0 << 1 << 0;
        for (int c = 0; c < 8; ++c)
            t.TraceSamples.append(((k + 10 * c) % 40) * 40);
    }
    page->DrawTraceWindow();
    page->ShowCursorReadout(3000);
    EXPECT_TRUE(page->LblSignal[0]->text().contains("[x100]"));
    EXPECT_TRUE(page->LblTime2->text().startsWith("Time: 0'2\""));
    QImage shot(page->size(), QImage::Format_ARGB32);
    page->render(&shot);
    EXPECT_TRUE(savePicture(shot, "logger", "logger_readout"));
}

} // namespace
