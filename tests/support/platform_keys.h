#pragma once

// Keys as the window system delivers them (`PlatformKeys`): each to the
// window that has the focus when it arrives, through the shortcut check, to
// that window's focus control of the moment, with the key's place on the
// keyboard (an X11 key code) and a time. A held key repeats as X11 repeats
// it: a release and a press of one moment, which Qt marks as repeated only
// when it had read the press before it handled the release.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

// One key of a US keyboard under X11: its key code, and what it gives
// without and with Shift.
struct KeyboardKey {
    quint32 scanCode;
    int key;
    QString text;
    int shiftedKey;
    QString shiftedText;
};

namespace UsKeys {
inline const KeyboardKey Return{36, Qt::Key_Return, QStringLiteral("\r"), Qt::Key_Return, QStringLiteral("\r")};
inline const KeyboardKey Space{65, Qt::Key_Space, QStringLiteral(" "), Qt::Key_Space, QStringLiteral(" ")};
inline const KeyboardKey Escape{9, Qt::Key_Escape, QStringLiteral("\x1b"), Qt::Key_Escape, QStringLiteral("\x1b")};
inline const KeyboardKey Equal{21, Qt::Key_Equal, QStringLiteral("="), Qt::Key_Plus, QStringLiteral("+")};
inline const KeyboardKey Minus{20, Qt::Key_Minus, QStringLiteral("-"), Qt::Key_Underscore, QStringLiteral("_")};
inline const KeyboardKey Backspace{22, Qt::Key_Backspace, QStringLiteral("\b"), Qt::Key_Backspace,
                                   QStringLiteral("\b")};
inline const KeyboardKey Right{114, Qt::Key_Right, {}, Qt::Key_Right, {}};
inline const KeyboardKey Down{116, Qt::Key_Down, {}, Qt::Key_Down, {}};
inline const KeyboardKey Shift{50, Qt::Key_Shift, {}, Qt::Key_Shift, {}};
inline const KeyboardKey Control{37, Qt::Key_Control, {}, Qt::Key_Control, {}};
inline const KeyboardKey Alt{64, Qt::Key_Alt, {}, Qt::Key_Alt, {}};
inline const KeyboardKey Digit2{11, Qt::Key_2, QStringLiteral("2"), Qt::Key_At, QStringLiteral("@")};

// A letter key, its capital with Shift.
inline KeyboardKey letter(QChar c)
{
    static const char rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0\0zxcvbnm";
    const char lower = c.toLower().toLatin1();
    quint32 code = 0;
    for (quint32 i = 0; i < sizeof rows; ++i)
        if (rows[i] == lower)
            code = 24 + i;
    const int key = Qt::Key_A + (lower - 'a');
    return {code, key, QString(QChar(lower)), key, QString(QChar(lower)).toUpper()};
}
} // namespace UsKeys

// The German keyboard's plus key, right of the 'ü': '*' with Shift.
namespace GermanKeys {
inline const KeyboardKey Plus{35, Qt::Key_Plus, QStringLiteral("+"), Qt::Key_Asterisk, QStringLiteral("*")};
} // namespace GermanKeys

// How a repeat's release and press come from X11 to the program.
enum class RepeatMarks { Marked, Unmarked };

class PlatformKeys {
public:
    // Each key event after the one before, from the event loop, so that what
    // a key opens (a dialog's loop, a box) takes the keys that follow.
    static constexpr int RepeatInterval = 40; // X11's 25 a second

