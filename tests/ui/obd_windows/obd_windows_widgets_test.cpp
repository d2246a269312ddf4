/*
 * Checks the viewer, the mini window and the prompt one at a time on a state the tests fill by
 * hand, with no program or ECU running. A test writes blocks, tables or modes into the state,
 * shows a window, calls its refresh or timer method directly, and reads the widgets and the posted
 * request back. Nothing here serves the request mailbox, so a request stays in it until the test
 * clears it, which also lets a test play a busy link. The windows are locals parented to the
 * fixture's main window.
 */
#include "session/request_codes.h"
#include "support/obd_windows_fixture.h"
#include "ui/controls/lv_button.h"
#include "ui/obd/frm_calcolovacuum.h"
#include "ui/obd/frm_mappetta.h"
#include "ui/obd/frm_obd_mobile.h"
#include "forms/frm_obd_ops.h"
#include "forms/forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Supplies the OBD page's two threshold lists without building the page; the prompt reads them
// through the form table to show the next threshold.
class ThresholdLists final : public FrmObdOps {
public:
    QStringList CmbSogliaVacItems() const override { return load; }
    QStringList CmbSOH_RPM_ADATItems() const override { return rpm; }
    QStringList load;
    QStringList rpm;
};

// Puts known threshold lists and a titled main window behind the windows under test.
class ObdWindowsWidgets : public ObdWindowsTest {
protected:
    ObdWindowsWidgets()
    {
        // Sixteen loads from 0 to 90 in steps of 6, so index 1 is "6".
        for (int i = 0; i < 16; ++i)
            lists.load << QString::number(i * 6);
        // Nine speeds from 1000 to 5000 in steps of 500, so index 1 is "1500".
        for (int i = 0; i < 9; ++i)
            lists.rpm << QString::number(1000 + 500 * i);
        state.forms.FrmObd = &lists;
        mainWindow.setWindowTitle(QStringLiteral("TORVIN OBD main"));
    }

    ThresholdLists lists;
    // Parent of the windows under test. As locals of a test they are destroyed before this member,
    // so the parent never deletes them.
    QWidget mainWindow;
};

// The names a file dialog lists in its folder view.
QStringList listedNames(const QFileDialog& dialog)
{
    QStringList names;
    for (const QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        // A file dialog has further item views, such as its side bar; these two object names pick
        // its list and detail views of the folder.
        const bool folderView = view->objectName() == QLatin1String("listView")
                                || view->objectName() == QLatin1String("treeView");
        if (!folderView || !view->isVisible() || !view->model())
            continue;
        // The model covers more than the open folder, so rows are counted and read below the
        // view's root index.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
    }
    // Sorting makes the result independent of the view's order, so an expected list must be sorted
    // too.
    names.sort();
    names.removeDuplicates();
    return names;
}

// Answers the viewer's file dialog once it is open: notes what it lists
// (waiting for its folder to be read), then types the name and presses Enter.
class DialogAnswer {
public:
    DialogAnswer(QStringList expected, QString typed) : expected_(std::move(expected)), typed_(std::move(typed))
    {
        // The timer keeps firing inside a modal dialog's own event loop, where the test's next
        // statement cannot run. The object must therefore exist before the click that opens the
        // dialog.
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] { answerWhenOpen(); });
        poll_.start();
    }
    // Turns true when the dialog is found, not when it has closed, so callers also wait until no
    // modal widget is active.
    bool answered() const { return answered_; }
    QStringList listed;
    QString nameFilter;
    // Qt's own widget dialog, whatever dialog the desktop would give.
    bool qtsOwn = false;

private:
    void answerWhenOpen()
    {
        // The cast gives null both when nothing modal is open and when the modal widget is not a
        // file dialog; the timer then simply tries again.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered_)
            return;
        // Stopping and marking come first because the wait below runs the event loop, which could
        // otherwise enter this method again.
        poll_.stop();
        answered_ = true;
        (void)QTest::qWaitFor([&] { return listedNames(*dialog) == expected_; });
        listed = listedNames(*dialog);
        nameFilter = dialog->selectedNameFilter();
        qtsOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without the name field nothing can be typed, so the dialog is closed to let the blocked
        // click return.
        if (!name) {
            dialog->reject();
            return;
        }
        name->setFocus();
        QTest::keyClicks(name, typed_);
        QTest::keyClick(name, Qt::Key_Return);
        // If Return did not close the dialog, rejecting it keeps the test from hanging in the
        // modal loop.
        if (dialog->isVisible())
            dialog->reject();
    }

    QStringList expected_;
    QString typed_;
    QTimer poll_;
    bool answered_ = false;
};

