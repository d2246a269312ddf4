/*
 * Tests the correction line page by itself, with a fake clock and recorded prompts and page
 * changes, and at the end inside the whole main window. The tests send mouse and key events or
 * call the page's methods, move the clock by hand, then look at the line model, the pending
 * request and the widgets. An arrow edit changes the model on the press, while its write waits for
 * the release and a later page tick. The tests of the page alone call no session tick, so a posted
 * write stays in PendingRequest where it can be read.
 */
#include "editions/edition.h"
#include "support/key_stroke.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/correction_line.h"
#include "forms/frm_compensa_ops.h"
#include "session/request_codes.h"
#include "shell/main_window_lifecycle.h"
#include "forms/shell_data.h"
#include "base/clock.h"
#include "base/program_timer.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/map/frm_retta.h"
#include "ui/map/line_plot_widget.h"
#include "ui/shell/mdi_frm.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"
#include "forms/param_top_bar_ops.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the press half, so that a test can look at the page while the button is held and end the
// hold in its own way.
void press(QAbstractButton& button)
{
    const QPoint centre = button.rect().center();
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(centre), button.mapToGlobal(QPointF(centre)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
}

void release(QAbstractButton& button)
{
    const QPoint centre = button.rect().center();
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(centre), button.mapToGlobal(QPointF(centre)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
}

// The tests index the block values directly, up to 37 here, so the blocks need their size before a
// value is set.
void fillBlocks(ProgramState& state)
{
    state.link.EcuBlocks = sizedBlocks(100);
}

// A line preset beside the default LPG preset, its table at alpha 150.
void writeLinePreset(ProgramState& state, const QTemporaryDir& dir)
{
    // The folder is given with its closing slash, while the preset path below is a complete file
    // name.
    state.startup.paths.LanguageFolder = dir.path() + QLatin1Char('/');
    state.startup.paths.PresetSuffix = QStringLiteral(".xmx");
    state.startup.config.DefaultLpgPresetPath = dir.filePath(QStringLiteral("06 LPG_STL14.xmx"));
    QByteArray map(FuelMapLength, '\0');
    // Entries take every second byte, so entry k is byte 2 * k; the bytes between stay 0.
    for (int k = 0; k <= LineLastIndex; ++k)
        map[2 * k] = char(150);
    map[2 * LineAlphaEntry] = char(150);
    // The breakpoints lie 19 apart from 0 to 133, and the last one is at 156, the same end point
    // as in the default line.
    const int positions[] {0, 19, 38, 57, 76, 95, 114, 133, 156};
    for (int i = 0; i < 9; ++i)
        map[2 * (LinePositionEntry + i)] = char(positions[i]);
    QByteArray text;
    for (int part = 0; part < 5; ++part) {
        // Four parts of 110 bytes and one of 112 cover 552 bytes of the map. The third byte of a
        // frame is the part's length plus 4, so 114 for the first four and 116 for the last.
        const int length = part < 4 ? 110 : 112;
        const QByteArray frame =
            QByteArray("\x42\x01") + char(length + 4) + char(0x12) + char(0) + map.mid(part * 110, length) + char(0);
        text += "[MAP_" + QByteArray::number(part) + "]\r\n" + frame.toHex().toUpper() + "\r\n";
    }
    // The name is that of the default preset with its suffix replaced by _RETTA.xzq, in the same
    // folder.
    QFile file(dir.filePath(QStringLiteral("06 LPG_STL14_RETTA.xzq")));
    // A failed assertion leaves only this function; the calling test goes on, now marked as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The page shown by itself on a fresh program state. The page is declared last, so it is destroyed
// first, while both window objects and the state in the base class still exist.
class LinePage : public ::testing::Test, protected TestProgram {
protected:
    LinePage()
    {
        fillBlocks(state);
        state.forms.MDIFrm = &mdi;
        page = std::make_unique<FrmRetta>(state);
        page->show();
    }
    ~LinePage() override { state.forms.MDIFrm = &idleMdi; }

    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    CorrectionLineModelData& model() { return state.map.CorrectionLineModel; }
    // Moves the clock by the given microseconds and then gives the page one tick, so 200000 is a
    // tick 0.2 seconds later.
    void tickAfter(double us)
    {
        clock.advance(us);
        page->Timer1_Timer();
    }

    RecordingWindow mdi;
    MDIFrmOps idleMdi;
    std::unique_ptr<FrmRetta> page;
};

} // namespace

TEST_F(LinePage, LoadsTheDefaultLineUnselected)
{
    EXPECT_EQ(model().alpha, 128);
    EXPECT_EQ(model().points[8].position, 156);
    EXPECT_EQ(page->GetSelPunto(), -1);
    EXPECT_EQ(page->pointTable->item(0, 1)->text(), QStringLiteral("2.43")); // 19 x 0.128 ms
    EXPECT_EQ(page->pointTable->item(0, 2)->text(), QStringLiteral("+0.00"));
    EXPECT_EQ(page->TxtALfaPos->text(), QStringLiteral("1.000"));
    // The buttons are brought in line with the selection by the page's tick, so it has to run
    // before they are checked.
    page->Timer1_Timer();
    EXPECT_FALSE(page->CmdUp->isEnabled()); // no breakpoint selected
}

// Each header stands over its own column of the point table, at the design
// size and larger: the position over column 1, the correction over column 2.
TEST_F(LinePage, EachHeaderStandsOverItsColumnOfThePointTable)
{
    // Both sizes are worked out before the first resize, so the second is twice the starting size.
    for (const QSize size : {page->size(), page->size() * 2}) {
        page->resize(size);
        QApplication::processEvents();
        QTableWidget* t = page->pointTable;
        const auto columnSpan = [&](int c) {
            // Header and column are both converted to page coordinates, since they have different
            // parents and their own x values could not be compared.
            const int left = t->viewport()->mapTo(page.get(), QPoint(t->columnViewportPosition(c), 0)).x();
            return std::pair {left, left + t->columnWidth(c)};
        };
        for (const auto& [header, column] : {std::pair {page->LblPlace, 1}, std::pair {page->LblMul, 2}}) {
            const int centre = header->mapTo(page.get(), header->rect().center()).x();
            const auto [left, right] = columnSpan(column);
            EXPECT_GE(centre, left) << column << " at " << size.width();
            EXPECT_LT(centre, right) << column << " at " << size.width();
        }
        // The right edge of column 2 may pass that of the viewport by one pixel at most, so the
        // columns fit without scrolling sideways.
        EXPECT_LE(columnSpan(2).second, t->viewport()->mapTo(page.get(), QPoint(t->viewport()->width(), 0)).x() + 1);
    }
}

TEST_F(LinePage, SelectionReadsAsTheLowestOrangeLabel)
{
    // Row 0 of the table is point 1, so a click in row 2 selects point 3. Point 0 has no row.
    page->pointTable->cellClicked(2, 1);
    EXPECT_EQ(page->GetSelPunto(), 3);
    page->Timer1_Timer();
    EXPECT_TRUE(page->CmdLeft->isEnabled());
    press(*page->CmdAlfaUp);
    EXPECT_EQ(page->GetSelPunto(), 0); // all points while alpha is held
    release(*page->CmdAlfaUp);
    // The earlier selection of point 3 does not come back after the hold.
    EXPECT_EQ(page->GetSelPunto(), -1);
}

TEST_F(LinePage, RepeatsFollowTheDelayScheduleWhileHeld)
{
    page->selectPoint(2);
    const qint32 start = model().points[2].correction;
    press(*page->CmdUp);
    EXPECT_EQ(model().points[2].correction, start + 1); // the first step at once
    EXPECT_TRUE(page->LinePointButtonHeld());
    QList<int> intervals {page->repeatIntervalMs()};
    // The checked intervals fit a division by 1.2 at each repeat: 200, 166.7 and 138.9, down to
    // 10.8 at the sixteenth, rounded to 11. A further two divisions would give 7.5, but the last
    // value is still 11, so the shrinking has stopped. With the step made on the press, the 18
    // repeats give 19 steps.
    for (int k = 0; k < 18; ++k) {
        page->repeatTimeout();
        intervals << page->repeatIntervalMs();
    }
    EXPECT_EQ(intervals[0], 200);
    EXPECT_EQ(intervals[1], 167);
    EXPECT_EQ(intervals[2], 139);
    EXPECT_EQ(intervals[16], 11);
    EXPECT_EQ(intervals[18], 11);
    EXPECT_EQ(model().points[2].correction, start + 19);
    release(*page->CmdUp);
    EXPECT_FALSE(page->LinePointButtonHeld());
}

TEST_F(LinePage, ALimitedCorrectionStaysAndTheReleaseStillWrites)
{
    page->selectPoint(1);
    // At 250 the value is already at its upper limit, so neither the press nor the repeat may
    // raise it.
    model().points[1].correction = 250;
    model().points[1].position = 5; // far below the plot top
    press(*page->CmdUp);
    page->repeatTimeout();
    EXPECT_EQ(model().points[1].correction, 250);
    release(*page->CmdUp);
    // The write is not yet due 0.2 seconds after the release, but it is at 0.4 seconds.
    tickAfter(200000);
    EXPECT_EQ(state.link.PendingRequest, 0);
    tickAfter(200000);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
    EXPECT_FALSE(page->FRM_RetCtrl->isEnabled());
    // The controls stay locked from the posting of the write until this refresh, which the test
    // calls itself as no session runs.
    page->Ridisponi_TabMod(); // the engine's refresh after the write
    EXPECT_TRUE(page->FRM_RetCtrl->isEnabled());
}

TEST_F(LinePage, TwoReleasesCloseTogetherGiveOneWrite)
{
    press(*page->CmdOffsetUp);
    release(*page->CmdOffsetUp);
    // The second release comes 0.1 seconds after the first and starts the wait again. The tick at
    // 0.3 seconds from the first release therefore posts nothing, and the one at 0.5 does. Both
    // presses are in the offset by then.
    clock.advance(100000);
    press(*page->CmdOffsetUp);
    release(*page->CmdOffsetUp);
    tickAfter(200000);
    EXPECT_EQ(state.link.PendingRequest, 0);
    tickAfter(200000);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
    EXPECT_EQ(model().offset, 64);
}

TEST_F(LinePage, AWriteDueWhileTheMailboxIsBusyGoesOutOnceItIsFree)
{
    press(*page->CmdAlfaDown);
    release(*page->CmdAlfaDown);
    // Any number other than 0 means the mailbox is taken. The page must leave it alone and keep
    // its own write due, so that the first tick after the field is back at 0 posts it.
    state.link.PendingRequest = 11;
    tickAfter(400000);
    EXPECT_EQ(state.link.PendingRequest, 11);
    state.link.PendingRequest = 0;
    tickAfter(200000);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
}

TEST_F(LinePage, AHoldEndsAsAReleaseWhenTheButtonLosesThePress)
{
    page->selectPoint(4);
    press(*page->CmdDown);
    // No release event is sent. The next repeat has to find that the button is no longer pressed,
    // make no step, and end the hold with the write scheduled as usual.
    page->CmdDown->setEnabled(false);
    const qint32 now = model().points[4].correction;
    page->repeatTimeout();
    EXPECT_EQ(model().points[4].correction, now);
    EXPECT_FALSE(page->LinePointButtonHeld());
    EXPECT_GT(page->LineWriteDeadline(), 0.0);
}

TEST(LinePageHold, AHoldEndsAsAReleaseWhenTheWindowIsDeactivatedOrThePointerLeaves)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fillBlocks(state);
    QWidget window;
    // The window owns the page as its Qt parent. It is declared after the state and so destroyed
    // before it, taking the page along.
    auto* page = new FrmRetta(state, &window);
    window.show();
    press(*page->CmdOffsetUp);
    ASSERT_TRUE(page->LinePointButtonHeld());
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event goes to the window and not to the page, so the page has to follow what happens to
    // the window it sits in.
    QApplication::sendEvent(&window, &deactivate);
    EXPECT_FALSE(page->LinePointButtonHeld());
    EXPECT_FALSE(page->repeatRunning());
    EXPECT_GT(page->LineWriteDeadline(), 0.0);

    press(*page->CmdOffsetUp);
    ASSERT_TRUE(page->LinePointButtonHeld());
    // A point outside the button, with the left mouse button still down: leaving the button ends
    // the hold without a release.
    const QPointF away(-50, -50);
    QMouseEvent move(QEvent::MouseMove, away, page->CmdOffsetUp->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(page->CmdOffsetUp, &move);
    EXPECT_FALSE(page->LinePointButtonHeld());
    // Two holds of one step each; a repeat that ran on after either of them would have raised this
    // further.
    EXPECT_EQ(state.map.CorrectionLineModel.offset, 64);
}

TEST_F(LinePage, TheSwitchToTheMapWithTheKeyOnOnlyTellsSo)
{
    // This live value at 1 is the key being on.
    b(EcuBlockIndex::LiveData, 37) = 1;
    // The copy keeps the old bytes even if the page writes to the map, so the comparison below can
    // notice a change.
    const QByteArray map = state.map.FuelMap;
    page->CmdSwitch2Mappa_Click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
    EXPECT_EQ(state.map.FuelMap, map);
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(LinePage, ResetAndSwitchDoNothingWhileARequestIsPending)
{
    // With a request pending, both buttons return before asking anything, so the prompt list stays
    // empty as well.
    state.link.PendingRequest = 24;
    page->CmdReset_Click();
    page->CmdSwitch2Mappa_Click();
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state.link.PendingRequest, 24);
}

TEST_F(LinePage, TheAnimatedRedrawWaitsFortyMillisecondsPerLabelAndSegment)
{
    const double before = clock.microseconds();
    page->PlottaMatricePuntiMod(true);
    // Nine labels and eight segments make 17 waits of 40 ms, or 680000 microseconds. The upper
    // bound allows 2 ms more for each wait, 714000 in all.
    EXPECT_GE(clock.microseconds() - before, 680000.0);
    EXPECT_LT(clock.microseconds() - before, 680000.0 + 17 * 2000.0);
    EXPECT_TRUE(page->FrmMod->labelVisible(8));
    EXPECT_TRUE(page->FrmMod->segmentVisible(7));
}

class RecordingCompensa final : public FrmCompensaOps {
public:
    void SetVisualizza(qint32 view) override { this->view = view; }
    void SetParito(qint32 page) override { parito = page; }
    // Both start at -1, which none of the expected values is, so a call that was not made shows
    // up.
    qint32 view = -1;
    qint32 parito = -1;
};

TEST_F(LinePage, CompensationButtonsOpenTheirViewAndComeBackHere)
{
    RecordingCompensa compensa;
    // The recorder is local to this test while the state belongs to the fixture, so the former
    // pointer is put back at the end.
    FrmCompensaOps* const previous = state.forms.FrmCompensa;
    state.forms.FrmCompensa = &compensa;
    const std::pair<LvButton*, qint32> cases[] {{page->CmdTableComp, 0}, {page->CmdAccelera, 2}, {page->CmdExtraInj, 3}};
    for (auto [button, view] : cases) {
        button->click();
        EXPECT_EQ(compensa.view, view);
        // 2 is the number of the line page itself, the page to come back to; 8 is the one opened
        // by each of the three buttons.
        EXPECT_EQ(compensa.parito, 2);
    }
    EXPECT_EQ(mdi.pages, (QList<int> {8, 8, 8}));
    state.forms.FrmCompensa = previous;
}

TEST_F(LinePage, AClickOnTheAlphaBoxSelectsAllPointsAndTheArrowsDoNothing)
{
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), page->TxtALfaPos->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page->TxtALfaPos, &click);
    EXPECT_EQ(page->GetSelPunto(), 0);
    page->Timer1_Timer();
    EXPECT_TRUE(page->CmdUp->isEnabled());
    // A copy of the whole model, so that a change to any point, to alpha or to the offset would be
    // noticed.
    const CorrectionLineModelData before = model();
    press(*page->CmdUp);
    release(*page->CmdUp);
    EXPECT_EQ(model(), before);
    EXPECT_GT(page->LineWriteDeadline(), 0.0); // the release still schedules the write
}

