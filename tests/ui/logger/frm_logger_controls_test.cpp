/*
 * Runs the logger page without a main window: the tests call its click handlers or send it mouse
 * and key events, then check the channel data, the labels and the channel set on disk. The fixture
 * fills in the paths and builds the page on a shared ProgramState; tests that change the variable
 * list or the channel set build a second page afterwards, so that it starts from the new files.
 * Trace tests either put samples straight into the page's data or let a pick from the variable
 * list read a file.
 */
#include "editions/edition.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "pages/logger/channel_controls.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/scratch_folder.h"
#include "ui/logger/frm_logger.h"
#include "ui/logger/logger_picture.h"

#include "link/sample_blocks.h"
#include "logger/trace_builder.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The logger page on its own, its files in a scratch folder.
class LoggerPageControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.startup.paths.OsciSettingsPath = dir.filePath("OsciSetMX.ini");
        state.startup.paths.OsciListPath = sourcePath("/install/lng/OsciList.ini");
        // The paths above are set first because the page is built from this state. The design size
        // is in twips, 15 to a pixel.
        page = std::make_unique<FrmLogger>(state);
        page->resize(FrmLogger::DesignWidth / 15, FrmLogger::DesignHeight / 15);
        page->show();
    }

    QByteArray channelFile() const { return ScratchFolder::readBytes(dir.filePath("OsciSetMX.ini")); }

    ScratchFolder dir;
    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    // Members are destroyed in reverse order: the page goes before the state it was built on, and
    // the state before the edition, clock and prompts it was given.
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
    // With the file gone, whatever is found after the next click must have been written by that
    // click, although the offset stays at 0.
    QFile::remove(dir.filePath("OsciSetMX.ini"));
    page->CmdUp_Click();
    EXPECT_EQ(page->data().LoggerChannels[0].Offset, 0);
    EXPECT_FALSE(channelFile().isEmpty());
}

TEST_F(LoggerPageControls, HidingEmptiesTheLabelAndShowingWritesNameAndZoom)
{
    // The handler toggles: the first click hides channel 1, the second brings it back with its
    // starting zoom of 100.
    page->PctMostra_Click(1);
    EXPECT_FALSE(page->data().LoggerChannels[1].Visible);
    EXPECT_EQ(page->LblSignal[1]->text(), "");
    EXPECT_TRUE(page->LblFreccia[1]->isHidden());
    page->PctMostra_Click(1);
    EXPECT_EQ(page->LblSignal[1]->text(), page->data().LoggerChannels[1].Name + " [x100]");
}

