/*
 * Drives the compensation page on a program state with no ECU behind it. The fixture prepares
 * blank blocks, a recording window, full access and three configuration lists, then builds and
 * shows the page. Tests write block values or send keys, clicks and drags, and then read the
 * widgets and what the page left in the state. Edits go through a one-place mailbox: a
 * PendingRequest of 0 means free, and a posted edit leaves its request number there with its data
 * in the requests. Since nothing empties the mailbox here, the tests set it back to 0 themselves
 * before the next edit.
 */
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"
#include "support/scroll_bar_drag.h"
#include "forms/frm_selezalim_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>

namespace {

using T = CompTable;

// The chooser leaves its choice where the real one does.
struct Chooser final : FrmSelezAlimOps {
    // Keeps a reference, not a copy, so that what ShowModal writes lands straight in the program
    // state's path. That string has to outlive the chooser.
    explicit Chooser(QString& path) : path(path) {}
    void ShowModal() override
    {
        // Counted on every showing, so a test can tell that the chooser was opened even when
        // nothing came of it.
        ++shown;
        // With `chosen` left empty this writes an empty path, which is how a cancelled choice
        // looks to the page.
        path = chosen;
    }
    QString& path;
    QString chosen;
    int shown = 0;
};

class CompensationPage : public ::testing::Test, protected TestProgram {
protected:
    // The blocks, the window and the configuration lines are set before the page is built, because
    // the tests pick from its threshold lists without filling them first.
    CompensationPage()
    {
        state.link.EcuBlocks = blankBlocks(90);
        state.forms.MDIFrm = &window;
        state.shell.AccessLevel = AccessLevelFull;
        // A bracketed key line is followed by the line with its values, which bars separate: the
        // speed list gets 1000, 1500 and 2000.
        state.startup.config.ConfigLines = {"[Rpm Compensazione]", "1000|1500|2000", "[Vacuum Compensazione]",
                                            "200|300|400", "[MAP Soglia Filtro Bad Bit]", "5|10|15"};
        page = std::make_unique<FrmCompensa>(state);
        page->show();
    }
    // The page goes first, while the window and the state it was built on still exist.
    ~CompensationPage() override { page.reset(); }

    // Returns a reference into the state's own blocks, so an assignment in a test is what the page
    // reads at its next refresh.
    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    // The acceleration table's block laid out as the ECU's, signed words, so
    // that its staged frame carries the values.
    void layOutAccelerationBlock()
    {
        EcuBlock& block = state.link.EcuBlocks[EcuBlockIndex::LeanOutCompensation];
        // The field lists must reach CompVectorSize before the loop below writes to them by index.
        resizeBlockFields(block, CompVectorSize);
        for (int i = 0; i < CompVectorSize; ++i) {
            block.FieldTypes[i] = "SW";
            // Two bytes a value, the first at byte 6: value 29 lies at 6 + 58 = 64 in the block.
            // In the staged frame the values begin at byte 4, so there the same value lies at 62.
            block.FieldPositions[i] = 6 + 2 * i;
            block.FieldScales[i] = 1;
        }
    }
    void showAccelerationView()
    {
        // The layout comes before the view is drawn and edited. The visible slider panel is
        // asserted because the drags need scroll bars that are on the screen.
        layOutAccelerationBlock();
        page->SetVisualizza(2);
        page->RidisegnaCompensazioni();
        ASSERT_TRUE(page->PctSlider->isVisible());
    }
    // Value `index` of the acceleration frame staged for the ECU.
    qint32 stagedAcceleration(int index) const
    {
        // The staged frames are indexed by the table's selector, the same number that an edit
        // leaves in CompensationSelector.
        const QByteArray& frame = state.requests.CompensationFrames[compTableInfo(T::Acceleration).selector];
        const int at = 4 + 2 * index;
        // A frame too short for the value gives a number outside the 16-bit range, which cannot be
        // mistaken for a staged value.
        if (frame.size() < at + 2)
            return std::numeric_limits<qint32>::min();
        // The low byte comes first. The quint8 casts keep a byte from 0x80 up from spreading its
        // sign into the high byte, and the qint16 cast then restores the sign of the whole: F9 FF
        // becomes 0xFFF9, that is -7.
        return qint16(quint8(frame[at]) | quint8(frame[at + 1]) << 8);
    }
    void adaptivityDrops()
    {
        state.startup.config.AdaptivityWarningEnabled = true;
        b(2, 2) = 0x20;
        state.requests.AdaptivityPostWaiting = 1; // a clearing waits: every edit is dropped
    }
    // Delivers the event to the table at once, past the event queue and the focus, so these tests
    // need no active window. `repeat` marks the event as the keyboard's auto-repeat.
    void key(QEvent::Type type, T table, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent e(type, qtKey, mods, QString(), repeat);
        QApplication::sendEvent(page->table(table), &e);
    }
    void select(T t, int row, int col)
    {
        // The cell is made current first and then reported to the page, which steps the marked
        // cell when a key comes.
        page->table(t)->setCurrentCell(row, col);
        page->MarkEditCell(t);
    }