TEST_F(LinePage, AResizeScalesTheFramesAndLaysThePlotOutAgain)
{
    // The design size is in twips, 15 to a pixel, so this is twice the design size in pixels. The
    // plot frame then becomes 8055 / 15 * 2 = 1074 pixels wide, give or take 2 for rounding.
    page->resize(FrmRetta::DesignWidth / 15 * 2, FrmRetta::DesignHeight / 15 * 2);
    QApplication::processEvents();
    EXPECT_NEAR(page->FrmMod->width(), 8055 / 15 * 2, 2);
    EXPECT_EQ(page->FrmMod->plotGeometry().width, page->FrmMod->width() * 15);
    EXPECT_GT(page->FRM_RetCtrl->x(), page->FrmMod->x() + page->FrmMod->width());
}

TEST_F(LinePage, KeysToggleTheDotsAndLeaveForTheStartMenu)
{
    keyStroke(*page, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(page->FrmMod->dotsVisible());
    // Both halves of the Escape key are sent, as from a real keyboard, and together they must
    // change the page just once.
    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &esc);
    EXPECT_EQ(mdi.pages, QList<int> {16});
}

TEST_F(LinePage, TheResetReadsTheLinePresetAndWritesIt)
{
    QTemporaryDir dir;
    writeLinePreset(state, dir);
    page->CmdReset_Click();
    // The line starts at alpha 128, so 150 can only have come from the preset file.
    EXPECT_EQ(model().alpha, 150);
    EXPECT_EQ(model().points[3].correction, 150);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
}

