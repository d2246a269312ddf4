/*
 * Exercises the scan-tool window with no ECU behind it. The fixture fills the blocks of the
 * program state by hand, puts the dictionaries into a temporary folder and shows the window, and
 * the tests send it mouse and key events. What came of them is read from the boxes recorded in
 * prompts, from the window's marks, from the block-19 patches staged in state.requests, and from
 * the widgets themselves.
 */
#include "editions/edition.h"
#include "support/test_paths.h"
#include "link/ecu_block.h"
#include "pages/scantool/scan_tool_window.h"
#include "session/request_codes.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/scantool/frm_tester.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window offscreen on the shipped dictionaries, with OBD ready and the
// slots 8..15 all taken by other PIDs.
class ScanToolWindow : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        // QFile::copy creates no folders, so lng must exist before the dictionaries are copied
        // into it.
        QDir(root.path()).mkpath(QStringLiteral("lng"));
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (const char* name : {"PIDs$01$02.ini", "DTC_DESC.ini", "INFO_DESC.OBD"})
            ASSERT_TRUE(QFile::copy(sourcePath("/install/lng/") + QLatin1String(name),
                                    root.filePath(QStringLiteral("lng/")) + QLatin1String(name)));
        // The root folder and all blocks are set before the window is made, so neither its
        // constructor nor Show meets an empty block.
        state.startup.paths.RootFolder = root.path();
        QList<EcuBlock>& b = state.link.EcuBlocks;
        b.resize(EcuBlockCount);
        b[EcuBlockIndex::LiveData].Values = QList<qint32>(60, 0);
        b[EcuBlockIndex::LiveData].Values[37] = 1;
        b[EcuBlockIndex::Settings].Values = {0, 0, 0x04};
        b[EcuBlockIndex::ObdData].Values = {1, 6};
        EcuBlock& block19 = b[EcuBlockIndex::ObdSettings3];
        block19.Values = QList<qint32>(62, 0xFF);
        block19.FieldTypes = QStringList(62, QStringLiteral("UB"));
        // Slots 8 to 15 run from 5 to 0x1C and leave out 0x0D, which therefore finds no free
        // place, while 0x04 sits in slot 6, outside them. The tests below rely on both, and on
        // 0x0C being in slot 10.
        const int slotPids[16] = {3, 6, 7, 8, 9, 0x15, 4, 1, 5, 0x0B, 0x0C, 0x0E, 0x0F, 0x10, 0x11, 0x1C};
        for (int s = 0; s < 16; ++s)
            block19.Values[s] = slotPids[s];
        window = std::make_unique<FrmTester>(state, &main);
        window->Show();
        // Boxes raised while the window opened are dropped, so each test counts its own from zero.
        prompts.shown.clear();
    }
    // The window goes first, while main, the folder and the state it was built on still exist.
    void TearDown() override { window.reset(); }

    // Returns -1 when no row has the PID. Hidden rows count as hits here, so a row found is not
    // proof that it can be clicked.
    int rowOfPid(int pid) const
    {
        const ScanGrid& g = window->scanGrid();
        for (int r = 1; r < g.rowCount(); ++r)
            if (g.text(r, 0) == QString::number(pid) + QLatin1Char(' '))
                return r;
        return -1;
    }
    // A click on the row's name, away from the group picture.
    void clickRow(int row)
    {
        QTableWidget* grid = window->gridWidget();
        grid->scrollToItem(grid->item(row, 1));
        const QRect cell = grid->visualItemRect(grid->item(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    void toggle(int pid)
    {
        const int row = rowOfPid(pid);
        ASSERT_GT(row, 0) << "no row for PID " << pid;
        clickRow(row);
        ASSERT_EQ(window->gridWidget()->currentRow(), row);
        QTest::keyClick(window->gridWidget(), Qt::Key_Space);
    }
    // Replaces the text of both fields and commits them together with one Return in the second.
    // The fields must be showing, since a hidden one cannot take the focus; the tests check
    // fieldsShown first.
    void enterHiddenFields(const QString& target, const QString& priority)
    {
        for (auto [field, text] : {std::pair {window->targetField(), target}, {window->priorityField(), priority}}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        QTest::keyClick(window->priorityField(), Qt::Key_Return);
    }
    bool fieldsShown() const { return window->targetField()->isVisible() && window->priorityField()->isVisible(); }
    // Not the opposite of fieldsShown: with one field up and the other down both give false, so a
    // toggle that moved only one field fails either check.
    bool fieldsHidden() const { return window->targetField()->isHidden() && window->priorityField()->isHidden(); }

    QTemporaryDir root;
    QWidget main;
    std::unique_ptr<FrmTester> window;
};

TEST_F(ScanToolWindow, TheSelectionRefusesANinthFreePidAndAFixedOne)
{
    // All eight free slots are taken, so this PID would be the ninth; 0x04 further down is refused
    // with another text because it stands in a fixed slot.
    toggle(0x0D);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, window->tables().text(6));
    EXPECT_TRUE(window->marks().grid) << "the block-19 write follows in every case";
    toggle(0x04);
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].text, window->tables().text(25));
}

