// Keys held down on a real X server: a server of its own (Xvfb, started here
// on a free display), keys faked through its XTest extension, repeated by the
// server's own auto-repeat. The program as the installer gets it, on the
// stand-in; the ECU read back after each hold. ctest runs each test case of
// each edition by itself, each with a server of its own.
#include "base/file_helpers.h"
#include "editions/edition.h"
#include "program/program_state.h"
#include "shell/page_table.h"
#include "access/access_levels.h"
#include "access/access_passwords.h"
#include "link/ecu_block.h"
#include "support/ecu_read_back.h"
#include "support/full_level_login.h"
#include "support/private_home.h"
#include "support/stand_in_window.h"
#include "ui/controls/design_fonts.h"
#include "ui/controls/input_rules.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/map_page_keys.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/message_box_prompts.h"
#include "forms/param_top_bar_ops.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/shell/mdi_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macros that clash with GoogleTest's and Qt's names.
#undef Bool
#undef None
#undef Status
#undef KeyPress
#undef KeyRelease

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>

namespace {

// An X server of this process's own, on the first free display.
class OwnXServer {
public:
    OwnXServer()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            failure_ = "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM); // gone with the tests, however they end
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            failure_ = "no process for Xvfb";
            return;
        }
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&waiting, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            failure_ = "Xvfb did not start (is package xvfb installed?)";
        else
            display_ = ":" + number;
    }
    ~OwnXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    const std::string& display() const { return display_; }
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string failure_;
};

std::string& noXServer()
{
    static std::string reason;
    return reason;
}

FrmEnterValue* shownValueDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<FrmEnterValue*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The keyboard as XTest fakes it: the server sees keys go down and up and
// repeats a held one itself. The keys are queued, then sent from the event
// loop, each after its pause, so that a dialog's loop that a key opens goes
// on getting them.
class FakeKeyboard {
public:
    FakeKeyboard() : display_(XOpenDisplay(nullptr)) {}
    ~FakeKeyboard()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    bool usable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    void pointAt(const QPoint& global)
    {
        XTestFakeMotionEvent(display_, -1, global.x(), global.y(), 0);
        XFlush(display_);
        QTest::qWait(50);
    }
    // A key down or up, the next one `pauseMs` later.
    void press(KeySym key, int pauseMs) { queue(key, true, pauseMs); }
    void release(KeySym key, int pauseMs) { queue(key, false, pauseMs); }
    void tap(KeySym key, int pauseAfterMs = 60)
    {
        queue(key, true, 60);
        queue(key, false, pauseAfterMs);
    }
    void holdFor(KeySym key, int ms)
    {
        queue(key, true, ms);
        queue(key, false, 100);
    }
    // `check` runs in its turn among the keys, once the key before it has
    // come round to the program.
    void then(std::function<void()> check) { keys_.push_back({0, false, 0, std::move(check)}); }
    // Sends what was queued; true once it was sent. A value dialog the keys
    // left up is cancelled with Esc, so that the test goes on.
    bool run(bool& dialogLeftUp)
    {
        bool done = false;
        QTimer watch;
        watch.setInterval(2000);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (done && shownValueDialog() && keys_.empty()) {
                dialogLeftUp = true;
                tap(XK_Escape);
                sendNext(done);
            }
        });
        watch.start();
        // From the event loop, so that a box shown from it first takes the keys.
        QTimer::singleShot(0, [this, &done] { sendNext(done); });
        return StandIn::waitFor([&] { return done; }, 60000);
    }

private:
    struct Key {
        KeySym key;
        bool down;
        int pauseMs;
        std::function<void()> check;
    };
    void queue(KeySym key, bool down, int pauseMs) { keys_.push_back({key, down, pauseMs, {}}); }
    void sendNext(bool& done)
    {
        while (!keys_.empty() && keys_.front().check) {
            const std::function<void()> check = std::move(keys_.front().check);
            keys_.pop_front();
            check();
        }
        if (keys_.empty()) {
            done = true;
            return;
        }
        const Key key = keys_.front();
        keys_.pop_front();
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key.key), key.down ? 1 : 0, 0);
        XFlush(display_);
        QTimer::singleShot(key.pauseMs, [this, &done] { sendNext(done); });
    }

    Display* display_;
    std::deque<Key> keys_;
};

