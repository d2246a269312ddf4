/*
 * Drives the full fuel map page and the adaptivity question as real widgets, with no ECU behind
 * them. Two fixtures fill a ProgramState by hand; the tests then click keys or send key events and
 * read back the map bytes, the grid text and PendingRequest. PendingRequest works as a one-slot
 * mailbox: an edit leaves a request number there, and a test plays the executor by setting it back
 * to 0. A modal dialog blocks the call that opens it, so the code that answers it is queued on a
 * timer beforehand.
 */
#include "editions/edition.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/operating_point.h"
#include "pages/map/adaptivity_warning.h"
#include "shell/main_window_lifecycle.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "ui/controls/lv_button.h"
#include "ui/map/correction_bar_picture.h"
#include "ui/map/frm_abilautoadat.h"
#include "ui/map/frm_matrix.h"
#include "map_page_test_support.h"
#include "ui/shell/mdi_frm.h"
#include "ui/startup/frm_enter_value.h"
#include "forms/frm_compensa_ops.h"
#include "forms/param_top_bar_ops.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Draws the widget into an image and hands the image back, so a caller can also check single
// pixels. The image is filled first because a new QImage holds undefined pixels, and whatever the
// widget leaves unpainted would otherwise be noise.
QImage render(QWidget& widget, const QString& name)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    EXPECT_TRUE(savePicture(image, "map", name));
    return image;
}

// The page acts on a key's release, once it saw its press.
void keyStroke(QWidget& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Both events go straight to the widget through sendEvent, so the stroke needs neither
    // keyboard focus nor an active window. If the press opens a dialog, the release is delivered
    // after that dialog has closed.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&w, &release);
}

// A page on hand-made data. Tests address cells in grid coordinates, where row 0 and column 0 are
// the headings and the map starts at 1, 1.
class MatrixPage : public ::testing::Test {
protected:
    MatrixPage() : state(edition, clock, prompts)
    {
        // The blocks must have their size before the page exists, because the live values are read
        // and written by index.
        addSizedBlocks(state);
        state.forms.MDIFrm = &mainWindow;
        // The pattern stays within 0 to 199, so neighbouring bytes differ and a step of one up
        // from any cell cannot overflow the byte. For example k = 30 gives 210 % 200 = 10.
        for (int k = 0; k < FuelMapLength; ++k)
            state.map.FuelMap[k] = char((k * 7) % 200);
        // Axis entries are bytes read as unsigned: the last rpm entry, index 23, is 230, which
        // does not fit a signed char.
        for (int i = 0; i < RpmAxisLength; ++i)
            state.map.RpmAxis[i] = char(i * 10);
        for (int i = 0; i < InjTimeAxisLength; ++i)
            state.map.InjTimeAxis[i] = char(i * 8);
        page = std::make_unique<FrmMatrix>(state);
        page->resize(1000, 560);
        // The axes are loaded before the grid type is chosen and the page shown, so the headings
        // are in place when a test starts reading cells.
        page->CaricaAssiInMatrice(state.map.RpmAxis, state.map.InjTimeAxis);
        page->CambiaTipoGriglia(12);
        page->show();
        QApplication::processEvents();
    }

    // Returns a reference, so a test sets a live value as if the ECU had just sent it.
    qint32& live(int i) { return state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[i]; }
    QString cell(int r, int c) { return page->grid().TextMatrix(r, c); }
    quint8 mapCell(int r, int c) const
    {
        // Shifts from grid to map coordinates and reads the byte unsigned; a plain char would turn
        // values above 127 negative where char is signed.
        return static_cast<quint8>(state.map.FuelMap[fuelMapIndex(r - 1, c - 1)]);
    }

    Edition edition = makeFirstEdition();
    RealClock clock;
    RecordingPrompts prompts;
    RecordingWindow mainWindow;
    // Declared after the edition, clock and prompts it is built from and before the page that uses
    // it. Members are destroyed in reverse order, so the page goes first.
    ProgramState state;
    std::unique_ptr<FrmMatrix> page;
};

