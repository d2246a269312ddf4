#pragma once

#include <QString>
#include <QtGlobal>

// What the display tick calls on the strategy page (page 20).
class FRM_VEPGestioneOps {
public:
    virtual ~FRM_VEPGestioneOps() = default;
    // The page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // The live lamps from block 1; posts nothing.
    virtual void AggiornaStatoEcu_FrmParam() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // The controls the access level and the ECU's Euro-6 feature show; page
    // selection applies them after the refresh.
    virtual void ApplicaLivelloAccesso(qint32 accessLevel, bool euro6) { (void)accessLevel; (void)euro6; }

    // Texts the injection-sequence window reads.
    virtual QString STR_ANTICIPATA() const { return {}; }
    virtual QString STR_NORMALE() const { return {}; }
    virtual QString FrmAltiRPMCaption() const { return {}; }
    virtual QString FrmBassiRPMCaption() const { return {}; }
    virtual QString optionHighCaption(int index) const { (void)index; return {}; }
    virtual QString optionLowCaption(int index) const { (void)index; return {}; }
};