TEST_F(ScanToolWindow, NothingIsStagedWhileARequestIsPending)
{
    const QList<ParamPatch> before = state.requests.Block19Patches;
    // Stands for a request in flight; the test does not clear it, so it holds for the toggle and
    // for the fields alike.
    state.link.PendingRequest = REQ_WRITE_BLK19;
    // 0x0C is already in slot 10, so a full list cannot be what stops this change.
    toggle(0x0C);
    QTest::keyClick(window->gridWidget(), Qt::Key_P, Qt::ShiftModifier);
    ASSERT_TRUE(fieldsShown());
    // Both texts have the right number of fitting items, so it is the pending request and not a
    // bad item that keeps them from being staged.
    enterHiddenFields("1 2 3 4 5 6 7 8", "1 2 3 4 5 6");
    EXPECT_EQ(state.requests.Block19Patches, before);
    EXPECT_FALSE(window->marks().grid);
    EXPECT_FALSE(window->marks().target);
}

TEST_F(ScanToolWindow, HiddenFieldsRefuseItemsTheirFieldsCannotHold)
{
    const QList<ParamPatch> before = state.requests.Block19Patches;
    // Each case has one bad field beside a good one. The double blank in the first leaves the
    // fifth target item empty, and 300 in the second is too large for its field. The message names
    // the bad field.
    struct Case {
        const char* target;
        const char* priority;
        const char* message;
    } cases[] {
        {"1 2 3 4  6 7 8 9", "1 2 3 4 5 6", "TxtTarget.Text: Error!, 8 number"},
        {"1 2 3 4 5 6 7 8", "1 2 3 4 5 300", "TxtPrio.Text: Error!, 6 number"},
    };
    QTest::keyClick(window->gridWidget(), Qt::Key_P, Qt::ShiftModifier);
    ASSERT_TRUE(fieldsShown());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        prompts.shown.clear();
        enterHiddenFields(c.target, c.priority);
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, c.message);
        // Nothing is staged by halves: the good field of the pair is held back together with the
        // bad one.
        EXPECT_EQ(state.requests.Block19Patches, before);
        EXPECT_FALSE(window->marks().target);
    }
    // The ninth target item is passed over, so 8 target and 6 priority items make the 14 patches.
    enterHiddenFields("1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6");
    EXPECT_EQ(state.requests.Block19Patches.size(), 14);
    EXPECT_TRUE(window->marks().target);
}

