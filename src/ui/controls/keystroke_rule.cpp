#include "ui/controls/keystroke_rule.h"

#include "ui/controls/design_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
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

// A held Space in a text box types spaces: there it presses nothing.
bool typesText(const QWidget& widget)
{
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)
           || qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget);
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
    if (key.isAutoRepeat()) {
        if (repeatActsOnce(key, *widget))
            return eat(key);
        if (event->type() == QEvent::KeyRelease && !repeatReaches(key, *widget))
            return eat(key);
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
        if (!releaseReaches(key, *widget))
            return eat(key);
        break;
    }
    return QObject::eventFilter(watched, event);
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
    presses_[key.key()] = press;
}

void KeystrokeRule::notePress(const QKeyEvent& key, QWidget& receiver)
{
    Press& press = presses_[key.key()];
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

bool KeystrokeRule::releaseReaches(const QKeyEvent& key, const QWidget& receiver)
{
    const auto found = presses_.find(key.key());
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
    const auto found = presses_.find(key.key());
    return found != presses_.end() && isOrHolds(receiver, found->second.receiver);
}
