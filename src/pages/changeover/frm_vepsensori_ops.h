#pragma once

#include <QStringList>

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
};