// Says yes after a request has been posted meanwhile, as the session tick
// may do inside the question's event loop.
class PostingPrompts final : public UserPrompts {
public:
    Answer showMessage(const QString&, const QString&, Icon, Buttons) override
    {
        // The link belongs to a state that is itself built with these prompts, so it can only be
        // set afterwards and is null until then.
        if (link)
            link->PendingRequest = 11;
        return Answer::Yes;
    }
    LinkData* link = nullptr;
};

TEST(LinePageReset, ARequestPostedDuringTheQuestionStopsTheReset)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    PostingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    prompts.link = &state.link;
    fillBlocks(state);
    FrmRetta page(state);
    QTemporaryDir dir;
    writeLinePreset(state, dir);
    page.CmdReset_Click();
    EXPECT_EQ(state.map.CorrectionLineModel.alpha, 128); // the map was not read
    // The request posted meanwhile is still there: the reset looks at the mailbox again after the
    // answer and does not overwrite it.
    EXPECT_EQ(state.link.PendingRequest, 11);
}

// The reset's animated redraw lets the program's timers run; one of them
// connects another ECU and the page is drawn from it.
TEST_F(LinePage, TheResetsWriteIsMadeFromTheEcuWhoseLineItReset)
{
    QTemporaryDir dir;
    writeLinePreset(state, dir);
    state.link.Connected.generation = 1;
    page->showConnection();
    // Copied while generation 1 is connected, to be compared with the sender recorded in the
    // request.
    const ConnectedEcu before = state.link.Connected;
    clock.takeTimers();
    ProgramTimer otherEcu(clock);
    otherEcu.setSingleShot(true);
    QObject::connect(&otherEcu, &ProgramTimer::timeout, [&] {
        state.link.Connected.generation = 2;
        page->showConnection();
    });
    // 100 ms falls well inside the redraw, whose waits add up to 680 ms, so the other ECU appears
    // after the reset has begun and before its write is posted.
    otherEcu.start(100);
    page->CmdReset_Click();
    ASSERT_EQ(state.link.Connected.generation, 2u);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
    // The write carries the ECU the reset began with, although another is connected by now.
    EXPECT_EQ(state.link.PendingRequestFrom, before);
}