TEST_F(ObdWindowsWidgets, TheViewersFileDialogsListTheTablesAndConfigurationFiles)
{
    QTemporaryDir folder;
    state.startup.paths.DataFolder = folder.path();
    const QString ext = state.edition.savedConfigExtension;
    for (const QString& name : {QStringLiteral("stored.tun"), QStringLiteral("saved.") + ext, QStringLiteral("notes.txt")}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TRisult]\r\n00\r\n");
    }
    // Already in sorted order, as listedNames() returns it. The text file is left out because the
    // dialog's filter must hide it.
    const QStringList bothKinds {QStringLiteral("saved.") + ext, QStringLiteral("stored.tun")};
    FrmMappetta viewer(state, &mainWindow);
    viewer.Show();

    DialogAnswer openAnswer(bothKinds, QStringLiteral("stored.tun"));
    QTest::mouseClick(viewer.CmdMappaOpen(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openAnswer.answered() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(openAnswer.listed, bothKinds) << openAnswer.nameFilter.toStdString();
    // Choosing a file does not load it: the viewer leaves the path in the session and posts a
    // request for the link to serve.
    EXPECT_EQ(state.link.PendingRequest, REQ_SEND_RESULT_TABLE);
    EXPECT_EQ(state.session.ConfigFileToLoad, folder.filePath(QStringLiteral("stored.tun")));

    // Clearing the mailbox makes sure that the request checked after the save is the save's own.
    state.link.PendingRequest = 0;
    DialogAnswer saveAnswer(bothKinds, QStringLiteral("new"));
    QTest::mouseClick(viewer.CmdMappaSave(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveAnswer.answered() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(saveAnswer.listed, bothKinds) << saveAnswer.nameFilter.toStdString();
    EXPECT_TRUE(saveAnswer.qtsOwn) << "only Qt's own dialog asks about the name with the suffix it adds";
    EXPECT_EQ(state.link.PendingRequest, REQ_SAVE_CONFIG_FILE);
    // The typed name has no suffix; the dialog adds the edition's extension, which gives "new."
    // plus that extension.
    EXPECT_EQ(state.requests.ConfigFileToSave, folder.filePath(QStringLiteral("new.") + ext));
}

TEST_F(ObdWindowsWidgets, TheViewerLoadsAtItsShowingAndUnloadsToAHiddenFreshWindow)
{
    FrmMappetta viewer(state, &mainWindow);
    // The value decides the band width set at showing: 0x40 gives 128 here, and 0 gives 64 at the
    // second showing below.
    setValue(EcuBlockIndex::GasParameters, 33, 0x40);
    setValue(EcuBlockIndex::ObdSettings2, 44, 0);
    EXPECT_EQ(state.shell.MappettaOpen, 0);
    viewer.Show();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(state.shell.MappettaOpen, 1);
    EXPECT_EQ(state.session.LoadBandWidth, 128);
    EXPECT_EQ(viewer.windowTitle(), mainWindow.windowTitle());
    EXPECT_TRUE(viewer.Timer1().isActive());
    QTableWidget* grid = viewer.GrdMappetta();
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_EQ(grid->item(0, 8)->text(), QStringLiteral("4096"));
    // The heading of the fifteenth band starts with 15 * 128 = 1920.
    EXPECT_EQ(grid->item(15, 0)->text(), QStringLiteral("1920 0"));

    viewer.close();
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(state.shell.MappettaOpen, 0);
    EXPECT_FALSE(viewer.Timer1().isActive());
    // Changed while the window is hidden, so the 64 expected next proves that a new showing reads
    // the parameters again and keeps nothing from the first.
    setValue(EcuBlockIndex::GasParameters, 33, 0);
    viewer.Show();
    EXPECT_EQ(state.session.LoadBandWidth, 64);
    EXPECT_EQ(state.shell.MappettaOpen, 1);
}

TEST_F(ObdWindowsWidgets, TheViewerRefreshReadsTheTablesShowsThemAndMarksTheOperatingCell)
{
    FrmMappetta viewer(state, &mainWindow);
    viewer.Show();
    // The bytes are signed cells: 0x80 is 128 - 256 = -128 and 0x7F is 127, the two ends of the
    // range.
    state.tables.ObdResultMap = table({{0, 0, 0x80}, {14, 7, 0x7F}});
    viewer.AggiornaVariabiliMappettaSatellite();
    // One refresh both posts a read for new tables and draws those already in the state, so the
    // values show without a reply.
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_OBD_TABLES);
    QTableWidget* grid = viewer.GrdMappetta();
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("-128"));
    EXPECT_EQ(grid->item(15, 8)->text(), QStringLiteral("127"));
    // Engine stopped: band 0, column 0.
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(grid->item(1, 1)->background().color(), QColor(255, 255, 0));
    // A click elsewhere: the next refresh takes the highlight back.
    grid->setCurrentCell(5, 5);
    viewer.AggiornaVariabiliMappettaSatellite();
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_NE(grid->item(5, 5)->background().color(), QColor(255, 255, 0));
    // Nothing changed in the table: the grid is not written again.
    grid->item(2, 2)->setText(QStringLiteral("x"));
    viewer.AggiornaVariabiliMappettaSatellite();
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("x"));
}

