// The lambda page's widgets on a program state without a link: what the
// refresh shows, the held keys, the refusals while a request is pending,
// the level boxes, and the fuel-supply chooser.
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/scratch_folder.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/compensation/frm_selezalim.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/lv_button.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

namespace B = EcuBlockIndex;

// Makes a probe type with its id in slot 1. The high number goes to slots 4 and 6 and the low one
// to 5 and 7, so the two pairs are equal in every type built here.
TypeRecord type(const char* name, qint32 id, qint32 fh, qint32 fl)
{
    TypeRecord r;
    r.Name = QString::fromLatin1(name);
    r.Values[1] = id;
    r.Values[4] = r.Values[6] = fh;
    r.Values[5] = r.Values[7] = fl;
    return r;
}

// Gives each test a lambda page that has been refreshed once from known blocks. TestProgram
// supplies the state and the record of the message boxes shown.
class LambdaPage : public ::testing::Test, protected TestProgram {
protected:
    // The state is filled completely before the page is built, and the refresh comes last, after
    // the access gate and the showing, so that the tests start from widgets that match the blocks.
    LambdaPage()
    {
        state.link.EcuBlocks = blankBlocks(90);
        state.forms.MDIFrm = &window;
        state.shell.AccessLevel = AccessLevelFull;
        state.startup.config.LambdaSensorTypes = {type("None", 0, 0, 0),      type("Narrow", 1, 700, 200),
                                                  type("Wide", 2, 1000, 500), type("Other", 3, 800, 200),
                                                  type("High", 4, 1400, 1000), type("Locked", 5, 900, 100)};
        state.startup.config.ConfigLines = {"[Ritardo attivazione Emulaz s]", "0|0.5|1|2", "[Filtro lambda]", "1|2|3"};
        // Values 0 to 11 are the speeds of the columns, from 800 in steps of 400 up to 800 + 400 *
        // 11 = 5200.
        for (int c = 0; c < 12; ++c)
            b(B::LambdaEmulation, c) = 800 + 400 * c;
        // Values 12 to 15 are the pressures of the rows: 300, 500, 700 and 900.
        for (int r = 0; r < 4; ++r)
            b(B::LambdaEmulation, 12 + r) = 300 + 200 * r;
        // Values 16 to 63 are the 48 cells, 4 rows of 12. One count is a little under 0.02 V: 40
        // shows as 0.78, 41 as 0.8 and 42 as 0.82.
        for (int p = 16; p < 64; ++p)
            b(B::LambdaEmulation, p) = 40;
        // The id of the type Wide; the page looks the probe up by this number.
        b(B::GasParameters, 38) = 2;
        // The emulation bit; without it the live outputs are not refreshed.
        b(B::Settings, 2) = 0x10;
        b(B::ObdData, 1) = 11;
        page = std::make_unique<FRM_VEPLambda>(state);
        page->ApplicaGatePagina(AccessLevelFull, true);
        page->show();
        page->AggiornaSelezioni();
    }
    // Destroys the page while the window and the state it was built on are still there.
    ~LambdaPage() override { page.reset(); }

    // A reference into the state's blocks: what a test assigns is shown at the next refresh, not
    // before.
    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    // Sends the event straight to the widget, without the queue and whatever widget has the focus.
    // `repeat` marks it as the keyboard's auto-repeat.
    void key(QWidget* target, QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool repeat = false)
    {
        QKeyEvent e(type, qtKey, mods, QString(), repeat);
        QApplication::sendEvent(target, &e);
    }
    // Types into a level box as a user would: the focus arrives while the old text still stands,
    // then the text changes, and Return goes down and up.
    void enter(QLineEdit* box, const QString& text)
    {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(box, &in);
        box->setText(text);
        key(box, QEvent::KeyPress, Qt::Key_Return);
        key(box, QEvent::KeyRelease, Qt::Key_Return);
    }
    QString cell(int row, int col) { return page->cellGrid().TextMatrix(row, col); }

    // Stands before the page so that it is destroyed after it.
    RecordingWindow window;
    std::unique_ptr<FRM_VEPLambda> page;
};

