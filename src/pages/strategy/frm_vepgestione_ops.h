#pragma once

// What the display tick calls on the strategy page (page 20).
class FRM_VEPGestioneOps {
public:
    virtual ~FRM_VEPGestioneOps() = default;
    // The page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // The live lamps from block 1; posts nothing.
    virtual void AggiornaStatoEcu_FrmParam() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
};
