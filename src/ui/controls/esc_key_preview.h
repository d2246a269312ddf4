#pragma once

#include "ui/controls/page_key_presses.h"

#include <QObject>

#include <functional>

class QWidget;

// Key preview for a page: Esc released anywhere on the page, on the page
// itself or on any of its controls, runs the page's Esc action before the
// focused control sees the key. Only an Esc pressed on the page acts: the
// release of the Esc that closed a message box does nothing.
class EscKeyPreview final : public QObject {
public:
    // Watches the page and every control it holds now; owned by the page.
    EscKeyPreview(QWidget& page, std::function<void()> onEsc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEsc_;
    PageKeyPresses* presses_;
};