// One Shift+P shows the target and priority fields, the next hides them,
// whether the grid or the window has the keyboard.
TEST_F(ScanToolWindow, ShiftPTogglesTheHiddenFieldsOnce)
{
    // Qt hands a key the grid does not accept on to its parent. If both acted on one press, the
    // fields would toggle twice and end as they began. Each round ends with the fields hidden, as
    // the next one needs.
    for (QWidget* target : {static_cast<QWidget*>(window->gridWidget()), static_cast<QWidget*>(window.get())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        ASSERT_TRUE(fieldsHidden());
        QTest::keyClick(target, Qt::Key_P, Qt::ShiftModifier);
        EXPECT_TRUE(fieldsShown());
        QTest::keyClick(target, Qt::Key_P, Qt::ShiftModifier);
        EXPECT_TRUE(fieldsHidden());
    }
}

// The row the installer moved to with the mouse and the arrow keys stays
// current when the selection view is filled again.
TEST_F(ScanToolWindow, TheSelectionKeepsTheRowTheInstallerMovedTo)
{
    const int start = rowOfPid(0x0D);
    ASSERT_GT(start, 0);
    clickRow(start);
    QTest::keyClick(window->gridWidget(), Qt::Key_Down);
    QTest::keyClick(window->gridWidget(), Qt::Key_Down);
    const int moved = window->gridWidget()->currentRow();
    // Asks only for a row further down, because Down skips hidden rows and two presses may move
    // more than two rows.
    ASSERT_GT(moved, start);
    QTest::mouseClick(window->button(FrmTester::CmdSelPid), Qt::LeftButton);
    EXPECT_EQ(window->gridWidget()->currentRow(), moved);
    // Showing the hidden fields must not move the current row either.
    QTest::keyClick(window->gridWidget(), Qt::Key_P, Qt::ShiftModifier);
    EXPECT_EQ(window->gridWidget()->currentRow(), moved);
}

// The window does not scale its controls: a larger window leaves the buttons
// and fields where they were and gives the grid the room, the message box
// staying centred on it.
TEST_F(ScanToolWindow, AResizeGivesTheGridTheRoomAndMovesNoButton)
{
    QList<QRect> before;
    for (int b = 0; b < FrmTester::ButtonCount; ++b)
        before << window->button(FrmTester::Button(b))->geometry();
    const QRect target = window->targetField()->geometry();
    window->resize(window->width() + 150, window->height() + 90);
    // Lets waiting resize and layout events run before the positions are read.
    QApplication::processEvents();
    for (int b = 0; b < FrmTester::ButtonCount; ++b)
        EXPECT_EQ(window->button(FrmTester::Button(b))->geometry(), before[b]) << b;
    EXPECT_EQ(window->targetField()->geometry(), target);
    const QRect grid = window->gridWidget()->geometry();
    // The grid keeps 4 pixels free on the left, 12 on the right, 44 above and 38 below: a window
    // of 800 by 600 gives a grid of 784 by 518.
    EXPECT_EQ(grid, QRect(4, 44, window->width() - 16, window->height() - 44 - 38));
    EXPECT_EQ(window->messageBox()->geometry().center(), grid.center());
    EXPECT_EQ(window->messageBox()->width(), grid.width() / 2);
}

// The report button with no program to show the report: the report is
// written and the refusal is said.
TEST_F(ScanToolWindow, TheReportButtonSaysSoWhenNoBrowserOpensTheReport)
{
    // SetUp does not copy scan.html, so the report tests add it themselves; the report is written
    // beside it as ScanOut.html.
    ASSERT_TRUE(QFile::copy(sourcePath("/install/lng/scan.html"), root.filePath("lng/scan.html")));
    QStringList asked;
    // Takes the place of the viewer: it notes the path it was asked to open and answers false, as
    // when nothing opens the report.
    window->setReportOpener([&](const QString& path) {
        asked << path;
        return false;
    });
    QTest::mouseClick(window->button(FrmTester::Command1), Qt::LeftButton);
    ASSERT_EQ(asked, QStringList {root.filePath("lng/ScanOut.html")});
    EXPECT_TRUE(QFile::exists(asked[0]));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "No association for file extension: " + asked[0]);
}

// The window's own viewer with a command that shows nothing: one that ends
// with a failure, as xdg-open does without a program for the file, and one
// that does not start at all. Either way a box names the report.
TEST_F(ScanToolWindow, TheReportButtonSaysSoWhenTheViewerCommandShowsNothing)
{
    ASSERT_TRUE(QFile::copy(sourcePath("/install/lng/scan.html"), root.filePath("lng/scan.html")));
    const QString report = root.filePath("lng/ScanOut.html");
    for (const QString& command : {QStringLiteral("false"), root.filePath(QStringLiteral("no-such-viewer"))}) {
        SCOPED_TRACE(command.toStdString());
        // A box left from the first command would satisfy the wait in the second round at once.
        prompts.shown.clear();
        window->reportViewer().setCommand(command);
        QTest::mouseClick(window->button(FrmTester::Command1), Qt::LeftButton);
        // The command runs as a process of its own and fails in its own time, so the box is
        // awaited here, unlike in the test with the opener.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown.isEmpty(); }, 20000));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, "No association for file extension: " + report);
        EXPECT_TRUE(QFile::exists(report));
    }
}

} // namespace