    // Declared before the page, so it is destroyed after it. It records the page changes and the
    // enabling that the page asks for.
    RecordingWindow window;
    std::unique_ptr<FrmCompensa> page;
};

// Covers how stored numbers become shown ones, and that setting the widgets from the blocks does
// not count as an edit.
TEST_F(CompensationPage, RefreshShowsBlocksAndTheSettingsWithoutPosting)
{
    b(8, 0) = -20;
    b(8, 30) = 1;
    b(9, 0) = 1234;
    b(13, 31) = 5;
    // Below the scroll bar's range: it shows -30. In the same way the 0 and the 40 given to the
    // two bad-bit sliders come out as their ends, 1 and 25.
    b(13, 29) = -40;
    b(3, 48) = 0;
    b(3, 53) = 40;
    // Not in the list 5, 10, 15: the combo shows 10, the next entry above, although 5 is nearer.
    b(3, 52) = 7;
    b(3, 50) = 0x10;
    // The stored forms of 1500 and 300, a little below the listed numbers. The combos must still
    // find their entries, the second one shown as 0.3.
    b(15, 86) = 1488;
    b(15, 87) = 296;
    page->AggiornaTabelledaVettori();
    // Column 0 holds the headings, so value 0 of the block is shown in column 1.
    EXPECT_EQ(page->grid(T::GasTemperature).TextMatrix(0, 1), "-20");
    EXPECT_EQ(page->grid(T::Pressure).TextMatrix(0, 1), "1.23");
    EXPECT_TRUE(page->enableBox(T::GasTemperature)->value());
    EXPECT_FALSE(page->enableBox(T::Pressure)->value());
    EXPECT_EQ(page->CmbSmagAcc->currentText(), "5");
    EXPECT_EQ(page->HSC_Permanenza->value(), 5);
    EXPECT_EQ(page->HSC_Correzione->value(), -30);
    EXPECT_EQ(page->SldBadBit->value(), 1);
    EXPECT_EQ(page->SldBadBit2->value(), 25);
    EXPECT_EQ(page->cmbBadBitSogliaMAP->currentText(), "10");
    EXPECT_EQ(page->CmbRpmSoh->currentText(), "1500");
    EXPECT_EQ(page->cmbVacSoh->currentText(), "0.3");
    EXPECT_FALSE(page->CmbRpmSoh->isHidden());
    // The refresh has just moved combos, sliders and scroll bars; had their change handlers taken
    // that for a user's edit, a request would be waiting here.
    EXPECT_EQ(state.link.PendingRequest, 0);
    b(13, 31) = 40; // no item: the combo shows nothing, the scroll bar keeps its value
    page->AggiornaTabelledaVettori();
    EXPECT_EQ(page->CmbSmagAcc->currentIndex(), -1);
    EXPECT_EQ(page->HSC_Permanenza->value(), 5);
}

TEST_F(CompensationPage, PlusOnAnAxisCellStepsAtOnceAndCommitsOnceAfterRelease)
{
    // An axis of 10, 20, 40 leaves the middle point room to step on both sides.
    for (int c = 1; c <= 3; ++c)
        page->grid(T::GasTemperature).setTextMatrix(0, c, QString::number(c == 1 ? 10 : c == 2 ? 20 : 40));
    select(T::GasTemperature, 0, 2);
    key(QEvent::KeyPress, T::GasTemperature, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(page->grid(T::GasTemperature).TextMatrix(0, 2), "21");
    EXPECT_EQ(state.link.PendingRequest, 0);
    key(QEvent::KeyPress, T::GasTemperature, Qt::Key_Plus, Qt::KeypadModifier, true); // repeat: no second step
    key(QEvent::KeyRelease, T::GasTemperature, Qt::Key_Plus, Qt::KeypadModifier, true);
    EXPECT_TRUE(page->keyHold().held());
    key(QEvent::KeyRelease, T::GasTemperature, Qt::Key_Plus, Qt::KeypadModifier);
    // The slices of the hold are run by hand instead of waiting for time to pass. The first one
    // after the true release makes the commit: request 15 for selector 1.
    page->keyHold().slice();
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(state.requests.CompensationSelector, 1);
    EXPECT_EQ(page->grid(T::GasTemperature).TextMatrix(0, 2), "21");
}

TEST_F(CompensationPage, HeldShiftPlusOnAPressurePercentRepeatsAndStaysAtTheTop)
{
    page->grid(T::Pressure).setTextMatrix(1, 1, "95");
    select(T::Pressure, 1, 1);
    key(QEvent::KeyPress, T::Pressure, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(page->grid(T::Pressure).TextMatrix(1, 1), "100");
    // With the key still down, 40 more slices must not carry the percent past 100.
    for (int i = 0; i < 40; ++i)
        page->keyHold().slice();
    EXPECT_EQ(page->grid(T::Pressure).TextMatrix(1, 1), "100");
    // Focus moving away ends the hold with its commit.
    page->keyHold().interrupt();
    // No release was sent: the interruption ends the hold and this slice posts it, for selector 3.
    page->keyHold().slice();
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(state.requests.CompensationSelector, 3);
}

TEST_F(CompensationPage, HeldMinusOnTheFirstAccelerationPointStopsAtZero)
{
    QStringList seen;
    FlexGrid& g = page->grid(T::Acceleration);
    g.setTextMatrix(0, 1, "0.3");
    // The next point is set to 1, so the first one keeps its place below it while it falls.
    g.setTextMatrix(0, 2, "1");
    select(T::Acceleration, 0, 1);
    key(QEvent::KeyPress, T::Acceleration, Qt::Key_Minus);
    seen << g.TextMatrix(0, 1);
    for (int step = 0; step < 3; ++step) {
        // Sixteen slices are enough for one further step of 0.1 and too few for two, so each round
        // adds one entry to the list; the last round finds the cell already at 0.
        for (int i = 0; i < 16; ++i)
            page->keyHold().slice();
        seen << g.TextMatrix(0, 1);
    }
    EXPECT_EQ(seen, (QStringList {"0.2", "0.1", "0", "0"}));
}

TEST_F(CompensationPage, EditsAreDroppedWhileAdaptivityForbidsThem)
{
    // Set before the first key, since the refusal is decided when the press arrives: the cell
    // keeps its 20 and no hold begins.
    adaptivityDrops();
    page->grid(T::GasTemperature).setTextMatrix(0, 1, "20");
    select(T::GasTemperature, 0, 1);
    key(QEvent::KeyPress, T::GasTemperature, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(page->grid(T::GasTemperature).TextMatrix(0, 1), "20");
    EXPECT_FALSE(page->keyHold().held());

    LvButton* box = page->enableBox(T::Pressure);
    // The click flips the box before the page can refuse, so the page has to set it back.
    box->click();
    EXPECT_FALSE(box->value()); // the box returns
    page->CmbSmagAcc->setCurrentIndex(4);
    // A refused pick falls back to what the block holds, not to the item shown before.
    page->CmbSmagAcc_Click();
    EXPECT_EQ(page->CmbSmagAcc->currentIndex(), -1); // no item equals the stored 0
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(CompensationPage, SlidersMarkOnReleaseAndTheTickPostsOneAtATime)
{
    // Moving the slider changes the label, in tenths, and posts nothing; the release is what marks
    // the value for writing.
    page->SldBadBit->setValue(12);
    EXPECT_EQ(page->LblBadBit_Val->text(), "1.2");
    page->sliderReleased(page->SldBadBit);
    page->sliderReleased(page->SldBadBit2); // released unchanged: written again all the same
    page->RichiediAggiornamentoBlocco3();
    EXPECT_EQ(state.link.PendingRequest, 7);
    // A patch names the new value and then its place in the block: 12 goes to value 48.
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{12, 48, 0}}));
    page->RichiediAggiornamentoBlocco3(); // waits for the mailbox
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{12, 48, 0}}));
    // Plays the part of the link taking the request. The second slider, still marked, now gets its
    // turn.
    state.link.PendingRequest = 0;
    page->RichiediAggiornamentoBlocco3();
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{page->SldBadBit2->value(), 53, 0}}));
}

