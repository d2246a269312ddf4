#pragma once

#include <QStringList>
#include <QtGlobal>

// What the display tick calls on the compensation tables pop-up (page 8).
class FrmCompensaOps {
public:
    virtual ~FrmCompensaOps() = default;
    // Live markers over the current column of each table.
    virtual void VisualizzaPuntoTabella() {}
    // A marked bad-bit slider becomes request 7; else an edit that came
    // while another request ran is written.
    virtual void RichiediAggiornamentoBlocco3() {}
    // The page's grids from the compensation blocks, and back into the
    // blocks and their write frames. Without the page nothing is refreshed.
    virtual void AggiornaTabelledaVettori() {}
    virtual void AggiornaVettoridaTabelle() {}
    // Texts and font, at every entry of page 8.
    virtual void CaricaLingua() {}
    // Lays out the view Visualizza asks for.
    virtual void RidisegnaCompensazioni() {}
    // The threshold lists from the configuration lines.
    virtual void RiempiComboSwitch(const QStringList& FileArr) { (void)FileArr; }
    // The map page (2, 12 or 19) that opened the pop-up.
    virtual qint32 Parito() { return parito_; }
    virtual void SetParito(qint32 page) { parito_ = page; }
    // The tables shown on entry: 0 all of them.
    virtual qint32 Visualizza() { return visualizza_; }
    virtual void SetVisualizza(qint32 view) { visualizza_ = view; }

private:
    qint32 parito_ = 0;
    qint32 visualizza_ = 0;
};
