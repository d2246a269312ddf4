#pragma once

class QEvent;
class QKeyEvent;

// One keystroke, one action, for a control that acts on a key's release: it
// acts only on the release of a press it saw. The release of an Enter that a
// dialog or a message box took at its press, and that lands on the control
// once they have gone, does nothing there.
class SeenPress {
public:
    // Notes the first press of a key (not a repeat, not a modifier, which
    // leaves the key it modifies noted); the release of any other key then
    // acts on nothing.
    void note(const QKeyEvent& press);
    void forget() { key_ = 0; }
    // True for the release (not a repeat) of the key last noted, which it
    // forgets.
    bool take(const QKeyEvent& release);
    // Notes the control's presses and forgets them when it loses the focus.
    void watch(const QEvent& event);

private:
    int key_ = 0;
};
