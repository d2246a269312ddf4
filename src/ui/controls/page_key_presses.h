#pragma once

#include "ui/controls/seen_press.h"

#include <QObject>

class QKeyEvent;
class QWidget;

// SeenPress for a whole page: the last key pressed anywhere, noted when it was
// pressed on the page or on any control it holds (those it gets later
// included), before the controls' own handlers take it. A page acting on a
// key's release acts only on a key pressed on it, not on the Esc that closed
// a message box.
class PageKeyPresses final : public QObject {
public:
    // Owned by the page.
    explicit PageKeyPresses(QWidget& page);
    bool take(const QKeyEvent& release) { return seen_.take(release); }
    // True for the release of an Esc the page did not see pressed: that of a
    // message box, which the page passes over.
    bool foreignEsc(const QKeyEvent& release);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& page_;
    SeenPress seen_;
};
