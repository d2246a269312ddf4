#pragma once

#include <QByteArray>

// What the core calls on the simplified map page.
class FRM_VEPCarburazioneOps {
public:
    virtual ~FRM_VEPCarburazioneOps() = default;
    // Fills the page's grid from the map, each cell times the factor.
    virtual void CaricaMatriceInGriglia(const QByteArray& map, qint32 factor)
    {
        (void)map;
        (void)factor;
    }
    // The easy-view text box from the map's first cell.
    virtual void CaricaMatriceInTextEasy(quint8 cell, qint32 factor)
    {
        (void)cell;
        (void)factor;
    }
    // The release and power settings after the compensation was written.
    virtual void CaricaRilascioePotenza() {}
    // Puts the breakpoint axes into the headings of the page's grid GrdSmall.
    virtual void CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
    {
        (void)rpmAxis;
        (void)injTimeAxis;
    }
    // Enables the page's buttons by the session state.
    virtual void AbilitaTasti() {}
    // Display tick, on every tick: live rpm, injection time and bars.
    virtual void AggiornaXY() {}
    // A pending release or full-power button of the map pages: request 15.
    virtual void GestioneRichieste() {}
    // The hidden simplified-map toggle follows the descriptor; its pending
    // click becomes request 58.
    virtual void AggiornaCursMappaSmall() {}
    // Marks the live point on the small grid.
    virtual void VisualizzaPuntoMatrice(qint32 row, qint32 column)
    {
        (void)row;
        (void)column;
    }
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // Page entry: grid set up for editing and reloaded from the map.
    virtual void CambiaTipoGriglia(qint32 pageId) { (void)pageId; }
    // The easy face or the grid face; the whole-map keys wait for
    // CmdAbilModifica on every entry.
    virtual void SetEasyFace(bool easy) { (void)easy; }
    // The hidden map-mode toggle and the switch to the line, full access only.
    virtual void SetFullAccessKeysVisible(bool visible) { (void)visible; }
    virtual void SetCmdOBDMobileEnabled(bool enabled) { (void)enabled; }
    // The keyboard focus to the grid, or to the easy face's value box.
    virtual void TakeKeyboardFocus() {}
};