TEST_F(MatrixPage, CreationMarksTheBandEdgesAndOffersNoUndo)
{
    // Creating the page writes to shared state: these two descriptor bytes are set by the page,
    // not by the fixture.
    EXPECT_EQ(state.map.MapDescriptor[2], 10);
    EXPECT_EQ(state.map.MapDescriptor[3], 17);
    EXPECT_EQ(state.map.FuelMapUndoValid, 0);
    EXPECT_FALSE(page->CmdUndo->isEnabled());
    EXPECT_TRUE(page->CmdUp->isEnabled());
    EXPECT_FALSE(page->CmdSwictMap->isVisible());
    EXPECT_EQ(page->TipoMat, 1);
    // One heading row above 23 map rows, and one heading column beside 24 map columns.
    EXPECT_EQ(page->GrdInj->rowCount(), 24);
    EXPECT_EQ(page->GrdInj->columnCount(), 25);
    // Column 2 shows axis entry 1, which is point 10. A point is 64 rpm, so this is 640 rpm, and
    // the heading shows it in tens.
    EXPECT_EQ(cell(0, 2), QStringLiteral("64"));
    EXPECT_EQ(cell(1, 1), QString::number(mapCell(1, 1)));
}

TEST_F(MatrixPage, TooltipsComeFromTheDictionary)
{
    QTemporaryDir languageDir;
    QFile current(languageDir.filePath(QStringLiteral("dmx.con")));
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    current.write("1\r\n");
    // Closing flushes the language number to disk before the dictionary opens the same path.
    current.close();
    ClsLingue& dictionary = state.language.LanguageDictionary;
    dictionary.setPathDizionario(sourcePath("/install/lng/dmx.diz"));
    dictionary.setPathAttualeLingua(current.fileName());
    dictionary.LoadDizionario();
    // The page took its texts before this dictionary was loaded, so it has to be told to fetch
    // them again.
    page->CaricaLingua();
    EXPECT_EQ(page->CmdChgAxis->toolTip(), QStringLiteral("Achsen"));
    EXPECT_EQ(page->CmdSwictMap->toolTip(), QStringLiteral("Kennfeldansicht wechseln"));
    EXPECT_EQ(page->ChkSIM->toolTip(), QStringLiteral("SIM"));
    EXPECT_EQ(page->CmdTableComp->toolTip(), QStringLiteral("Kompensation"));
}

// An edit changes the map at once but locks the keys and the grid until the write is over.
// Clearing PendingRequest alone does not unlock them; AbilitaTasti does, which is why the test
// calls it as the executor would.
TEST_F(MatrixPage, StepKeysWaitForTheWriteAndUndoComesWithTheFirstEdit)
{
    page->grid().setSelection(2, 3, 2, 3);
    const quint8 before = mapCell(2, 3);
    page->CmdUp->click();
    EXPECT_EQ(mapCell(2, 3), before + 1);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_FALSE(page->CmdUp->isEnabled());
    EXPECT_FALSE(page->GrdInj->isEnabled());
    page->CmdDw->click(); // disabled: nothing
    EXPECT_EQ(mapCell(2, 3), before + 1);

    state.link.PendingRequest = 0; // what the executor leaves, then its calls
    page->CaricaMatriceInGriglia(state.map.FuelMap, 1);
    page->AbilitaTasti();
    EXPECT_TRUE(page->CmdUp->isEnabled());
    EXPECT_TRUE(page->CmdUndo->isEnabled());

    // Undo is an edit like the others: it restores the bytes and the grid text, then posts request
    // 11 so that the ECU gets the old map back.
    page->CmdUndo->click();
    EXPECT_EQ(mapCell(2, 3), before);
    EXPECT_EQ(cell(2, 3), QString::number(before));
    EXPECT_EQ(state.link.PendingRequest, 11);
}

// The click is remembered by the page and posted later from AggiornaCursMappa, the display tick's
// call. While request 11 occupies the mailbox the tick must leave it alone, or the running write
// would be lost.
TEST_F(MatrixPage, SimBoxClickedWhileARequestRunsPostsOnceTheMailboxIsFree)
{
    state.link.PendingRequest = 11;
    page->ChkSIM->click();
    EXPECT_TRUE(page->ChkSIM->value());
    page->AggiornaCursMappa();
    EXPECT_EQ(state.link.PendingRequest, 11);
    state.link.PendingRequest = 0;
    page->AggiornaCursMappa();
    EXPECT_EQ(state.link.PendingRequest, 58);
    // The wanted flag goes into MapDescriptorEdit, a copy for the write. MapDescriptor keeps what
    // the ECU last reported.
    EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptorEdit[MapDescriptorFlagsByte]) & 0x08, 0x08);
    state.link.PendingRequest = 0;
    page->AggiornaCursMappa();
    EXPECT_EQ(state.link.PendingRequest, 0); // posted once
    // The descriptor was not changed by a write: the box follows it back.
    EXPECT_FALSE(page->ChkSIM->value());
}