int largestChange(const QByteArray& before, const QByteArray& after)
{
    int largest = 0;
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i)
        largest = std::max(largest, std::abs(quint8(after[i]) - quint8(before[i])));
    return largest;
}

class HeldKeysOnARealXServer : public StandInWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    bool settled() { return StandIn::waitForFreeMailbox(*state); }

    // The program online on the stand-in, its window with the keyboard.
    void start(FakeKeyboard& keyboard)
    {
        ASSERT_TRUE(keyboard.usable()) << "the X server has no XTest extension";
        ASSERT_NO_FATAL_FAILURE(startProgram(GetParam() ? makeSecondEdition() : makeFirstEdition(),
                                             "[engine]\r\nkey = 0\r\nengine = 0\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Where the focus goes back to once a dialog has gone, without a window manager.
        keyboard.pointAt(window->mapToGlobal(window->rect().center()));
    }
    void focus(QWidget* control)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        control->setFocus();
    }

    // Each editor's grid, opened with the mailbox free.
    struct Editor {
        const char* name;
        std::function<QTableWidget*()> open;
        int block; // -1: the map
        bool bothEditions = true; // the second edition has no lambda emulation
    };
    std::vector<Editor> editors()
    {
        auto* matrix = dynamic_cast<FrmMatrix*>(state->forms.FrmMatrix);
        auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
        auto* compensation = dynamic_cast<FrmCompensa*>(state->forms.FrmCompensa);
        auto* lambda = dynamic_cast<FRM_VEPLambda*>(state->forms.FRM_VEPLambda);
        auto* changeover = dynamic_cast<FRM_VEPCommutazione*>(state->forms.FRM_VEPCommutazione);
        EXPECT_TRUE(matrix && simplified && compensation && lambda && changeover);
        return {
            {"full map", [=, this] { window->SelezioneScheda(Pages::FullMap); return matrix->GrdInj; }, -1},
            {"simplified map",
             [=, this] { window->SelezioneScheda(Pages::SimplifiedMap); return simplified->GrdSmall; }, -1},
            {"compensation",
             [=, this] {
                 window->SelezioneScheda(Pages::FullMap);
                 openCompensationPage(*state, 0);
                 return compensation->table(CompTable::GasTemperature);
             },
             EcuBlockIndex::GasTempCompensation},
            {"lambda emulation",
             [=, this] {
                 window->SelezioneScheda(Pages::StartMenu);
                 state->forms.ParamTopBar->BUT_Menu_Click(4);
                 if (!lambda->GrdEmul->isEnabled()) {
                     lambda->CmbAbilEmula->setFocus();
                     QTest::keyClick(lambda->CmbAbilEmula, Qt::Key_Down);
                     settled();
                 }
                 return lambda->GrdEmul;
             },
             EcuBlockIndex::LambdaEmulation, false},
            {"changeover delays",
             [=, this] {
                 window->SelezioneScheda(Pages::StartMenu);
                 window->SelezioneScheda(Pages::Changeover);
                 changeover->CmdSwtchRitardo_Click();
                 return changeover->GrdTemp;
             },
             EcuBlockIndex::ChangeoverDelays},
        };
    }
    QTableWidget* openGrid(const Editor& editor)
    {
        if (!settled())
            return nullptr;
        QTableWidget* grid = editor.open();
        return settled() && grid->isVisible() && grid->isEnabled() ? grid : nullptr;
    }
    // What the editor's table holds in the ECU.
    QByteArray ecuTable(const Editor& editor)
    {
        if (editor.block < 0)
            return ecuFuelMap(*state);
        QByteArray values;
        for (qint32 v : ecuBlockValues(*state, editor.block))
            values += QByteArray::number(v) + ' ';
        return values;
    }

    // The map's largest change in the ECU from `act()`.
    int ecuChangeOf(FakeKeyboard& keyboard)
    {
        EXPECT_TRUE(settled());
        const QByteArray before = ecuFuelMap(*state);
        bool dialogLeftUp = false;
        EXPECT_TRUE(keyboard.run(dialogLeftUp));
        EXPECT_FALSE(dialogLeftUp) << "the keys left the value dialog up";
        EXPECT_TRUE(StandIn::waitFor([] { return !shownValueDialog(); }, 5000)) << "the value dialog stayed up";
        EXPECT_TRUE(settled());
        return largestChange(before, ecuFuelMap(*state));
    }
};

