#pragma once

#include <QStringList>
#include <QtGlobal>

// What the core calls on the sensor page.
class FRM_VEPSensoriOps {
public:
    virtual ~FRM_VEPSensoriOps() = default;
    // The pressure-sensor discrepancy note after block 3 was written.
    virtual void VisualizzaDiscrepanza() {}
    // The level thresholds from block 3, before AggiornaSelezioni.
    virtual void CaricaSoglieLivello() {}
    // Refreshes the page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // Display tick: the live level display.
    virtual void CaricaLivelliAttuale() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void RiempiCmbSwtch(const QStringList& FileArr) { (void)FileArr; } // lists from ConfigLines
    // Page entry, before VisualizzaDiscrepanza: the temperature panel's button
    // and the full-level delta of the minimum temperature.
    virtual void ApplicaLivelloAccesso(qint32 accessLevel) { (void)accessLevel; }
    // Page entry, after VisualizzaDiscrepanza: the temperature type, the level
    // list of the hardware generation and the fast-sound row.
    virtual void ApplicaGenerazioneHw(qint32 hardwareGeneration, bool fastSoundShown)
    {
        (void)hardwareGeneration;
        (void)fastSoundShown;
    }
};