// This key posts from within the click, with no display tick in between. While the mailbox is
// taken it must not overwrite the number there; once it is free, the click posts 51 with bit 0x04
// set in the edited flags.
TEST_F(MatrixPage, LineKeyAtTheFullLevelSwitchesToTheLineUnlessARequestRuns)
{
    page->show();
    page->SetCmdSwictMapVisible(true);
    EXPECT_TRUE(page->CmdSwictMap->isVisible());
    state.link.PendingRequest = 11;
    page->CmdSwictMap->click();
    EXPECT_EQ(state.link.PendingRequest, 11);
    state.link.PendingRequest = 0;
    page->CmdSwictMap->click();
    EXPECT_EQ(state.link.PendingRequest, 51);
    EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptorEdit[MapDescriptorFlagsByte]) & 0x04, 0x04);
    page->SetCmdSwictMapVisible(false);
    EXPECT_FALSE(page->CmdSwictMap->isVisible());
}

TEST_F(MatrixPage, CursorAndBarFollowTheLiveValues)
{
    // Both values lie outside the map on purpose. Column 30 is held at 23 and row -4 at 0, which
    // is grid cell 1, 24 after adding the headings.
    live(50) = 30;
    live(51) = -4;
    page->AggiornaCursMappa();
    EXPECT_TRUE(page->grid().cellPicture(1, 24));
    live(37) = 1;
    live(15) = 4000;
    // The expected 2734 fits a filter that starts at 0 and closes a quarter of the gap on each
    // call: 1000, 1750, 2312, 2734 on the way to 4000.
    for (int i = 0; i < 4; ++i)
        page->VisualizzaPuntoMatrice(0, 0);
    EXPECT_EQ(page->barFilter().InjTimeOnPetrol, 2734);
    EXPECT_EQ(page->PctCorr->value(), 0);
    // From here the petrol figure is the reference. The gas figure has had a single step, about a
    // quarter of 4400, so the bar swings far below zero.
    live(7) = 100; // on gas
    live(15) = 4400;
    page->VisualizzaPuntoMatrice(0, 0);
    EXPECT_EQ(page->PctCorr->value(), -77); // (1099 - 2734) / 2734 * 128 = -76.5
}

TEST_F(MatrixPage, ClipboardKeysCopyTheSelectionAndPasteAtTheCurrentCell)
{
    // A two by two selection gives tabs between columns and CR LF between rows, with no line end
    // after the last row.
    page->grid().setSelection(1, 1, 2, 2);
    keyStroke(*page->GrdInj, Qt::Key_C, Qt::ControlModifier);
    const QString expected =
        QStringLiteral("%1\t%2\r\n%3\t%4").arg(cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2));
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    QApplication::clipboard()->setText(QStringLiteral("5\t300\r\nabc\t-7"));
    // The paste starts in the last column, so the second value of each line falls beyond the grid.
    // What the test checks is that the 5 still lands in its cell and is posted.
    page->grid().setSelection(22, 24, 22, 24);
    keyStroke(*page->GrdInj, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(mapCell(22, 24), 5);
    EXPECT_EQ(state.link.PendingRequest, 11);

    // Cleared first, so that a second paste, if one were accepted, would show up as a new request.
    state.link.PendingRequest = 0;
    keyStroke(*page->GrdInj, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); // not exactly Ctrl
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(MatrixPage, EnterThenEscapeWritesNothing)
{
    page->grid().setSelection(3, 3, 3, 3);
    const QByteArray map = state.map.FuelMap;
    // Queued before the key stroke, because the stroke does not return until the dialog closes.
    // With the page as context, the timer is dropped if the page is destroyed.
    QTimer::singleShot(50, page.get(), [this] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<FrmEnterValue*>(w); dialog && dialog->isVisible())
                QTest::keyClick(dialog, Qt::Key_Escape);
    });
    keyStroke(*page->GrdInj, Qt::Key_Return);
    EXPECT_EQ(state.map.FuelMap, map);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.map.FuelMapUndoValid, 1); // the entry took its snapshot
    EXPECT_TRUE(page->CmdUndo->isEnabled());
}

// The stroke returns at once here, so the test itself must run events for longer than the 50 ms of
// the timer. Without that wait, opened would stay false whether or not a dialog came up.
TEST_F(MatrixPage, EnterWhileARequestRunsOpensNoDialog)
{
    state.link.PendingRequest = 27;
    bool opened = false;
    QTimer::singleShot(50, page.get(), [&opened] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<FrmEnterValue*>(w); dialog && dialog->isVisible()) {
                opened = true;
                // Closes a dialog that should not be there, so that a failure is reported instead
                // of hanging the run.
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
    });
    const QByteArray map = state.map.FuelMap;
    keyStroke(*page->GrdInj, Qt::Key_Return);
    clock.pumpEvents(100);
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(state.map.FuelMap, map);
    EXPECT_EQ(state.map.FuelMapUndoValid, 0);
    EXPECT_EQ(state.link.PendingRequest, 27);
}

