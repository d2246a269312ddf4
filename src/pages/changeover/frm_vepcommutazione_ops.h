#pragma once

#include <QStringList>

// What the core calls on the changeover page.
class FRM_VEPCommutazioneOps {
public:
    virtual ~FRM_VEPCommutazioneOps() = default;
    // Refreshes the page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // Display tick: the injector-heating lamp from block 1.
    virtual void MonitorRiscInj() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void RiempiCmbSwtch(const QStringList& FileArr) { (void)FileArr; } // lists from ConfigLines

    // Texts the injection-sequence acquisition names in its notice.
    virtual QString lblNumCilindriCaption() const { return {}; }
    virtual QString CmbNumCilindriFirstItem() const { return {}; }
    virtual QString LblSwtchTempCaption() const { return {}; }
    virtual QString LblEmergenzaCaption() const { return {}; }
};
