#pragma once

#include <QStringList>
#include <QtGlobal>

// What the display tick calls on the OBD page (page 7).
class FrmObdOps {
public:
    virtual ~FrmObdOps() = default;
    // Page entry: the advanced controls shown at the access level; the
    // switch-back list's controls as the Euro-6 gate decides.
    virtual void ApplicaLivelloAccesso(qint32 accessLevel, bool switchBackShown)
    {
        (void)accessLevel;
        (void)switchBackShown;
    }
    // After a request changed the OBD settings: the page's selections.
    virtual void AggiornaSelezioniObd() {}
    // Forgets the references of the learned-correction displays.
    virtual void AzzeraRiferimenti() {}
    virtual void AggiornaParametriObd() {}
    virtual void Form_Resize() {}
    // The selective-error lists from block 20.
    virtual void AggiornaElencoErroriSelettiviOBD() {}
    // The main OBD settings' marked buttons, then the parameters and bars.
    virtual void AggiornaVisualizzazione() {}
    // The advanced panel's marked buttons and timed reads.
    virtual void AggiornaVisualizzazioni() {}
    // The information commands, run again when the mini-window has done its task.
    virtual void CmdInfoMinDiff_Click() {}
    virtual void CmdInfoTarget_Click() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void RiempiCmbSwtch(const QStringList& FileArr) { (void)FileArr; } // lists from ConfigLines
    // The item texts of the load and rpm threshold lists the OBD tool windows
    // read (CmbSogliaVac, CmbSOH_RPM_ADAT).
    virtual QStringList CmbSogliaVacItems() const { return {}; }
    virtual QStringList CmbSOH_RPM_ADATItems() const { return {}; }
};