TEST_F(CompensationPage, ThresholdCombosWriteTheirEncodingsOnlyWhileTheMailboxIsFree)
{
    page->CmbRpmSoh->setCurrentIndex(1);
    page->CmbRpmSoh_Click();
    EXPECT_EQ(state.link.PendingRequest, 54);
    // The entry 1500 is written as 1488, the number that the refresh turns back into 1500.
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{1488, 86, 0}}));
    page->cmbVacSoh->setCurrentIndex(1);
    page->cmbVacSoh_Click(); // pending: nothing staged, the combo keeps its item
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{1488, 86, 0}}));
    EXPECT_EQ(page->cmbVacSoh->currentText(), "0.3");
    state.link.PendingRequest = 0;
    page->cmbVacSoh_Click();
    // Likewise 300 is written as 296. The retried click now goes through because the mailbox was
    // freed.
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{296, 87, 0}}));
    state.link.PendingRequest = 0;
    page->cmbBadBitSogliaMAP->setCurrentIndex(2);
    page->cmbBadBitSogliaMAP_Click();
    EXPECT_EQ(state.link.PendingRequest, 7);
    // This threshold is written as listed, 15, and travels with request 7 instead of 54.
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{15, 52, 0}}));
}

// A thumb drag is one change: the frame staged for the ECU carries the
// position at the release, not one passed on the way.
TEST_F(CompensationPage, CorrectionScrollBarWritesTheLastPointAndInterpolates)
{
    showAccelerationView();
    FlexGrid& g = page->grid(T::Acceleration);
    // Sets the first point for the interpolation. With the last of the 15 points at 18 there are
    // 14 gaps for a rise of 28, so each column adds 2 and column 2 gets -8.
    g.setTextMatrix(1, 1, "-10");
    const ThumbDrag drag = dragThumb(*page->HSC_Correzione, 18);
    // Makes sure the thumb really passed through other positions; without them the test could not
    // tell the release from a value on the way.
    ASSERT_GT(drag.positionsPassed, 2);
    ASSERT_EQ(drag.released, 18);
    EXPECT_EQ(g.TextMatrix(1, 15), "18");
    EXPECT_EQ(g.TextMatrix(1, 2), "-8");
    EXPECT_EQ(page->TXT_Correzione->text(), "+ 18 %");
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(state.requests.CompensationSelector, 4);
    // The 15 axis points take values 0 to 14 and the percents 15 to 29, so 29 is the last point.
    EXPECT_EQ(stagedAcceleration(29), 18);

    // A click on an arrow is one change too.
    QScrollBar& bar = *page->HSC_Correzione;
    // From 18 one arrow goes down to 17 and the other back up to 18. The mailbox is freed before
    // each click so that the change can be staged.
    for (const auto& [arrow, shown] : {std::pair {QStyle::SC_ScrollBarSubLine, "+ 17 %"}, {QStyle::SC_ScrollBarAddLine, "+ 18 %"}}) {
        state.link.PendingRequest = 0;
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, scrollBarPart(bar, arrow).center());
        EXPECT_EQ(page->TXT_Correzione->text(), shown);
        EXPECT_EQ(stagedAcceleration(29), bar.value());
    }
    // Zero is written with a plus sign, and a negative number has no space after its sign.
    for (const auto& [target, shown] : {std::pair {-7, "-7 %"}, {0, "+ 0 %"}}) {
        state.link.PendingRequest = 0;
        ASSERT_EQ(dragThumb(bar, target).released, target);
        EXPECT_EQ(page->TXT_Correzione->text(), shown);
    }

    state.link.PendingRequest = 0;
    // This bar and the combo show the same number, value 31 of the acceleration block, so moving
    // the bar must move the combo and stage that table's frame.
    ASSERT_EQ(dragThumb(*page->HSC_Permanenza, 9).released, 9);
    EXPECT_EQ(page->CmbSmagAcc->currentText(), "9");
    EXPECT_EQ(page->TXT_Permanenza->text(), "9");
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(stagedAcceleration(31), 9);
}