// Says yes after another ECU was connected meanwhile and the page drawn from it.
class ConnectingPrompts final : public UserPrompts {
public:
    Answer showMessage(const QString&, const QString&, Icon, Buttons buttons) override
    {
        // Only the yes/no question changes the connection; a message with other buttons is counted
        // as a notice.
        if (buttons != Buttons::YesNo) {
            ++told;
            return Answer::Ok;
        }
        ++link->Connected.generation;
        page->showConnection();
        return Answer::Yes;
    }
    LinkData* link = nullptr;
    FrmRetta* page = nullptr;
    int told = 0;
};

TEST(LinePageReset, AConnectionMadeDuringTheQuestionTakesNoReset)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    ConnectingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fillBlocks(state);
    FrmRetta page(state);
    prompts.link = &state.link;
    prompts.page = &page;
    QTemporaryDir dir;
    writeLinePreset(state, dir);
    page.CmdReset_Click();
    EXPECT_EQ(state.map.CorrectionLineModel.alpha, 128); // the map was not read
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(prompts.told, 1); // the installer is told why nothing was reset
}

TEST_F(LinePage, RendersOnlineWithTheLiveMarkerAndItsTrail)
{
    ClsLingue& dictionary = state.language.LanguageDictionary;
    dictionary.setPathDizionario(sourcePath("/install/lng/dmx.diz"));
    dictionary.setPathAttualeLingua(sourcePath("/install/lng/dmx.con"));
    dictionary.LoadDizionario();
    page->CaricaLingua();
    page->resize(FrmRetta::DesignWidth / 15, FrmRetta::DesignHeight / 15);
    b(EcuBlockIndex::ExtendedSettings, 0) = 1200;  // dead time
    b(EcuBlockIndex::GasParameters, 36) = 2500;    // minimum opening
    b(EcuBlockIndex::LiveData, 37) = 1;
    b(EcuBlockIndex::Settings, 1) = 3;
    model().points[3].correction = 150;
    model().points[6].correction = 110;
    // Rebuilt after the two points were changed and before the redraw, so that table and points
    // agree.
    BuildCorrectionLineTable(state);
    page->Ridisponi_TabMod();
    page->selectPoint(3);
    // Sixteen samples: petrol runs from 3000 to 9000 and gas from 4200 to 10950 microseconds. The
    // last is the marker and the other 15 are its trail.
    for (int k = 0; k < 16; ++k) {
        b(EcuBlockIndex::LiveData, 15) = 3000 + 400 * k;
        b(EcuBlockIndex::LiveData, 7) = 4200 + 450 * k;
        page->VisualizzaPuntoInjTimeMod();
    }
    QImage image(page->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it needs a background before the page is drawn on
    // it.
    image.fill(Qt::white);
    page->render(&image);
    EXPECT_TRUE(savePicture(image, "map", "FrmRetta_online"));
    EXPECT_EQ(page->FrmMod->markerColour(), 0xC00000u);
    EXPECT_EQ(page->LblAlfa->text(), QStringLiteral("Alpha"));

    // Each sample drawn at its petrol and gas times: the last one as the
    // marker, the earlier ones as the trail fading from yellow.
    const LinePlotGeometry& plot = page->FrmMod->plotGeometry();
    // The plot takes milliseconds and answers in twips. Dividing by 15 gives a pixel in the plot,
    // which is then moved to page coordinates to find it in the picture.
    const auto shownAt = [&](int sample) {
        const TwipsPoint t = plot.place((3000 + 400 * sample) / 1000.0, (4200 + 450 * sample) / 1000.0);
        const QPoint inPlot(qRound(t.x / 15.0), qRound(t.y / 15.0));
        return QColor(image.pixel(page->FrmMod->mapTo(page.get(), inPlot)));
    };
    EXPECT_EQ(shownAt(15), fromWindowsColor(0xC00000));
    // The newest, a middle and the oldest trail marker. The low byte of the colour grows by 15
    // with each step of age, giving 15, 120 and 225.
    for (const int age : {1, 8, 15})
        EXPECT_EQ(shownAt(15 - age), fromWindowsColor(0xFFFF00 + 15 * age)) << "trail marker " << age;
}

// The whole main window: the map pages follow the descriptor.
class LinePageInMainWindow : public ::testing::Test, protected TestProgram {
protected:
    LinePageInMainWindow()
    {
        fillBlocks(state);
        window = CreateMainWindow(state);
        // Set before Load, so that no timer ticks while a test is looking at the pages.
        window->setTicksRunOnTimers(false);
        window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
        window->Load();
    }
    std::unique_ptr<MDIFrm> window;
};

TEST_F(LinePageInMainWindow, TheLineDescriptorOpensTheLinePageWithItsGate)
{
    auto* line = qobject_cast<FrmRetta*>(window->form(ShellForm::FrmRetta));
    ASSERT_NE(line, nullptr);
    // The two values share bit 0x04 and differ in 0x08, so the line page has to open whether or
    // not 0x08 is set.
    for (quint8 flags : {quint8(0x04), quint8(0x0C)}) {
        // Back to the start menu in each round, so the second round cannot pass on the page left
        // open by the first.
        window->SelezioneScheda(16);
        state.map.MapDescriptor[MapDescriptorFlagsByte] = char(flags);
        state.forms.ParamTopBar->BUT_Menu_Click(2);
        EXPECT_EQ(state.shell.CurrentPage, 2) << int(flags);
        EXPECT_TRUE(line->isVisible()) << int(flags);
    }
    // Asks whether the button would show if the line page did, so the answer does not depend on
    // the window being on screen.
    EXPECT_FALSE(line->CmdSwitch2Mappa->isVisibleTo(line));
    state.shell.AccessLevel = AccessLevelFull;
    // The page is entered again after the access level has changed, and only then is the button
    // expected to show.
    window->SelezioneScheda(2);
    EXPECT_TRUE(line->CmdSwitch2Mappa->isVisibleTo(line));
    window->SelezioneScheda(12);
    EXPECT_FALSE(line->isVisible());
}