TEST_F(ObdWindowsWidgets, TheCopyPutsTheWholeTableWithItsHeadingsOnTheClipboard)
{
    FrmMappetta viewer(state, &mainWindow);
    viewer.Show();
    state.tables.ObdResultMap = table({{0, 0, 1}, {14, 7, 0xFF}});
    viewer.AggiornaVariabiliMappettaSatellite();
    viewer.CmdClipMatrix()->click();
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // One heading line and fifteen bands; a line break after the last band would make a
    // seventeenth, empty entry.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], QStringLiteral("\t512\t1024\t1536\t2048\t2560\t3072\t3584\t4096"));
    // Block 14 holds nothing here, so the row headings stay empty.
    EXPECT_EQ(lines[1], QStringLiteral("\t1\t0\t0\t0\t0\t0\t0\t0"));
    // 0xFF is copied as the signed -1. The last line ends in a tab, while the first band's line
    // does not, and the comparison holds the copy to exactly that.
    EXPECT_EQ(lines[15], QStringLiteral("\t0\t0\t0\t0\t0\t0\t0\t-1\t"));
}

TEST_F(ObdWindowsWidgets, TheRegionBarsStandBesideTheGrid)
{
    FrmMappetta viewer(state, &mainWindow);
    // The descriptor is filled before Show(), since the test calls nothing afterwards that would
    // lay the bars out again.
    state.map.MapDescriptor = QByteArray(16, '\0');
    state.map.MapDescriptor[2] = char(5);
    state.map.MapDescriptor[3] = char(10);
    viewer.Show();
    const QTableWidget* grid = viewer.GrdMappetta();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(viewer.ShpRegione(i)->isVisibleTo(&viewer)) << i;
        EXPECT_EQ(viewer.ShpRegione(i)->x(), grid->x() + grid->width()) << i;
    }
    EXPECT_LT(viewer.ShpRegione(0)->y(), viewer.ShpRegione(1)->y());
    // The first two bars are only compared for order; the last must end level with the grid's
    // lower edge.
    EXPECT_EQ(viewer.ShpRegione(2)->geometry().bottom(), grid->geometry().bottom());
}

TEST_F(ObdWindowsWidgets, TheMiniWindowsBarsFollowTheLearnedTable)
{
    Frm_OBD_Mobile mini(state, &mainWindow);
    EXPECT_TRUE(mini.Show());
    state.startup.values.ObdMobileBarsMode = true;
    setValue(EcuBlockIndex::GasParameters, 49, 20);
    // The left mean is (10 + 20 + 30) / 3 = 20, shown with a plus sign. In the middle, 255 and 254
    // are -1 and -2, so the mean is -1.5 and keeps its decimal.
    state.tables.ObdResultMap = table({{0, 0, 10}, {0, 1, 20}, {0, 2, 30}, {2, 3, 255}, {2, 4, 254}});
    mini.AggiornaOBDMobile();
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_OBD_TABLES);
    EXPECT_EQ(mini.group(ObdMobile::Left).averages[0]->text(), QStringLiteral("+20"));
    EXPECT_EQ(mini.group(ObdMobile::Middle).averages[2]->text(), QStringLiteral("-1.5"));
    EXPECT_TRUE(mini.group(ObdMobile::Left).averages[0]->isVisibleTo(&mini));
    EXPECT_EQ(mini.LblRpmL()->text(), QStringLiteral("2000 (RPM)"));
    EXPECT_EQ(mini.LblRpmH()->text(), QStringLiteral("3100 (RPM)"));
    const QFrame* reference = mini.group(ObdMobile::Left).bars[15];
    const QFrame* bar = mini.group(ObdMobile::Left).bars[0];
    // Only the right edges are compared: the bar's width may follow its value, but it has to stay
    // aligned with the others.
    EXPECT_EQ(bar->geometry().right(), reference->geometry().right());
    // The current cell blinks: yellow, then black.
    EXPECT_TRUE(mini.frameYellow(ObdMobile::Left, 0));
    mini.AggiornaOBDMobile();
    EXPECT_FALSE(mini.frameYellow(ObdMobile::Left, 0));
    // The middle group's first band is not the operating cell, so it must not turn yellow in
    // either phase.
    EXPECT_FALSE(mini.frameYellow(ObdMobile::Middle, 0));
}

