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
// press nothing anywhere. One for the program, on the application object,
// made where the application is.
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

    void noteShortcutCheck(const QKeyEvent& key);
    void notePress(const QKeyEvent& key, QWidget& receiver);
    bool releaseReaches(const QKeyEvent& key, const QWidget& receiver);
    bool repeatReaches(const QKeyEvent& key, const QWidget& receiver) const;

    std::map<int, Press> presses_;
};
