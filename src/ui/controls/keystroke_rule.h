#pragma once

#include <QObject>
#include <QPointer>

#include <map>

class QApplication;
class QKeyEvent;
class QWidget;

// One keystroke, one action, for the whole program. A key's release reaches
// only the control its press reached (or that control's parents, which the
// press passed through): the release of a key that a box, a dialog, a
// drop-down or a menu took at its press lands nowhere once they have gone.
// A held Enter, Esc or Space repeats nothing: its repeats confirm, cancel or
// press nothing anywhere. A key is told by where it is on the keyboard, so a
// release whose symbol a modifier changed during the keystroke still ends
// it. One for the program, on the application object, made where the
// application is.
class KeystrokeRule final : public QObject {
public:
    explicit KeystrokeRule(QApplication& app);
    ~KeystrokeRule() override;
    KeystrokeRule(const KeystrokeRule&) = delete;
    KeystrokeRule& operator=(const KeystrokeRule&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where one key's last press went.
    struct Press {
        QPointer<QWidget> receiver;
        const QEvent* event = nullptr;
        // A drop-down or a menu was open at its shortcut check: it took the
        // key, even where it closed before the press was sent on.
        bool byPopup = false;
        bool pressSent = false;
        const QEvent* release = nullptr;
    };

    // The last release: the window system may send a repeat as a release
    // and a press of one moment without marking them as repeated.
    struct Release {
        qint64 key = 0;
        quint64 timestamp = 0;
    };

    bool repeats(const QKeyEvent& key) const;
    void noteShortcutCheck(const QKeyEvent& key);
    void notePress(const QKeyEvent& key, QWidget& receiver);
    void notePassedRepeat(const QKeyEvent& key);
    bool releaseReaches(const QKeyEvent& key, const QWidget& receiver);
    bool repeatReaches(const QKeyEvent& key, const QWidget& receiver) const;

    std::map<qint64, Press> presses_;
    Release lastRelease_;
};