TEST_F(MatrixPage, EnteredValueIsAppliedToTheCellsSelectedBeforeTheDialog)
{
    page->grid().setSelection(4, 4, 4, 4);
    QTimer::singleShot(50, page.get(), [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<FrmEnterValue*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            // Moves the selection while the dialog is open. The value must still go to cell 4, 4,
            // the one selected when Enter was pressed.
            page->grid().setSelection(9, 9, 9, 9);
            dialog->OptTipoOper(2)->setChecked(true);
            dialog->TxtValue()->setText(QStringLiteral("12.5"));
            // The press in the text field is enough to confirm the dialog; no release is sent.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(dialog->TxtValue(), &enter);
        }
    });
    keyStroke(*page->GrdInj, Qt::Key_Return);
    // The grid keeps the typed fraction while the map byte holds the whole part, 12.
    EXPECT_EQ(cell(4, 4), QStringLiteral("12.5"));
    EXPECT_EQ(mapCell(4, 4), 12);
    EXPECT_EQ(state.link.PendingRequest, 11);
}

// Escape works from the page and from the grid alike, hence page 16 twice, and the tables key then
// asks for page 8. Parito holds the page the key was pressed on, so CurrentPage has to be set
// before the click.
TEST_F(MatrixPage, EscapeOpensTheStartMenuAndTheTablesKeyThePopUp)
{
    keyStroke(*page, Qt::Key_Escape);
    keyStroke(*page->GrdInj, Qt::Key_Escape);
    state.shell.CurrentPage = 12;
    page->CmdTableComp->click();
    EXPECT_EQ(mainWindow.pages, (QList<int> {16, 16, 8}));
    EXPECT_EQ(state.forms.FrmCompensa->Parito(), 12);
    EXPECT_EQ(state.forms.FrmCompensa->Visualizza(), 0);
}

TEST_F(MatrixPage, PageAtItsSizeWithCursorAndBar)
{
    live(50) = 6;
    live(51) = 9;
    page->AggiornaCursMappa();
    page->PctCorr->setValue(13);
    const QImage image = render(*page, QStringLiteral("full_matrix_page"));
    const QRect grid = page->GrdInj->geometry();
    EXPECT_GT(grid.right(), 900);
    EXPECT_LE(grid.right(), page->width());
    EXPECT_LE(grid.bottom(), page->height());
    const QRect bar = page->PctCorr->geometry();
    EXPECT_GE(bar.top(), page->ChkSIM->geometry().bottom());
    // The sample point lies 3 pixels in from the right edge and 4 below the middle, where a
    // positive value such as 13 is drawn.
    EXPECT_LT(bar.bottom(), page->Lblms->geometry().top());
    // The bar's green below the zero line.
    const QPoint below = bar.topLeft() + QPoint(bar.width() - 3, bar.height() / 2 + 4);
    EXPECT_GT(QColor(image.pixel(below)).green(), 120);
}

TEST(MatrixInMainWindow, ParameterBarMapButtonShowsTheFullMatrixPage)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    addSizedBlocks(state);
    std::unique_ptr<MDIFrm> window = loadedMainWindow(state);
    window->SelezioneScheda(17);
    // The flags byte decides which map page the button opens. With 0 it is page 12; with 0x08 the
    // same click leads to page 19. It must be set before the click.
    state.map.MapDescriptor[MapDescriptorFlagsByte] = 0;
    state.forms.ParamTopBar->BUT_Menu_Click(2);
    EXPECT_EQ(state.shell.CurrentPage, 12);
    auto* page = qobject_cast<FrmMatrix*>(window->form(ShellForm::FrmMatrix));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(state.forms.FrmMatrix, page);
    EXPECT_EQ(page->TipoMat, 1);
    EXPECT_TRUE(savePicture(*window, "map", "main_window_full_matrix"));
}