// Enter held in the value dialog, Space held on the step key, a second each:
// the ECU holds one edit, as after a short keystroke.
TEST_P(HeldKeysOnARealXServer, EnterInTheValueDialogAndSpaceOnTheStepKeyWriteOneEdit)
{
    if (!noXServer().empty())
        GTEST_SKIP() << noXServer();
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable()) << "the X server has no XTest extension";
    ASSERT_NO_FATAL_FAILURE(startProgram(GetParam() ? makeSecondEdition() : makeFirstEdition(),
                                         "[engine]\r\nkey = 0\r\nengine = 0\r\n"));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    auto* matrix = dynamic_cast<FrmMatrix*>(state->forms.FrmMatrix);
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    ASSERT_TRUE(matrix && simplified);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Where the focus goes back to once the dialog has gone, without a window manager.
    keyboard.pointAt(window->mapToGlobal(window->rect().center()));
    const auto confirmTwo = [&](int heldMs) {
        keyboard.tap(XK_Return); // opens the value dialog at its release
        for (int i = 0; i < 4; ++i)
            keyboard.tap(XK_BackSpace);
        keyboard.tap(XK_2);
        keyboard.holdFor(XK_Return, heldMs);
    };
    const auto step = [&](int heldMs) { keyboard.holdFor(XK_space, heldMs); };
    struct Row {
        const char* name;
        qint32 page;
        std::function<QWidget*()> control;
        std::function<void(int heldMs)> act;
    };
    const Row rows[] = {
        {"Enter in the full map's value dialog", Pages::FullMap, [&] { return matrix->GrdInj; }, confirmTwo},
        {"Enter in the simplified map's value dialog", Pages::SimplifiedMap, [&] { return simplified->GrdSmall; },
         confirmTwo},
        {"Space on the full map's step key", Pages::FullMap, [&] { return matrix->CmdUp; }, step},
        {"Space on the simplified map's step key", Pages::SimplifiedMap, [&] { return simplified->CmdUp; }, step},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->SelezioneScheda(row.page);
        ASSERT_TRUE(settled());
        const auto run = [&](int heldMs) {
            if (row.page == Pages::FullMap)
                matrix->GrdInj->setCurrentCell(3, 3);
            else
                simplified->GrdSmall->setCurrentCell(1, 1);
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            row.control()->setFocus();
            row.act(heldMs);
            return ecuChangeOf(keyboard);
        };
        const int once = run(60);
        ASSERT_GT(once, 0) << "a short keystroke wrote nothing";
        EXPECT_EQ(run(1000), once);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// On every editor's grid: a held Enter brings the value dialog up once and
// its repeats confirm nothing in it; a held Esc in the dialog cancels the
// value typed and the page stays. The ECU keeps what it held.
TEST_P(HeldKeysOnARealXServer, EnterHeldOnEveryGridOpensTheValueDialogOnceAndEscHeldInItCancels)
{
    if (!noXServer().empty())
        GTEST_SKIP() << noXServer();
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(start(keyboard));
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel(program));
    for (const Editor& editor : editors()) {
        SCOPED_TRACE(editor.name);
        if (GetParam() && !editor.bothEditions)
            continue;
        QTableWidget* grid = openGrid(editor);
        ASSERT_NE(grid, nullptr);
        const qint32 page = state->shell.CurrentPage;
        const QByteArray before = ecuTable(editor);
        bool dialogUp = false;
        bool left = false;
        grid->setCurrentCell(1, 1);
        focus(grid);
        keyboard.holdFor(XK_Return, 1000);
        keyboard.then([&] { dialogUp = shownValueDialog() != nullptr; });
        // The dialog goes at its next look at its answer, a tenth of a
        // second at most: the next key comes at an installer's pace.
        keyboard.tap(XK_Escape, 400);
        qint32 afterTheTap = -1;
        bool goneAfterTheTap = false;
        keyboard.then([&] {
            goneAfterTheTap = !shownValueDialog();
            afterTheTap = state->shell.CurrentPage;
        });
        keyboard.tap(XK_Return); // opens the value dialog at its release
        keyboard.tap(XK_BackSpace);
        keyboard.tap(XK_2);
        keyboard.holdFor(XK_Escape, 1000);
        EXPECT_TRUE(keyboard.run(left));
        EXPECT_TRUE(dialogUp) << "the held Enter's dialog was gone before the Esc";
        EXPECT_TRUE(goneAfterTheTap) << "the Esc left the held Enter's dialog up";
        EXPECT_EQ(afterTheTap, page) << "the Esc that cancelled the held Enter's dialog left the page";
        EXPECT_FALSE(left) << "the held Esc left the value dialog up";
        EXPECT_TRUE(StandIn::waitFor([] { return !shownValueDialog(); }, 5000));
        ASSERT_TRUE(settled());
        EXPECT_EQ(state->shell.CurrentPage, page) << "a repeat of the held Esc left the page";
        EXPECT_EQ(ecuTable(editor), before) << "the cancelled value reached the ECU";
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// Enter held in the value dialog of the compensation, lambda and changeover
// grids: the value is written once and no other dialog comes up from the
// repeats; the ECU holds what the page shows.
TEST_P(HeldKeysOnARealXServer, EnterHeldInTheValueDialogOfTheSettingsGridsWritesTheValueOnce)
{
    if (!noXServer().empty())
        GTEST_SKIP() << noXServer();
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(start(keyboard));
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel(program));
    for (const Editor& editor : editors()) {
        SCOPED_TRACE(editor.name);
        if (editor.block < 0 || (GetParam() && !editor.bothEditions))
            continue;
        QTableWidget* grid = openGrid(editor);
        ASSERT_NE(grid, nullptr);
        const qint32 page = state->shell.CurrentPage;
        const QList<qint32> before = ecuBlockValues(*state, editor.block);
        grid->setCurrentCell(1, 1);
        focus(grid);
        keyboard.tap(XK_Return); // opens the value dialog at its release
        for (int i = 0; i < 6; ++i)
            keyboard.tap(XK_BackSpace);
        keyboard.tap(XK_2);
        keyboard.holdFor(XK_Return, 1000);
        bool left = false;
        EXPECT_TRUE(keyboard.run(left));
        EXPECT_FALSE(left) << "a repeat of the Enter opened the value dialog again";
        EXPECT_TRUE(StandIn::waitFor([] { return !shownValueDialog(); }, 5000));
        ASSERT_TRUE(settled());
        EXPECT_EQ(state->shell.CurrentPage, page);
        const QList<qint32> after = ecuBlockValues(*state, editor.block);
        EXPECT_NE(after, before) << "the value was not written";
        EXPECT_EQ(after, state->link.EcuBlocks[editor.block].Values);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// A step key held with Shift on the compensation, changeover and lambda
// grids, Shift let go first or the key let go while Shift is down: either
// way the key gives another symbol at its release than at its press ('='
// and '+', '-' and '_'). Once the key is up the cell stops where it was let
// go, and the ECU holds what the page shows.
TEST_P(HeldKeysOnARealXServer, AStepKeyHeldWithShiftStopsTheCellWhereItWasLetGo)
{
    if (!noXServer().empty())
        GTEST_SKIP() << noXServer();
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(start(keyboard));
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel(program));
    const std::vector<Editor> all = editors();
    const auto named = [&](const char* name) -> const Editor& {
        return *std::find_if(all.begin(), all.end(), [name](const Editor& e) { return !strcmp(e.name, name); });
    };
    const struct {
        const Editor& editor;
        KeySym key;
        bool shiftUpFirst = true;
    } rows[] = {{named("compensation"), XK_equal},
                {named("compensation"), XK_minus},
                {named("lambda emulation"), XK_minus, false},
                {named("changeover delays"), XK_equal},
                {named("changeover delays"), XK_minus, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.editor.name);
        SCOPED_TRACE(row.key == XK_equal ? "'='" : "'-'");
        SCOPED_TRACE(row.shiftUpFirst ? "Shift let go first" : "the key let go with Shift down");
        if (GetParam() && !row.editor.bothEditions)
            continue;
        QTableWidget* grid = openGrid(row.editor);
        ASSERT_NE(grid, nullptr);
        grid->setCurrentCell(1, 1);
        focus(grid);
        const auto cell = [grid] { return grid->item(1, 1) ? grid->item(1, 1)->text() : QString(); };
        const QString before = cell();
        QString letGo;
        QString aLittleLater;
        const auto afterTheRelease = [&] {
            letGo = cell();
            // Longer than a few of the hold's steps.
            StandIn::waitFor([] { return false; }, 600);
            aLittleLater = cell();
        };
        if (row.shiftUpFirst) {
            keyboard.press(XK_Shift_L, 60);
            keyboard.press(row.key, 1000);
            keyboard.release(XK_Shift_L, 200);
            keyboard.release(row.key, 100);
            keyboard.then(afterTheRelease);
        } else {
            keyboard.press(row.key, 800);
            keyboard.press(XK_Shift_L, 400);
            keyboard.release(row.key, 100);
            keyboard.then(afterTheRelease);
            keyboard.release(XK_Shift_L, 60);
        }
        bool left = false;
        EXPECT_TRUE(keyboard.run(left));
        EXPECT_NE(letGo, before) << "the hold stepped nothing";
        EXPECT_EQ(aLittleLater, letGo) << "the cell went on stepping with the key up";
        ASSERT_TRUE(settled());
        EXPECT_EQ(ecuBlockValues(*state, row.editor.block), state->link.EcuBlocks[row.editor.block].Values);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// A key held on the program's boxes over the full map's grid, a question and
// the failure box it leads to: the key answers the question once, and its
// repeats reach neither the next box nor the grid beneath.
TEST_P(HeldKeysOnARealXServer, AKeyHeldOnABoxAnswersItOnceAndReachesNeitherTheNextBoxNorThePage)
{
    if (!noXServer().empty())
        GTEST_SKIP() << noXServer();
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(start(keyboard));
    auto* matrix = dynamic_cast<FrmMatrix*>(state->forms.FrmMatrix);
    ASSERT_NE(matrix, nullptr);
    const QString question = QStringLiteral("Replace the existing file?");
    const QString failure = QStringLiteral("Communication with the ECU failed");
    const auto shownBox = [](const QString& text) -> QMessageBox* {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() && box->text() == text ? box : nullptr;
    };
    const struct {
        const char* name;
        KeySym key;
        UserPrompts::Answer answer;
    } rows[] = {
        {"Enter", XK_Return, UserPrompts::Answer::Yes},
        {"Space", XK_space, UserPrompts::Answer::Yes},
        {"Esc", XK_Escape, UserPrompts::Answer::No},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        matrix->GrdInj->setCurrentCell(3, 3);
        focus(matrix->GrdInj);
        const QByteArray map = ecuFuelMap(*state);
        std::optional<UserPrompts::Answer> answer;
        bool boxesDone = false;
        bool nextBoxUp = false;
        bool dialogUp = false;
        QTimer::singleShot(0, [&] {
            answer = MessageBoxPrompts().showMessage(state->edition.windowTitle, question,
                                                     UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
            MessageBoxPrompts().showMessage(state->edition.windowTitle, failure, UserPrompts::Icon::Critical,
                                            UserPrompts::Buttons::Ok);
            boxesDone = true;
        });
        keyboard.then([&] {
            EXPECT_TRUE(QTest::qWaitFor([&] {
                QMessageBox* box = shownBox(question);
                return box && QGuiApplication::focusWindow() == box->windowHandle();
            }));
        });
        keyboard.holdFor(row.key, 1000);
        keyboard.then([&] {
            if (FrmEnterValue* dialog = shownValueDialog()) {
                dialogUp = true;
                dialog->close(); // its close box cancels it
            }
            if (QMessageBox* box = shownBox(failure)) {
                nextBoxUp = true;
                box->button(QMessageBox::Ok)->click();
            }
        });
        bool left = false;
        EXPECT_TRUE(keyboard.run(left));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxesDone; }));
        EXPECT_EQ(answer, row.answer);
        EXPECT_TRUE(nextBoxUp) << "a repeat answered the box that came next";
        EXPECT_FALSE(dialogUp || left) << "a repeat opened the grid's value dialog";
        EXPECT_EQ(state->shell.CurrentPage, Pages::FullMap) << "a repeat left the page";
        ASSERT_TRUE(settled());
        EXPECT_EQ(ecuFuelMap(*state), map);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// Keys held on the switch panel: Enter and Space change nothing in the ECU
// (the panel acts on a click), Esc leaves for the start menu. In the login a
// held letter types its repeats and a held Enter submits the entry once.
TEST_P(HeldKeysOnARealXServer, KeysHeldOnTheSwitchPanelAndInTheLoginActOnce)
{
    if (!noXServer().empty())
        GTEST_SKIP() << noXServer();
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(start(keyboard));
    QWidget* panel = window->form(ShellForm::FrmCommutatore);
    ASSERT_TRUE(panel && panel->isVisible());
    constexpr int SwitchLedsParam = 49; // block 1: the switch's LEDs, the fuel in use
    const struct {
        const char* name;
        KeySym key;
        qint32 page;
    } rows[] = {
        {"Enter", XK_Return, Pages::FullMap},
        {"Space", XK_space, Pages::FullMap},
        {"Esc", XK_Escape, Pages::StartMenu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        const QList<qint32> live = ecuBlockValues(*state, EcuBlockIndex::LiveData);
        const QList<qint32> extended = ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings);
        focus(panel);
        keyboard.holdFor(row.key, 1000);
        bool left = false;
        EXPECT_TRUE(keyboard.run(left));
        ASSERT_TRUE(settled());
        EXPECT_EQ(state->shell.CurrentPage, row.page);
        EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings), extended);
        EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::LiveData).value(SwitchLedsParam),
                  live.value(SwitchLedsParam)) << "the switch changed fuel";
        EXPECT_EQ(prompts.shown.size(), 0);
    }

    SCOPED_TRACE("the login");
    AccessPasswordStore store;
    store.setHash(AccessPassword::FullAccessPassword, hashPassword(QStringLiteral("WRENCHY"), 64));
    ASSERT_TRUE(saveAccessPasswords(accessPasswordsPath(program.standIn.root()), store));
    auto* menu = dynamic_cast<FRM_VEPMenu*>(state->forms.FRM_VEPMenu);
    ASSERT_NE(menu, nullptr);
    window->SelezioneScheda(Pages::StartMenu);
    menu->Image1_MouseUp(7);
    const QPointer<FrmPw> login = menu->loginDialog();
    ASSERT_TRUE(login && login->isVisible());
    login->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login));
    login->Text1->setFocus();
    const auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            keyboard.tap(XStringToKeysym(std::string(1, *c).c_str()));
    };
    // Past the server's first repeat delay (660 ms) at 25 repeats a second.
    keyboard.holdFor(XK_n, 1000);
    QString typed;
    keyboard.then([&] {
        if (!login)
            return;
        typed = login->Text1->text();
        login->Text1->clear();
    });
    type("wrench");
    type("y");
    keyboard.holdFor(XK_Return, 1000);
    bool left = false;
    EXPECT_TRUE(keyboard.run(left));
    EXPECT_GT(typed.size(), 2) << "the held letter typed no repeats";
    EXPECT_TRUE(!login || !login->isVisible()) << "the login stayed up";
    EXPECT_EQ(state->shell.AccessLevel, AccessLevelFull);
    EXPECT_EQ(state->shell.CurrentPage, Pages::StartMenu);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, HeldKeysOnARealXServer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

} // namespace

int main(int argc, char** argv)
{
    PrivateHome home;
    TakeFileSizeLimitAsWriteError();
    ::testing::InitGoogleTest(&argc, argv);
    const OwnXServer server;
    std::optional<QApplication> app;
    if (server.failure().empty()) {
        qputenv("DISPLAY", server.display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        noXServer() = server.failure();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app.emplace(argc, argv);
    const auto inputRules = installInputRules(*app);
    useDesignFontSubstitutes();
    return RUN_ALL_TESTS();
}