TEST_F(CompensationPage, RestoreAllClearsTheTitleOnlyWhenTheLoadIsTaken)
{
    Chooser chooser(state.session.ConfigFileToLoad);
    // The chooser lives on this test's stack while the state outlives the test body, so the old
    // pointer is put back at the end.
    FrmSelezAlimOps* const previous = state.forms.FrmSelezAlim;
    state.forms.FrmSelezAlim = &chooser;
    state.session.CaptionSuffix = " - a.cmx";
    page->CmdRipristinaTutto_Click(); // cancelled
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.session.CaptionSuffix, " - a.cmx");
    chooser.chosen = "/lng/preset.xmx";
    // Another request is already waiting: the chooser still opens, but neither that request nor
    // the title may change.
    state.link.PendingRequest = 7;
    page->CmdRipristinaTutto_Click(); // refused
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.session.CaptionSuffix, " - a.cmx");
    state.link.PendingRequest = 0;
    page->CmdRipristinaTutto_Click();
    EXPECT_EQ(state.link.PendingRequest, 53);
    EXPECT_EQ(state.session.ConfigFileToLoad, "/lng/preset.xmx");
    EXPECT_TRUE(state.session.CaptionSuffix.isEmpty());
    EXPECT_EQ(chooser.shown, 3);
    state.forms.FrmSelezAlim = previous;
}