TEST_F(LambdaPage, RefreshShowsTheBlocksAndPostsNothing)
{
    // The probe box shows the entry whose id is stored, here 2.
    EXPECT_EQ(page->CmbSondaSel->currentText(), QStringLiteral("Wide"));
    EXPECT_EQ(page->CmbAbilEmula->currentIndex(), 1);
    EXPECT_EQ(page->rpmGrid().TextMatrix(0, 11), QStringLiteral("5200"));
    EXPECT_EQ(page->pressureGrid().TextMatrix(3, 0), QStringLiteral("900"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("0.78"));
    // One more than the three values of the configuration line. The delay list has no such extra
    // entry and holds just its four.
    EXPECT_EQ(page->CmbFiltro->count(), 4);
    EXPECT_EQ(page->CmbRitardo->currentIndex(), 0);
    EXPECT_TRUE(page->TxtEmulLevAltoAnte->isEnabled());
    EXPECT_TRUE(page->CmbAbilEmula->isVisible());
    EXPECT_FALSE(page->LblAdatAttiva->isVisible());
    // Filling the lists, boxes and grids must not pass for an edit, and the flag checked next has
    // to be down again once the refresh is over.
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_FALSE(page->UpdatingControls);
}

// The refresh parks the focus on the probe-type box, away from a cell a key
// would step; focus only moves in an active window, so the page is made one.
TEST_F(LambdaPage, RefreshParksTheFocusOnTheProbeTypeBox)
{
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Mouse events on a table go to its viewport, while the focus goes to the table itself; that
    // is why the click and the check below name different widgets.
    QWidget* cells = page->GrdEmul->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, page->GrdEmul->visualRect(page->GrdEmul->model()->index(1, 2)).center());
    // Asserted first, since otherwise the move of the focus to the probe-type box would prove
    // nothing.
    ASSERT_EQ(QApplication::focusWidget(), page->GrdEmul);
    page->AggiornaSelezioni();
    EXPECT_EQ(QApplication::focusWidget(), page->LblTipoSonda);
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(LambdaPage, AHeldPlusStepsIgnoresRepeatsAndPostsOnceOnRelease)
{
    page->GrdEmul->setFocus();
    page->GrdEmul->setCurrentCell(0, 0);
    key(page->GrdEmul, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    // The first step comes with the press itself, from 40 to 41 counts.
    EXPECT_EQ(cell(0, 0), QStringLiteral("0.8"));
    // The keyboard's own repeats, both the press and the release, are passed over: the hold counts
    // its own time, and a repeated release must not end it.
    key(page->GrdEmul, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, true);
    key(page->GrdEmul, QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier, true);
    EXPECT_TRUE(page->keyHold().held());
    for (int i = 0; i < 15; ++i) // one step interval of the cells
        page->keyHold().slice();
    // One interval gives one more step, to 42 counts, and still nothing is posted while the key is
    // down.
    EXPECT_EQ(cell(0, 0), QStringLiteral("0.82"));
    EXPECT_EQ(state.link.PendingRequest, 0);
    key(page->GrdEmul, QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    // The slice after the true release posts the edit, so two steps cost a single request.
    page->keyHold().slice();
    EXPECT_EQ(state.link.PendingRequest, 40);
    // The whole cell grid is sent, not just the changed cell: 48 patches that begin at value 16,
    // the first with 42 and the next with its old 40.
    ASSERT_EQ(state.requests.Block11Patches.size(), 48);
    EXPECT_EQ(state.requests.Block11Patches[0], (ParamPatch {42, 16, 0}));
    EXPECT_EQ(state.requests.Block11Patches[1], (ParamPatch {40, 17, 0}));
}

TEST_F(LambdaPage, FocusLossEndsTheHoldAndPostsAsAReleaseWould)
{
    page->GrdRpm->setFocus();
    page->GrdRpm->setCurrentCell(0, 1);
    key(page->GrdRpm, QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier);
    // With Shift the speed goes from 1200 to 1600, the speed of the next column; a plain plus
    // would give 1300.
    EXPECT_EQ(page->rpmGrid().TextMatrix(0, 1), QStringLiteral("1600"));
    QFocusEvent out(QEvent::FocusOut);
    // Takes the place of the key release, which never reaches a grid that has lost the focus.
    QApplication::sendEvent(page->GrdRpm, &out);
    page->keyHold().slice();
    EXPECT_FALSE(page->keyHold().running());
    EXPECT_EQ(state.link.PendingRequest, 40);
    // Each grid is sent by itself: the 12 speeds here, 48 cells or 4 pressures elsewhere.
    ASSERT_EQ(state.requests.Block11Patches.size(), 12);
    EXPECT_EQ(state.requests.Block11Patches[1], (ParamPatch {1600, 1, 0}));
}

TEST_F(LambdaPage, ShiftWithCtrlStepsLikeNoShiftAndOtherKeysDoNothing)
{
    page->GrdBar->setFocus();
    page->GrdBar->setCurrentCell(1, 0);
    // Ctrl beside Shift cancels the large step: 500 goes down by 10 to 490.
    key(page->GrdBar, QEvent::KeyPress, Qt::Key_Minus, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(page->pressureGrid().TextMatrix(1, 0), QStringLiteral("490"));
    // The release carries no modifiers, unlike the press, and must end the hold all the same.
    key(page->GrdBar, QEvent::KeyRelease, Qt::Key_Minus);
    page->keyHold().slice();
    EXPECT_EQ(state.requests.Block11Patches.size(), 4);
    state.link.PendingRequest = 0;
    // The mailbox is free again, so it is the key itself that is not taken, not a pending request
    // that stops it.
    key(page->GrdBar, QEvent::KeyPress, Qt::Key_A);
    EXPECT_FALSE(page->keyHold().running());
}

TEST_F(LambdaPage, WhileARequestIsPendingNothingIsStaged)
{
    // Stands for the data of the request that is running. It must stay as it is, since a new list
    // would change what that request sends.
    const QList<ParamPatch> staged {{7, 65, 0}};
    state.requests.Block11Patches = staged;
    state.link.PendingRequest = 41;
    // Keys are not taken at all.
    page->GrdEmul->setCurrentCell(0, 0);
    // With the mailbox taken the press is refused before the step, so the cell does not show a
    // value that could not be sent.
    key(page->GrdEmul, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(cell(0, 0), QStringLiteral("0.78"));
    // Lists return at once.
    page->CmbFiltro_Click(2);
    page->CmbSondaSel_Click(1);
    // A level Enter: refused, the list as the running request needs it.
    enter(page->TxtEmulLevAltoAnte, "0.9");
    EXPECT_EQ(state.requests.Block11Patches, staged);
    EXPECT_EQ(state.link.PendingRequest, 41);

    // A hold that began while the mailbox was free and ends after another post.
    state.link.PendingRequest = 0;
    // Here the press is accepted and the cell steps; the other request turns up before the
    // release.
    page->GrdEmul->setFocus();
    key(page->GrdEmul, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    state.link.PendingRequest = 27;
    key(page->GrdEmul, QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    // The commit finds the mailbox taken and has to leave both the staged list and the number 27
    // alone.
    page->keyHold().slice();
    EXPECT_EQ(state.requests.Block11Patches, staged);
    EXPECT_EQ(state.link.PendingRequest, 27);
}

// A hold whose commit meets another request waits marked: the page's tick
// writes every waiting grid in one request once the mailbox is free, unless
// a refresh shows the block again first.
TEST_F(LambdaPage, ACommitThatMeetsARequestWaitsForTheTickOrGivesWayToARefresh)
{
    // Brings a grid into the waiting state: the press finds the mailbox free and steps the cell,
    // then request 27 appears, so the slice after the release cannot post and the grid stays
    // marked.
    const auto stepMeetingARequest = [&](QTableWidget* grid, int row, int col) {
        state.link.PendingRequest = 0;
        grid->setFocus();
        grid->setCurrentCell(row, col);
        key(grid, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
        state.link.PendingRequest = 27;
        key(grid, QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
        page->keyHold().slice();
    };
    const QList<ParamPatch> unstaged = state.requests.Block11Patches;
    stepMeetingARequest(page->GrdEmul, 0, 0);
    stepMeetingARequest(page->GrdRpm, 0, 1);
    // Request 27 is still there: the tick stages nothing and keeps both marks.
    page->writeWaitingEdits();
    EXPECT_EQ(state.link.PendingRequest, 27);
    EXPECT_EQ(state.requests.Block11Patches, unstaged);

    state.link.PendingRequest = 0;
    page->writeWaitingEdits();
    EXPECT_EQ(state.link.PendingRequest, 40);
    // A reference to the state's list, so the checks on it have to come before the list is put
    // back below.
    const QList<ParamPatch>& sent = state.requests.Block11Patches;
    // Both grids share one request, the 48 cells first and the 12 speeds after them, whatever was
    // edited first.
    ASSERT_EQ(sent.size(), 48 + 12);
    EXPECT_EQ(sent[0], (ParamPatch {41, 16, 0}));
    // Index 49 is the second speed, stepped from 1200 to 1300.
    EXPECT_EQ(sent[48 + 1], (ParamPatch {1300, 1, 0}));
    state.link.PendingRequest = 0;
    state.requests.Block11Patches = unstaged;
    // Posting has cleared the marks; a second tick with a free mailbox must not send the same
    // grids again.
    page->writeWaitingEdits();
    EXPECT_EQ(state.link.PendingRequest, 0) << "nothing waits any more";

    stepMeetingARequest(page->GrdEmul, 0, 0);
    // The refresh shows the block's value again and drops the mark, so the tick afterwards cannot
    // write a value that is no longer on the screen.
    page->AggiornaSelezioni();
    EXPECT_EQ(cell(0, 0), QStringLiteral("0.78"));
    state.link.PendingRequest = 0;
    page->writeWaitingEdits();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.requests.Block11Patches, unstaged);
}

TEST_F(LambdaPage, LevelBoxes)
{
    // A high under its low takes the low; the count shows back.
    page->TxtEmulLevBassoAnte->setText("0.4");
    // A decimal comma is accepted. The 0.2 lies under the low level of 0.4 and is raised to it;
    // 0.4 becomes 20 counts, and 20 counts show as 0.39. The low box keeps its own 0.4.
    enter(page->TxtEmulLevAltoAnte, "0,2");
    EXPECT_EQ(state.link.PendingRequest, 40);
    EXPECT_EQ(state.requests.Block11Patches, QList<ParamPatch>({{20, 65, 0}}));
    EXPECT_EQ(page->TxtEmulLevAltoAnte->text(), QStringLiteral("0.39"));
    EXPECT_EQ(page->TxtEmulLevBassoAnte->text(), QStringLiteral("0.4"));
    state.link.PendingRequest = 0;

    // Empty: entry 2, the saved value back, nothing posted.
    state.requests.Block11Patches.clear();
    // The number of boxes shown so far, so that the check asks for exactly one more and does not
    // depend on earlier ones.
    const qsizetype boxes = prompts.shown.size();
    enter(page->TxtEmulLevAltoPost, "");
    EXPECT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(page->TxtEmulLevAltoPost->text(), QStringLiteral("0"));
    EXPECT_EQ(state.link.PendingRequest, 0);

    // The locked type allows 255 V, which no byte holds: refused.
    b(B::GasParameters, 38) = 5;
    // The limits belong to the selected type, so the page is refreshed after the stored id has
    // changed.
    page->AggiornaSelezioni();
    enter(page->TxtEmulLevAltoPost, "300");
    // The refusal leaves the mailbox free and nothing staged, and the box goes back to the value
    // it had.
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(state.requests.Block11Patches.isEmpty());
    EXPECT_EQ(page->TxtEmulLevAltoPost->text(), QStringLiteral("0"));

    // Typed and left without Enter: the value it had.
    QFocusEvent in(QEvent::FocusIn);
    // The old text is in place when the focus arrives, and no Return follows the typing, so
    // leaving the box must bring that text back.
    QApplication::sendEvent(page->TxtEmulLevBassoPost, &in);
    page->TxtEmulLevBassoPost->setText("1.2");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(page->TxtEmulLevBassoPost, &out);
    EXPECT_EQ(page->TxtEmulLevBassoPost->text(), QStringLiteral("0"));
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(LambdaPage, TypeAndFilterPicks)
{
    // One pick fills two lists for a single request 41: the new id for value 38, and 52 patches
    // for the emulation block, four more than it has cells.
    page->CmbSondaSel_Click(5);
    EXPECT_EQ(state.link.PendingRequest, 41);
    EXPECT_EQ(state.requests.Block3Patches, QList<ParamPatch>({{5, 38, 0}}));
    EXPECT_EQ(state.requests.Block11Patches.size(), 52);
    EXPECT_EQ(page->tableTag(), QStringLiteral("1"));
    state.link.PendingRequest = 0;
    b(B::Settings, 2) = 0x14; // OBD management: the switch refuses with entry 36
    const qsizetype boxes = prompts.shown.size();
    // Set anew to show that the refusal and its box come even with a request pending, and that
    // this request keeps its number.
    state.link.PendingRequest = 41;
    page->CmbAbilEmula_Click(0);
    EXPECT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(state.link.PendingRequest, 41);
}

TEST_F(LambdaPage, LiveMarkerAndOutputs)
{
    // The list gets its size before a single value is written by index.
    state.link.FilteredLive.Values = QList<qint32>(90, 0);
    // Shown in thousandths: 455 becomes 0.455.
    state.link.FilteredLive.Values[38] = 455;
    b(B::LiveData, 32) = 1300; // column 1 (1200)
    b(B::LiveData, 48) = 750;  // row 2 (700)
    page->AggiornaVisualizzazioniLambda();
    EXPECT_EQ(page->TxtLambdaOut1->text(), QStringLiteral("0.455"));
    // Turns the marker's pixel position back into a column and a row. The integer division drops a
    // small offset of the marker within its cell.
    const int col = (page->PctGrdLambda->x() - page->GrdEmul->x()) / page->GrdEmul->columnWidth(0);
    const int row = (page->PctGrdLambda->y() - page->GrdEmul->y()) / page->GrdEmul->rowHeight(0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    // Without the emulation bit the outputs keep their text.
    b(B::Settings, 2) = 0;
    // A new value that must not be shown: with the emulation bit off, 0.455 stays.
    state.link.FilteredLive.Values[38] = 900;
    page->AggiornaVisualizzazioniLambda();
    EXPECT_EQ(page->TxtLambdaOut1->text(), QStringLiteral("0.455"));
}

TEST_F(LambdaPage, AKeyOnTheLastLineShowsTheConfigErrorAndKeepsItsList)
{
    const qsizetype boxes = prompts.shown.size();
    // The delay key stands last, with no line of values after it. The filter list before it has
    // already been refilled when the error comes: two values and the extra entry make three, with
    // none selected.
    page->RiempiCmbSwtch({"[Filtro lambda]", "4|5", "[Ritardo attivazione Emulaz s]"});
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral("FRM_VEPLambdaError 003")));
    EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral("Config error")));
    // The failed key leaves its list alone instead of emptying it.
    EXPECT_EQ(page->CmbRitardo->count(), 4); // as the load filled it
    EXPECT_EQ(page->CmbFiltro->count(), 3);
    EXPECT_EQ(page->CmbFiltro->currentIndex(), -1);
}

TEST_F(LambdaPage, TheErrorBoxComesBeforeTheFixedListsAreFilled)
{
    // Starts at a count no list can have, so the check also fails if no box was shown.
    int probeTypesWhileShown = -1;
    // Runs while the box is up and reads the list at that moment, which is what makes the order
    // visible.
    prompts.whileShown = [&] { probeTypesWhileShown = page->CmbSondaSel->count(); };
    state.startup.config.LambdaSensorTypes = {TypeRecord {}};
    page->RiempiCmbSwtch({"[Filtro lambda]"});
    // The six types of the fixture are still listed during the box; afterwards the list holds the
    // single empty type.
    EXPECT_EQ(probeTypesWhileShown, 6); // the scan's box, before the probe list is refilled
    EXPECT_EQ(page->CmbSondaSel->count(), 1);
}

TEST_F(LambdaPage, AnEmptyDelayLineLeavesTheDelayListEmpty)
{
    page->RiempiCmbSwtch({"[Ritardo attivazione Emulaz s]", ""});
    // Splitting an empty text in Qt can give one empty piece; the list must not show that as an
    // entry.
    EXPECT_EQ(page->CmbRitardo->count(), 0);
}

// A configuration without probe types holds one empty entry with id 0: an
// ECU set to no probe selects it, and the lists, levels and grids rest.
TEST_F(LambdaPage, WithoutProbeTypesNoProbeIsSelectedAndTheControlsRest)
{
    state.startup.config.LambdaSensorTypes = {TypeRecord {}};
    b(B::GasParameters, 38) = 0;
    // A new page is built because the first one took its probe types from the fixture's six. It is
    // created before the old one is destroyed, so both exist for a moment.
    page = std::make_unique<FRM_VEPLambda>(state);
    page->ApplicaGatePagina(AccessLevelFull, true);
    page->show();
    page->AggiornaSelezioni();
    EXPECT_EQ(page->CmbSondaSel->currentIndex(), 0);
    // The three grids belong to the list too: with no probe type their cells have no range to step
    // in.
    for (QWidget* w : std::initializer_list<QWidget*> {page->CmbSonda1, page->CmbSonda2, page->CmbFiltro,
                                                       page->CmbRitardo, page->TxtEmulLevAltoAnte,
                                                       page->TxtEmulLevAltoPost, page->GrdEmul, page->GrdRpm,
                                                       page->GrdBar})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// A cell a short block left empty is passed over by the step; its
// neighbours in the selection still step.
TEST_F(LambdaPage, TheStepPassesOverACellThatIsNoNumber)
{
    // Leaves a hole beside the cell that will be stepped.
    page->cellGrid().setTextMatrix(0, 1, QString());
    // The selection below is made with a real click and a real Shift+Right, which needs the focus
    // and so an active window.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QWidget* cells = page->GrdEmul->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, page->GrdEmul->visualRect(page->GrdEmul->model()->index(0, 0)).center());
    // Extends the selection from the first cell to the empty one, so the step meets both.
    QTest::keyClick(page->GrdEmul, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyPress(page->GrdEmul, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(cell(0, 0), QStringLiteral("0.8"));
    // The empty cell stays empty; it must not be read as 0 and come out as a stepped number.
    EXPECT_EQ(cell(0, 1), QString());
    // Lets the hold end properly, so that the page is not destroyed with a key still down.
    QTest::keyRelease(page->GrdEmul, Qt::Key_Plus, Qt::KeypadModifier);
    page->keyHold().slice();
}

// Adds nothing to the fixture; it gives the chooser's tests their own name on the same state and
// lambda page.
class FuelSupplyChooserTest : public LambdaPage {};

// Block 15 p47 through the changeover page's id list to the chooser's line.
TEST_F(FuelSupplyChooserTest, TheEcusConfigurationIdPreselectsItsPreset)
{
    ConfigData& c = state.startup.config;
    // Four parallel lists: the same position in each describes one preset, so they must have the
    // same length and order.
    c.PresetNames = {"02 CNG_STM14", "06 TORVIN LPG", "07 TORVIN BOAT LPG", "10 TORVIN LPG LOWPR",
                     "11 TORVIN METANO"};
    c.PresetConfigIndexes = {2, 6, 7, 10, 11};
    c.PresetIsTorvin = {false, true, true, true, true};
    c.PresetIsBoat = {false, false, true, false, false};
    // The first two cases both end on the third line, for different ids. A lookup that forgot to
    // leave out the hidden boat preset would pick the wrong line in one of them.
    const struct {
        bool hiddenShown;
        qint32 configurationId;
        const char* selected; // nullptr: no line
    } cases[] {
        {true, 10, "10 TORVIN LPG LOWPR"}, // the third listed
        {false, 11, "11 TORVIN METANO"},   // the third listed without the boat
        {true, 7, "07 TORVIN BOAT LPG"},
        {false, 7, nullptr},               // the boat is not listed
        {false, 2, nullptr},               // a preset of another program
        {false, 99, nullptr},
    };
    for (const auto& k : cases) {
        state.shell.ShowHiddenConfigurations = k.hiddenShown ? 1 : 0;
        b(B::ExtendedSettings, 47) = k.configurationId;
        // Built before the chooser, which finds its line through the id list this page prepares.
        // Both are built anew for each case, after the flag and the stored id have changed.
        FRM_VEPCommutazione changeover(state);
        FrmSelezAlim chooser(state, page.get());
        // Null when no line is current, so the text is read behind a check and a wrong result
        // fails the test instead of crashing it.
        const QListWidgetItem* line = chooser.CmbAlim->currentItem();
        if (k.selected == nullptr)
            EXPECT_EQ(chooser.CmbAlim->currentRow(), -1) << k.configurationId;
        else
            EXPECT_EQ(line ? line->text() : QString(), QString::fromLatin1(k.selected)) << k.configurationId;
    }
}

TEST_F(FuelSupplyChooserTest, ListsTheProgramsPresetsAndLeavesTheChosenPath)
{
    ScratchFolder folder;
    state.startup.paths.LanguageFolder = folder.path();
    state.startup.paths.PresetSuffix = ".xmx";
    // Empty files are enough, as it is their presence that counts. TORVIN_GONE gets none on
    // purpose.
    for (const char* name : {"TORVIN_A", "TORVIN_BOAT"}) {
        QFile f(folder.path() + "/" + name + ".xmx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ConfigData& c = state.startup.config;
    c.PresetNames = {"OTHER", "TORVIN_A", "TORVIN_BOAT", "TORVIN_GONE"};
    c.PresetIsTorvin = {false, true, true, true};
    c.PresetIsBoat = {false, false, true, false};
    // Left over from an earlier choice; building the chooser has to clear it, so that closing
    // without a choice loads nothing.
    state.session.ConfigFileToLoad = "stale";
    {
        FrmSelezAlim chooser(state, page.get());
        EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
        // OTHER belongs to another program and the boat is hidden, which leaves TORVIN_A and
        // TORVIN_GONE. A preset is listed even if its file is missing; that is noticed when it is
        // confirmed.
        ASSERT_EQ(chooser.CmbAlim->count(), 2);
        EXPECT_EQ(chooser.CmbAlim->item(1)->text(), QStringLiteral("TORVIN_GONE"));
        chooser.CmbAlim->setCurrentRow(1);
        chooser.Command1_Click(); // its file is missing
        EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
    }
    // Read when the chooser is built, hence the new one below. The boat now stands between the
    // other two, so row 1 is no longer TORVIN_GONE.
    state.shell.ShowHiddenConfigurations = 1;
    FrmSelezAlim chooser(state, page.get());
    ASSERT_EQ(chooser.CmbAlim->count(), 3);
    chooser.CmbAlim->setCurrentRow(1);
    chooser.Command1_Click();
    // The path is put together from the language folder, the preset's name and the suffix.
    EXPECT_EQ(state.session.ConfigFileToLoad, folder.path() + "/TORVIN_BOAT.xmx");

    // Through the operation: Esc leaves nothing.
    FuelSupplyChooser op(state, *page);
    // Queued before the call because the chooser blocks in its own event loop, where the timer
    // then fires. QDialog answers Esc with reject, so this has the same effect as the key.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            static_cast<QDialog*>(w)->reject();
    });
    // The path still holds the boat preset from above, so an empty result shows that the cancelled
    // chooser cleared it.
    ShowFuelSupplyChooser(state.session.ConfigFileToLoad, op);
    EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
}

} // namespace
