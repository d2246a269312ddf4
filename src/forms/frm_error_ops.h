#pragma once

#include <QStringList>
#include <QtGlobal>

// What the core calls on the error page.
class FrmErrorOps {
public:
    virtual ~FrmErrorOps() = default;
    // Which error rows may be switched, from block 15.
    virtual void AggiornaAbilitazioni() {}
    // Shows the error states of block 4 (nothing while block 4 is unchanged).
    virtual void VisualizzaErrori() {}
    // Refreshes counters and switches from block 2; all = everything.
    virtual void AggiornaVisualizzazioni(bool all) { (void)all; }
    // Display tick: the page's marked buttons and the errors re-read every 2 s.
    virtual void RichiediAggiornamentoErrori() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void RiempiCmbSwtch(const QStringList& FileArr) { (void)FileArr; } // lists from ConfigLines
    // Page entry: the service controls by access level, the history button
    // only for an ECU that keeps the installer log.
    virtual void applyPageGates(qint32 accessLevel, bool installerLogSupported)
    {
        (void)accessLevel;
        (void)installerLogSupported;
    }
};