    void press(const KeyboardKey& key) { queue(QEvent::KeyPress, key, false, nextTime()); }
    void release(const KeyboardKey& key) { queue(QEvent::KeyRelease, key, false, nextTime()); }
    void stroke(const KeyboardKey& key)
    {
        press(key);
        release(key);
    }
    void type(const QString& text)
    {
        for (QChar c : text) {
            const bool capital = c.isUpper();
            if (capital)
                press(UsKeys::Shift);
            stroke(c == QLatin1Char(' ') ? UsKeys::Space : UsKeys::letter(c));
            if (capital)
                release(UsKeys::Shift);
        }
    }
    // `repeats` repeats of a key that is down: one release and one press of
    // one moment each. Marked, the two come in one batch, as when Qt had read
    // both; unmarked, the press comes a turn of the event loop later.
    void repeat(const KeyboardKey& key, int repeats, RepeatMarks marks = RepeatMarks::Unmarked)
    {
        for (int i = 0; i < repeats; ++i) {
            const ulong time = nextTime();
            const bool marked = marks == RepeatMarks::Marked;
            queue(QEvent::KeyRelease, key, marked, time, marked ? Next::InTheSameBatch : Next::NextTurn);
            queue(QEvent::KeyPress, key, marked, time);
        }
    }
    // `check` runs in its turn among the keys.
    void then(std::function<void()> check) { checks_.emplace(queued_, std::move(check)); }
    void hold(const KeyboardKey& key, int repeats, RepeatMarks marks = RepeatMarks::Unmarked)
    {
        press(key);
        repeat(key, repeats, marks);
        release(key);
    }
    // Runs the events queued so far, each `RepeatInterval` after the one
    // before; true once all were delivered and what they started (a dialog's
    // loop) has returned.
    bool run(int timeoutMs = 60000)
    {
        done_ = false;
        QTimer::singleShot(0, &lifetime_, [this] { deliverNext(done_); });
        QElapsedTimer clock;
        clock.start();
        while (!(done_ && delivering_ == 0) && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done_ && delivering_ == 0;
    }

private:
    // When the event after this one comes.
    enum class Next { AfterAnInterval, NextTurn, InTheSameBatch };
    struct Sent {
        QEvent::Type type;
        KeyboardKey key;
        bool autoRepeat;
        ulong time;
        Next next;
    };

    void queue(QEvent::Type type, const KeyboardKey& key, bool autoRepeat, ulong time,
               Next next = Next::AfterAnInterval)
    {
        events_.push_back({type, key, autoRepeat, time, next});
        ++queued_;
    }

    ulong nextTime() { return time_ += RepeatInterval; }

    void deliverNext(bool& done)
    {
        for (auto c = checks_.find(sentCount_); c != checks_.end(); c = checks_.find(sentCount_)) {
            const std::function<void()> check = std::move(c->second);
            checks_.erase(c);
            check();
        }
        if (events_.empty()) {
            done = true;
            return;
        }
        std::vector<Sent> batch{events_.front()};
        events_.pop_front();
        while (batch.back().next == Next::InTheSameBatch && !events_.empty()) {
            batch.push_back(events_.front());
            events_.pop_front();
        }
        sentCount_ += batch.size();
        // The next one is scheduled first: the delivery may run a dialog's loop.
        const int interval = batch.back().next == Next::NextTurn ? 0 : RepeatInterval;
        QTimer::singleShot(interval, &lifetime_, [this] { deliverNext(done_); });
        ++delivering_;
        for (const Sent& sent : batch)
            handOver(sent);
        QWindowSystemInterface::flushWindowSystemEvents();
        --delivering_;
    }

    // The window with the focus. A window that was hidden leaves it to the
    // window it belongs to, as a window manager gives it back.
    static QWindow* focusWindow()
    {
        QWindow* window = QGuiApplication::focusWindow();
        if (window && window->isVisible())
            return window;
        QWindow* next = window ? window->transientParent() : nullptr;
        if (!next || !next->isVisible()) {
            next = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowHandle() && !next)
                    next = w->windowHandle();
        }
        if (next) {
            next->requestActivate();
            QWindowSystemInterface::flushWindowSystemEvents();
        }
        return next;
    }

    // To the window with the focus, as the platform hands a key to Qt.
    // The modifiers are those held before the event, as X11 reports them.
    void handOver(const Sent& sent)
    {
        const bool shifted = shift_;
        const Qt::KeyboardModifiers modifiers = heldModifiers();
        const quint32 nativeModifiers = (shift_ ? 1 : 0) | (control_ ? 4 : 0) | (alt_ ? 8 : 0);
        const int code = shifted ? sent.key.shiftedKey : sent.key.key;
        // With Control or Alt down a key types nothing.
        const QString text = control_ || alt_ ? QString() : shifted ? sent.key.shiftedText : sent.key.text;
        noteModifier(sent);
        QWindow* window = focusWindow();
        if (!window)
            return;
        QWindowSystemInterface::handleExtendedKeyEvent(window, sent.time, sent.type, code, modifiers, sent.key.scanCode,
                                                       0, nativeModifiers, text, sent.autoRepeat);
    }

    Qt::KeyboardModifiers heldModifiers() const
    {
        Qt::KeyboardModifiers held;
        held.setFlag(Qt::ShiftModifier, shift_);
        held.setFlag(Qt::ControlModifier, control_);
        held.setFlag(Qt::AltModifier, alt_);
        return held;
    }

    void noteModifier(const Sent& sent)
    {
        const bool down = sent.type == QEvent::KeyPress;
        if (sent.key.key == Qt::Key_Shift)
            shift_ = down;
        else if (sent.key.key == Qt::Key_Control)
            control_ = down;
        else if (sent.key.key == Qt::Key_Alt)
            alt_ = down;
    }

    std::deque<Sent> events_;
    std::map<std::size_t, std::function<void()>> checks_; // by the count of events sent before
    std::size_t queued_ = 0;
    std::size_t sentCount_ = 0;
    ulong time_ = 1000;
    int delivering_ = 0;
    // A run cut short leaves its next delivery behind: it goes with the keys.
    QObject lifetime_;
    bool done_ = false;
    bool shift_ = false;
    bool control_ = false;
    bool alt_ = false;
};