TEST_F(ObdWindowsWidgets, TheMiniWindowsSamplingMarksAndItsCloseRequest)
{
    Frm_OBD_Mobile mini(state, &mainWindow);
    state.startup.values.ObdMobileInfoMode = 1;
    mini.Show();
    // One sample cell in band 4, column 1 lights the left group's fifth bar over the full
    // container width. In this mode a bar marks presence and not size, and the averages are
    // hidden.
    state.tables.ObdPetrolSamples = table({{4, 1, 3}});
    mini.AggiornaOBDMobile();
    EXPECT_TRUE(mini.group(ObdMobile::Left).bars[4]->isVisibleTo(&mini));
    EXPECT_EQ(mini.group(ObdMobile::Left).bars[4]->width(), mini.group(ObdMobile::Left).container->width());
    EXPECT_FALSE(mini.group(ObdMobile::Left).bars[5]->isVisibleTo(&mini));
    EXPECT_FALSE(mini.group(ObdMobile::Left).averages[0]->isVisibleTo(&mini));
    EXPECT_FALSE(state.startup.values.ObdMobileCloseRequest);
    QByteArray many = table({});
    // Column 0 of bands 0 to 10, at offsets 6, 14 and so on up to 86. These eleven filled cells
    // raise the close request, which the single cell before did not.
    for (int i = 0; i < 11; ++i)
        many[6 + 8 * i] = char(1);
    state.tables.ObdPetrolSamples = many;
    mini.AggiornaOBDMobile();
    EXPECT_TRUE(state.startup.values.ObdMobileCloseRequest);
    // The samples reset: the block layer blanks the bars.
    ASSERT_TRUE(state.tables.SbiancanteObdMobile);
    state.tables.SbiancanteObdMobile();
    state.tables.ObdPetrolSamples = table({});
    mini.AggiornaOBDMobile();
    EXPECT_FALSE(mini.group(ObdMobile::Left).bars[4]->isVisibleTo(&mini));
}

// Kept above the pages, yet a window a person moves by its title bar and
// closes by its close box or Esc: the window manager places it, so the title
// bar is on the screen.
TEST_F(ObdWindowsWidgets, TheMiniWindowIsAMovableToolWindowThatEscCloses)
{
    Frm_OBD_Mobile mini(state, &mainWindow);
    state.startup.values.ObdMobileInfoMode = 1;
    mini.Show();
    // windowHandle() is null until the native window exists, so the flags can be read only after
    // the window has been shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mini));
    const Qt::WindowFlags flags = mini.windowHandle()->flags();
    // The mask separates the window type from the hint bits, which are tested one by one below.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    // Qt sets this attribute when a widget is given an explicit position; left unset, the window
    // manager is free to place the window.
    EXPECT_FALSE(mini.testAttribute(Qt::WA_Moved)) << "pinned at " << mini.x() << "," << mini.y();

    mini.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&mini));
    QTest::keyClick(&mini, Qt::Key_Escape);
    EXPECT_FALSE(mini.isVisible());
    EXPECT_EQ(state.startup.values.ObdMobileInfoMode, 0);
}

TEST_F(ObdWindowsWidgets, ClosingTheMiniWindowByHandEndsBothModes)
{
    Frm_OBD_Mobile mini(state, &mainWindow);
    state.startup.values.ObdMobileInfoMode = 2;
    mini.Show();
    mini.close();
    EXPECT_FALSE(mini.isVisible());
    EXPECT_EQ(state.startup.values.ObdMobileInfoMode, 0);
    state.startup.values.ObdMobileBarsMode = true;
    mini.Show();
    mini.Unload(); // the program's unload keeps the info mode for the reopening command
    EXPECT_FALSE(state.startup.values.ObdMobileBarsMode);
}

