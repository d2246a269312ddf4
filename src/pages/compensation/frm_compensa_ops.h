#pragma once

#include <QtGlobal>

// What the display tick calls on the compensation tables pop-up (page 8).
class FrmCompensaOps {
public:
    virtual ~FrmCompensaOps() = default;
    // Live markers over the current column of each table.
    virtual void VisualizzaPuntoTabella() {}
    // A marked bad-bit slider becomes request 7.
    virtual void RichiediAggiornamentoBlocco3() {}
    // The map page (2, 12 or 19) that opened the pop-up.
    virtual qint32 Parito() { return 0; }
    // Set by a map page before it opens the pop-up: the view to show and the
    // page to return to.
    virtual void SetVisualizza(qint32 view) { (void)view; }
    virtual void SetParito(qint32 page) { (void)page; }
};
