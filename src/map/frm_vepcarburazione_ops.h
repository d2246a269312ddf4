#pragma once

#include <QByteArray>

// What the core calls on the simplified map page.
class FRM_VEPCarburazioneOps {
public:
    virtual ~FRM_VEPCarburazioneOps() = default;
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
};