// A program state without the chooser window keeps its do-nothing chooser:
// a path left from an earlier load must not be loaded by a restore.
TEST_F(CompensationPage, WithoutAChooserNothingIsLoaded)
{
    ASSERT_TRUE(page->CmdRipristinaTutto->isVisible());
    state.session.ConfigFileToLoad = "/lng/stale.xmx";
    state.session.CaptionSuffix = " - a.cmx";
    // A real click rather than a call of the handler, hence the check above that the button is
    // visible.
    QTest::mouseClick(page->CmdRipristinaTutto, Qt::LeftButton);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
    EXPECT_EQ(state.session.CaptionSuffix, " - a.cmx");
}

TEST_F(CompensationPage, ViewsSetTheOutlineAndThePageHeight)
{
    // The view asked for is not final: at the access level set next, the redraw turns view 0 into
    // view 1.
    page->SetVisualizza(0);
    state.shell.AccessLevel = 4386;
    page->RidisegnaCompensazioni();
    EXPECT_EQ(page->Visualizza(), 1);
    state.shell.AccessLevel = 4369;
    page->RidisegnaCompensazioni();
    EXPECT_TRUE(page->frame(T::Pressure)->isHidden());
    EXPECT_FALSE(page->table(T::Pressure)->isEnabled());
    // Taken as the base for the comparison below: the pressure table's return must add exactly
    // 1800 / 15 = 120 pixels.
    const int twoTables = page->height();
    b(3, 33) = 0x20; // CNG: the pressure table too
    page->RidisegnaCompensazioni();
    EXPECT_FALSE(page->frame(T::Pressure)->isHidden());
    EXPECT_EQ(page->height() - twoTables, 1800 / 15);
}