TEST_F(ObdWindowsWidgets, ThePromptsStopWaitsForTheMailboxThenPostsTheResetAndCloses)
{
    FrmCalcoloVacuum prompt(state, &mainWindow);
    prompt.CaricaMessaggio(0, QStringLiteral("Suggested: 12"), QString());
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_FALSE(prompt.LblPercVac()->isVisibleTo(&prompt));
    EXPECT_FALSE(prompt.LblVaccumSuggerito()->isVisibleTo(&prompt));
    const QColor before = prompt.messageColour();
    // Queued before the click, because the command asks at once. The Yes only marks the stop; the
    // request is left to the timer.
    prompts.answers = {UserPrompts::Answer::Yes};
    prompt.CmdCancObdBenz()->click();
    EXPECT_TRUE(prompt.stopMarked());
    // A foreign request plays the busy link: the tick must neither overwrite it nor close the
    // prompt.
    state.link.PendingRequest = REQ_READ_OBD_TABLES;
    prompt.Timer1_Timer();
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_EQ(prompt.messageColour(), before); // Stop mode does not blink
    state.link.PendingRequest = 0;
    // With the mailbox free, the same tick posts the reset and closes the prompt.
    prompt.Timer1_Timer();
    EXPECT_EQ(state.link.PendingRequest, REQ_RESET_OBD_PETROL);
    EXPECT_FALSE(prompt.isVisible());
}

// A stop confirmed on one ECU and served once another ECU is connected goes
// out as made from the values the prompt showed, for the executor to drop.
TEST_F(ObdWindowsWidgets, ThePromptsStopKeepsTheEcuItWasConfirmedOn)
{
    FrmCalcoloVacuum prompt(state, &mainWindow);
    const ConnectedEcu confirmedOn {{QByteArrayLiteral("ECU"), {1}}, 4};
    state.link.Connected = confirmedOn;
    prompt.CaricaMessaggio(0, QStringLiteral("Suggested: 12"), QString());
    prompts.answers = {UserPrompts::Answer::Yes};
    prompt.CmdCancObdBenz()->click();
    ASSERT_TRUE(prompt.stopMarked());
    state.link.PendingRequest = REQ_READ_OBD_TABLES;
    prompt.Timer1_Timer();
    state.link.PendingRequest = 0;
    // The new ECU differs from the confirmed one in both parts. If the origin were taken when the
    // request is posted, the reset would carry this ECU and could empty the wrong samples.
    state.link.Connected = {{QByteArrayLiteral("ECU"), {2}}, 5};
    prompt.Timer1_Timer();
    EXPECT_EQ(state.link.PendingRequest, REQ_RESET_OBD_PETROL);
    EXPECT_EQ(state.link.PendingRequestFrom, confirmedOn);
}

TEST_F(ObdWindowsWidgets, ThePromptsSuggestionBlinksAndFollowsTheOperatingPoint)
{
    FrmCalcoloVacuum prompt(state, &mainWindow);
    prompt.CaricaMessaggio(0, QStringLiteral("Drive"), QStringLiteral("Load"));
    EXPECT_TRUE(prompt.LblPercVac()->isVisibleTo(&prompt));
    prompt.Timer1_Timer();
    EXPECT_EQ(prompt.messageColour(), QColor(255, 255, 0));
    // The operating point is at index 0, so the next list item, index 1, is shown: "6 %".
    EXPECT_EQ(prompt.LblPercVac()->text(), lists.load[1] + QStringLiteral(" %"));
    prompt.Timer1_Timer();
    EXPECT_EQ(prompt.messageColour(), QColor(255, 0, 0));
    prompt.CaricaMessaggio(1, QStringLiteral("Drive"), QStringLiteral("Rpm"));
    // The mode change reaches the label on a tick, which now reads the speed list: "1500 Rpm".
    prompt.Timer1_Timer();
    EXPECT_EQ(prompt.LblPercVac()->text(), lists.rpm[1] + QStringLiteral(" Rpm"));
    prompt.CmdEsc()->click();
    EXPECT_FALSE(prompt.isVisible());
}

} // namespace
