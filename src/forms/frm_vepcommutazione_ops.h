#pragma once

#include <QStringList>
#include <QtGlobal>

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
    // The controls page entry shows, enables or strikes through by the access
    // level, the firmware and its Euro-6 feature.
    virtual void ApplicaGatePagina(qint32 accessLevel, bool newHw3Firmware, bool euro6)
    {
        (void)accessLevel;
        (void)newHw3Firmware;
        (void)euro6;
    }
    // The list index the configuration-id list shows (-1 none); the
    // fuel-supply chooser selects the same position.
    virtual int CmbConfSistemaIdIndex() const { return -1; }
    // The injector types offered, in the order of InjectorComboIds.
    virtual void FillCmbTipoInj(const QStringList& items) { (void)items; }

    // Texts the injection-sequence acquisition names in its notice.
    virtual QString lblNumCilindriCaption() const { return {}; }
    virtual QString CmbNumCilindriFirstItem() const { return {}; }
    virtual QString LblSwtchTempCaption() const { return {}; }
    virtual QString LblEmergenzaCaption() const { return {}; }
};
