#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Key preview for a page: Esc released anywhere on the page, on the page
// itself or on any of its controls, runs the page's Esc action before the
// focused control sees the key.
class EscKeyPreview final : public QObject {
public:
    // Watches the page and every control it holds now; owned by the page.
    EscKeyPreview(QWidget& page, std::function<void()> onEsc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEsc_;
};
