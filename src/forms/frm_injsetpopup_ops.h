#pragma once

// What the core calls on the injector pop-up.
class FrmInjSetPopUpOps {
public:
    virtual ~FrmInjSetPopUpOps() = default;
    // Refreshes the pop-up from the blocks; all = every control.
    virtual void AggiornaSelezioni(bool all) { (void)all; }
    // Display tick on page 3: live injection times and trims per row.
    virtual void AggiornaTempiInj() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
};
