#pragma once

#include <QObject>

// Esc closes an open drop-down list or menu with its key press; the pages
// act on Esc at its release, which then reaches the control under the
// closed list. The guard keeps that one release from the pages, so the Esc
// only closes the list. One for the program, on the application object.
class PopupEscGuard final : public QObject {
public:
    explicit PopupEscGuard(QObject* parent);
    ~PopupEscGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool releaseClosesAPopup_ = false;
};
