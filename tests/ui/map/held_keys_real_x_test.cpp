// Keys held down on a real X server: a server of its own (Xvfb, started here
// on a free display), keys faked through its XTest extension, repeated by the
// server's own auto-repeat. The program as the installer gets it, on the
// stand-in; the ECU read back after each hold.
#include "base/file_helpers.h"
#include "editions/edition.h"
#include "program/program_state.h"
#include "shell/page_table.h"
#include "support/ecu_read_back.h"
#include "support/private_home.h"
#include "support/stand_in_window.h"
#include "ui/controls/design_fonts.h"
#include "ui/controls/input_rules.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/shell/mdi_frm.h"

#include <QApplication>
#include <QCursor>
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
    void tap(KeySym key)
    {
        queue(key, true, 60);
        queue(key, false, 60);
    }
    void holdFor(KeySym key, int ms)
    {
        queue(key, true, ms);
        queue(key, false, 100);
    }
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
        sendNext(done);
        return StandIn::waitFor([&] { return done; }, 60000);
    }

private:
    struct Key {
        KeySym key;
        bool down;
        int pauseMs;
    };
    void queue(KeySym key, bool down, int pauseMs) { keys_.push_back({key, down, pauseMs}); }
    void sendNext(bool& done)
    {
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