// The question on a visible owner window, with adaptivity on and the warning enabled in the
// configuration. The dialog is registered in state.forms, which is how CheckAdaptivityBeforeEdit
// reaches it.
class AdaptivityDialog : public ::testing::Test {
protected:
    // The corner is passed as a function, so the dialog asks for the position when it needs it.
    // The lambda reads a member of this fixture.
    AdaptivityDialog() : state(edition, clock, prompts), dialog(state, &owner, [this] { return corner; })
    {
        addSizedBlocks(state);
        state.forms.FrmAbilAutoAdat = &dialog;
        state.startup.config.AdaptivityWarningEnabled = true;
        state.link.EcuBlocks[EcuBlockIndex::Settings].Values[2] = 0x24;
        // The sample dictionary of the install tree, first language.
        QFile current(languageDir.filePath(QStringLiteral("dmx.con")));
        EXPECT_TRUE(current.open(QIODevice::WriteOnly));
        current.write("0\r\n");
        current.close();
        ClsLingue& dictionary = state.language.LanguageDictionary;
        dictionary.setPathDizionario(sourcePath("/install/lng/dmx.diz"));
        dictionary.setPathAttualeLingua(current.fileName());
        dictionary.LoadDizionario();
        owner.setWindowTitle(QStringLiteral("Main"));
        owner.resize(800, 600);
        owner.show();
    }

    Edition edition = makeFirstEdition();
    RealClock clock;
    RecordingPrompts prompts;
    ProgramState state;
    QTemporaryDir languageDir;
    QWidget owner;
    QPoint corner {40, 500};
    // Last member, so that it is destroyed before the owner, the corner and the state it refers
    // to.
    FrmAbilAutoAdat dialog;
};

// Checks inside the timer see the question while CheckAdaptivityBeforeEdit is still blocked. Yes
// ends that call with request 27 posted and leaves the same dialog on screen as a small reminder.
TEST_F(AdaptivityDialog, YesShrinksToTheBlinkingReminderAndReplaceClosesIt)
{
    QTimer::singleShot(50, &dialog, [this] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.CmdSi->isVisible());
        EXPECT_FALSE(dialog.CmdReplace->isVisible());
        // At 15 twips a pixel the outer size is 392 x 152; the frame takes 6 x 25. The reminder
        // below follows the same sum: 193 x 74 becomes 187 x 49.
        EXPECT_EQ(dialog.size(), QSize(386, 127)); // 5880 x 2280 twips less the frame
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Main"));
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0xC7, 0xD5, 0xFA));
        EXPECT_TRUE(dialog.font().bold());
        EXPECT_EQ(dialog.CmdSi->text(), QStringLiteral("Yes"));
        EXPECT_TRUE(dialog.TxtMsg->text().endsWith(QStringLiteral("\n\nSwitch the adaptivity off before editing?")));
        render(dialog, QStringLiteral("adaptivity_question"));
        dialog.CmdSi->click();
    });
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.link.PendingRequest, 27);
    EXPECT_TRUE(dialog.reminderShown());
    EXPECT_TRUE(dialog.CmdReplace->isVisible());
    EXPECT_FALSE(dialog.CmdSi->isVisible());
    EXPECT_EQ(dialog.size(), QSize(187, 49)); // 2895 x 1110 twips less the frame
    EXPECT_EQ(dialog.pos(), corner + QPoint(15, 15));

    // Each call flips the background, so two calls are one full blink.
    dialog.Lampeggio();
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::yellow));
    render(dialog, QStringLiteral("adaptivity_reminder"));
    dialog.Lampeggio();
    EXPECT_NE(dialog.palette().color(QPalette::Window), QColor(Qt::yellow));

    // With the mailbox taken, Replace must neither overwrite the request nor close the reminder,
    // or the change would be lost unnoticed.
    state.link.PendingRequest = 11;
    dialog.CmdReplace->click();
    EXPECT_TRUE(dialog.isVisible()); // refused: the reminder stays
    state.link.PendingRequest = 0;
    dialog.CmdReplace->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.link.PendingRequest, 27);
    // The patch value is 0x24 without bit 0x20; the other bit, 0x04, must survive. The list holds
    // one entry although request 27 was posted twice.
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{1, 2, 0x04}}));
    EXPECT_EQ(state.startup.values.AdaptivityDialogState, 1);
}

// Both ways out return -1, the same as Yes does, so the result does not tell the answers apart.
// The No key sets AdaptivityWarningDeclined; the close box leaves it at 0.
TEST_F(AdaptivityDialog, NoAndTheCloseBoxEndTheQuestionWithoutWriting)
{
    QTimer::singleShot(50, &dialog, [this] { dialog.CmdNo->click(); });
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.shell.AdaptivityWarningDeclined, 1);
    EXPECT_FALSE(dialog.isVisible());
    // Puts the flag back so that the second half starts undeclined and can show whether closing
    // sets it.
    state.shell.AdaptivityWarningDeclined = 0;
    QTimer::singleShot(50, &dialog, [this] { dialog.close(); });
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.shell.AdaptivityWarningDeclined, 0);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.startup.values.AdaptivityDialogState, 1);
}

} // namespace
