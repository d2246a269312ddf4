#pragma once

#include "startup/start_values.h"

#include <QByteArray>
#include <QList>

// What the core calls on the settings page.
class FrmMiscOps {
public:
    virtual ~FrmMiscOps() = default;
    // Refreshes the port buttons from the port list (already sorted by
    // ascending port number).
    virtual void ElencaPorteDisponibili(const QList<ComPort>& ports) { (void)ports; }
    // Shows the ECU's identification beside the program's own image's.
    virtual void VisualizzaDatiCentralina(const QByteArray& ecuId, const QByteArray& imageId)
    {
        (void)ecuId;
        (void)imageId;
    }
    // Fills the settings page's language choice (at the main window's load).
    virtual void ElencaSelezionaLingue() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void OtpSelLng_Click() {} // refills the manual list by the language check box
    virtual void SettaPortaDiComunicazione(qint32 QualeCom) { (void)QualeCom; } // marks the port in use
    virtual void SetCmdReplayVisible(bool visible) { (void)visible; } // page entry: full access only
    virtual void EnableSearchAndManuals() {} // page entry: CmdSearchCom, LST_PDF and BUT_PDF enabled
};