// A name in the variable list that a label would take for markup naming a picture.
TEST_F(LoggerPageControls, AChannelNameIsShownAsItsCharacters)
{
    const QString picture = dir.filePath("big.png");
    // Larger than any sensible label. If the name were taken as rich text, the label would load
    // this picture and its size hint would grow to at least 900 by 700.
    QImage image(900, 700, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString name = QStringLiteral("<img src=\"%1\">").arg(picture);
    QByteArray list = ScratchFolder::readBytes(sourcePath("/install/lng/OsciList.ini"));
    // Without this check a changed list would make the replace do nothing, and the test would run
    // on an ordinary name.
    ASSERT_TRUE(list.contains("\r\nPetrol time cyl. 1,"));
    list.replace("\r\nPetrol time cyl. 1,", "\r\n" + name.toLatin1() + ",");
    state.startup.paths.OsciListPath = dir.writeBytes("OsciList.ini", list);
    page = std::make_unique<FrmLogger>(state);
    page->resize(FrmLogger::DesignWidth / 15, FrmLogger::DesignHeight / 15);
    page->show();

    // Only the start is compared, since a shown label carries the zoom after the name.
    const auto named = std::find_if(page->LblSignal.begin(), page->LblSignal.end(),
                                    [&](const QLabel* l) { return l->text().startsWith(name); });
    ASSERT_NE(named, page->LblSignal.end());
    EXPECT_LT((*named)->sizeHint().width(), 900);
    EXPECT_LT((*named)->sizeHint().height(), 700);
}

// A left click on a row of the open list, where the user sees it.
void clickRow(QListWidget* list, int row)
{
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself.
    const QRect rect = list->visualItemRect(list->item(row));
    ASSERT_TRUE(list->viewport()->rect().contains(rect.center())) << "row " << row << " is in view";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

TEST_F(LoggerPageControls, AClickOnAnyRowOfTheOpenListPicksItAndReadsTheTraceAgain)
{
    // The shipped list: row 1 gas time (7), row 2 gas pressure (33).
    const struct {
        const char* what;
        qint32 channel0; // channel 0's variable from the channel set
        int pressed;     // the channel whose label is right-pressed last
        int row;
        qint32 picked;
    } cases[] {
        {"another row", 15, 2, 1, 7},
        {"the row already current", 15, 2, 2, 33},
        {"the row kept from the channel before", 999, 0, 2, 33},
    };
    // In the last two cases the clicked row is already the current one, so the click changes no
    // selection and must still count as a pick. Variable 999 gives channel 0 no row of its own:
    // after channel 2 has put the list on row 2, pressing channel 0 leaves it there, and clicking
    // row 2 must give channel 0 variable 33.
    for (const auto& c : cases) {
        QList<LoggerChannel> set = defaultLoggerChannels();
        set[0].VariableId = c.channel0;
        ASSERT_TRUE(WriteChannelSet(dir.filePath("OsciSetMX.ini"), set));
        page = std::make_unique<FrmLogger>(state);
        page->resize(FrmLogger::DesignWidth / 15, FrmLogger::DesignHeight / 15);
        page->show();
        // Removed once the page has started from it, so that the set read back below can only come
        // from the pick.
        QFile::remove(dir.filePath("OsciSetMX.ini"));

        QTest::mousePress(page->LblSignal[2], Qt::RightButton);
        if (c.pressed != 2)
            QTest::mousePress(page->LblSignal[c.pressed], Qt::RightButton);
        EXPECT_EQ(page->selectedChannel(), c.pressed) << c.what;
        ASSERT_TRUE(page->LstVar->isVisible()) << c.what;
        ASSERT_EQ(page->LstVar->currentRow(), 2) << c.what << ": channel 2's own row, or the one before";
        // Three made-up records of nine values, a time and eight channels, which the new read must
        // replace.
        page->data().trace.TraceSamples = QList<qint32>(27, 5);
        clickRow(page->LstVar, c.row);
        EXPECT_EQ(page->data().LoggerChannels[c.pressed].VariableId, c.picked) << c.what;
        EXPECT_EQ(page->LblSignal[c.pressed]->text(), page->LstVar->item(c.row)->text()) << c.what;
        EXPECT_FALSE(page->LstVar->isVisible()) << c.what;
        EXPECT_EQ(page->data().trace.TraceSamples, QList<qint32> {0}) << c.what << ": no trace file, the single 0";
        QList<LoggerChannel> written;
        ReadChannelSet(dir.filePath("OsciSetMX.ini"), written);
        EXPECT_EQ(written.size(), 8) << c.what << ": the pick rewrote the channel set";
        // value() gives a default channel when the index is out of range, so a short file fails
        // the check instead of stopping the run.
        EXPECT_EQ(written.value(c.pressed).VariableId, c.picked) << c.what;
    }
}

// A long trace read again after a pick: events run at the second accepted
// live-data record and then every 2001, and each time they find the
// progress bar shown and wider than before.
TEST_F(LoggerPageControls, ALongReadGrowsTheBarAndLetsEventsRun)
{
    loadSampleDictionary(state.link);
    TraceBuilder trace(state.link);
    // 4005 records reach the third pause, 2 + 2 × 2001 = 4004, but not a fourth at 6005.
    for (int k = 0; k < 4005; ++k)
        trace.live(50LL * (k + 1), {{32, 800 + k % 50}});
    state.session.LoggerFileToOpen = dir.writeBytes("long.vfl", trace.text());

    QList<int> barWidths;
    QTimer watcher;
    // A zero interval fires whenever events are processed, so each width noted while the bar is
    // visible marks one pause of the read. Passes with the bar hidden, as during the mouse press,
    // add nothing.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (page->ShpBarra->isVisible())
            barWidths.append(page->ShpBarra->width());
    });
    watcher.start();
    QTest::mousePress(page->LblSignal[2], Qt::RightButton);
    ASSERT_TRUE(page->LstVar->isVisible());
    // Moving to the next row by key is a pick too. The whole read happens inside this call, so the
    // watcher can be stopped right after it.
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
    // Zooming out leaves this channel at 100, while channel 1 below goes from 100 to 90.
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
    // A reference, so the samples land in the page's own trace.
    TraceArrays& t = page->data().trace;
    t.TraceSamples.clear();
    t.TraceObdSamples.clear();
    for (int k = 0; k < 400; ++k) {
        t.TraceSamples.append(k * 50);
        // Nine values, the time and eight more, keep this list in step with TraceSamples record by
        // record.
        t.TraceObdSamples << k * 50 << 2 << 2 << -3 << 4 << 1 << 0 << 1 << 0;
        // A sawtooth from 0 to 1560 that repeats every 40 records, or 2 seconds. Each channel runs
        // 10 records ahead of the one before, so channel 1 starts at 400 and channel 4 coincides
        // with channel 0.
        for (int c = 0; c < 8; ++c)
            t.TraceSamples.append(((k + 10 * c) % 40) * 40);
    }
    page->DrawTraceWindow();
    page->ShowCursorReadout(3000);
    EXPECT_TRUE(page->LblSignal[0]->text().contains("[x100]"));
    // The closing quote is part of the check: 2 seconds match, 20 would not.
    EXPECT_TRUE(page->LblTime2->text().startsWith("Time: 0'2\""));
    QImage shot(page->size(), QImage::Format_ARGB32);
    page->render(&shot);
    // Only the saving is checked; the picture is there to be looked at.
    EXPECT_TRUE(savePicture(shot, "logger", "logger_readout"));
}

} // namespace
