#include "ui/controls/keystroke_rule.h"

#include "ui/controls/design_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

bool confirmsCancelsOrPresses(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Space;
}

// A held Space in a text box types spaces: there it presses nothing. An
// editable drop-down takes the keys of its own text box.
bool typesText(const QWidget& widget)
{
    const auto* dropDown = qobject_cast<const QComboBox*>(&widget);
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)
           || qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget)
           || (dropDown && dropDown->isEditable());
}

// The key's place on the keyboard where the platform tells it, else its code:
// with Shift the '=' key gives '+', and Shift may go up before the key.
qint64 physicalKey(const QKeyEvent& key)
{
    constexpr qint64 scanCodes = qint64(1) << 32;
    return key.nativeScanCode() != 0 ? scanCodes | key.nativeScanCode() : key.key();
}

bool repeatActsOnce(const QKeyEvent& key, const QWidget& receiver)
{
    return confirmsCancelsOrPresses(key.key()) && !(key.key() == Qt::Key_Space && typesText(receiver));
}

bool isKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

// The press or release passed up from `first` to a window around it.
bool isOrHolds(const QWidget& widget, const QWidget* first)
{
    return first && (&widget == first || widget.isAncestorOf(first));
}

bool eat(QKeyEvent& key)
{
    key.accept();
    return true;
}

} // namespace

KeystrokeRule::KeystrokeRule(QApplication& app) { app.installEventFilter(this); }

KeystrokeRule::~KeystrokeRule()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeystrokeRule::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here: only key events are looked at.
    if (!isKeyEvent(event->type()))
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    auto& key = *static_cast<QKeyEvent*>(event);
    if (!widget || isModifierKey(key.key()))
        return QObject::eventFilter(watched, event);
    if (repeats(key)) {
        if (repeatActsOnce(key, *widget))
            return eat(key);
        if (event->type() == QEvent::KeyRelease && !repeatReaches(key, *widget))
            return eat(key);
        if (event->type() == QEvent::KeyPress)
            notePassedRepeat(key);
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        noteShortcutCheck(key);
        break;
    case QEvent::KeyPress:
        notePress(key, *widget);
        break;
    default:
        lastRelease_ = {physicalKey(key), key.timestamp()};
        if (!releaseReaches(key, *widget))
            return eat(key);
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeystrokeRule::repeats(const QKeyEvent& key) const
{
    if (key.isAutoRepeat())
        return true;
    // A release and a press of the same key at the same moment: the key is
    // held, and its repeat came before the window system could mark it.
    return key.type() != QEvent::KeyRelease && key.timestamp() != 0 && key.timestamp() == lastRelease_.timestamp
           && physicalKey(key) == lastRelease_.key;
}

void KeystrokeRule::noteShortcutCheck(const QKeyEvent& key)
{
    // The check comes once, before the press: a new keystroke. A drop-down
    // may close at it, and the press then goes on to the control beneath.
    Press press;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        press.receiver = popup;
        press.byPopup = true;
    }
    presses_[physicalKey(key)] = press;
}

void KeystrokeRule::notePress(const QKeyEvent& key, QWidget& receiver)
{
    Press& press = presses_[physicalKey(key)];
    const bool passedUp = press.pressSent && press.event == &key && isOrHolds(receiver, press.receiver);
    const bool takenByPopup = press.byPopup && !press.pressSent;
    press.pressSent = true;
    press.event = &key;
    if (passedUp || takenByPopup)
        return;
    press.receiver = &receiver;
    press.byPopup = false;
    press.release = nullptr;
}

void KeystrokeRule::notePassedRepeat(const QKeyEvent& key)
{
    // A repeat the control took is a press of its own: its release ends it.
    if (const auto found = presses_.find(physicalKey(key)); found != presses_.end())
        found->second.release = nullptr;
}

bool KeystrokeRule::releaseReaches(const QKeyEvent& key, const QWidget& receiver)
{
    const auto found = presses_.find(physicalKey(key));
    if (found == presses_.end())
        return false;
    Press& press = found->second;
    // One release for each press; the same one on its way up to the parents.
    if (press.release && press.release != &key)
        return false;
    const bool reaches = press.byPopup ? press.receiver && (press.receiver == &receiver
                                                             || press.receiver->isAncestorOf(&receiver))
                                       : isOrHolds(receiver, press.receiver);
    if (reaches)
        press.release = &key;
    return reaches;
}

bool KeystrokeRule::repeatReaches(const QKeyEvent& key, const QWidget& receiver) const
{
    const auto found = presses_.find(physicalKey(key));
    return found != presses_.end() && isOrHolds(receiver, found->second.receiver);
}