TEST_F(CompensationPage, LiveMarkersAndTheMonitorBarFollowBlock1)
{
    state.shell.AccessLevel = AccessLevelFull;
    page->RidisegnaCompensazioni();
    // Below the table's range: the marker stays at the first column after the headings. The 40
    // further down is likewise held to 15 columns from there.
    b(1, 47) = -3;
    page->VisualizzaPuntoTabella();
    const int left = page->marker(T::Pressure)->x();
    EXPECT_EQ(left, page->table(T::Pressure)->x() + page->table(T::Pressure)->columnWidth(0));
    b(1, 47) = 40;
    page->VisualizzaPuntoTabella();
    EXPECT_EQ(page->marker(T::Pressure)->x(), left + 15 * page->table(T::Pressure)->columnWidth(1));
    EXPECT_EQ(page->marker(T::MultiAir)->x(), page->marker(T::Pressure)->x());
    // The marker goes 3 columns on, so the 0x20 in this value does not count towards the column.
    // The check reuses `left`, which relies on both tables having the same x and the same heading
    // width.
    b(1, 44) = 0x23;
    b(1, 37) = 1;
    page->VisualizzaPuntoTabella();
    EXPECT_EQ(page->marker(T::Acceleration)->x(), left + 3 * page->table(T::Acceleration)->columnWidth(1));
    EXPECT_TRUE(page->SHP_Interno->isHidden()); // the table is off
    // The shape follows the box as shown on the page; the block is not written here.
    page->enableBox(T::Acceleration)->setValue(true);
    page->VisualizzaPuntoTabella();
    EXPECT_FALSE(page->SHP_Interno->isHidden());
    EXPECT_EQ(page->SHP_Interno->fill(), QColor(255, 0, 0));
}

TEST_F(CompensationPage, CloseBoxReturnsToTheOpenerAndEscUnloadsBackToTheOpener)
{
    // Names the page to go back to. Both ways of leaving, the close box and Esc, must lead there.
    page->SetParito(12);
    page->closeBox();
    EXPECT_EQ(window.pages, QList<int> {12});
    EXPECT_TRUE(page->isHidden());
    EXPECT_TRUE(window.enables.contains(true));
    page->show();
    // A changed cell and a changed view are left behind as traces, to show that Esc does more than
    // hide the page.
    page->grid(T::GasTemperature).setTextMatrix(0, 1, "55");
    page->SetVisualizza(2);
    // Emptied so that the last entry checked below can come from Esc alone.
    window.enables.clear();
    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->table(T::GasTemperature), &escDown);
    // The press and the release are both sent to the table, as a real key stroke would be.
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->table(T::GasTemperature), &esc);
    EXPECT_EQ(window.pages.last(), 12);
    EXPECT_TRUE(page->isHidden());
    EXPECT_EQ(window.enables.last(), true);
    EXPECT_EQ(page->grid(T::GasTemperature).TextMatrix(0, 1), "0"); // back to the fresh load
    EXPECT_EQ(page->Visualizza(), 0);
}

} // namespace
