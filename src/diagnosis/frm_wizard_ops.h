#pragma once

// What the main window calls on the guided-diagnosis wizard.
class FrmWizardOps {
public:
    virtual ~FrmWizardOps() = default;
    // One step of the wizard's state machine (display tick, while WizardActive).
    virtual void TMR_Wizard_Proc() {}
    // While false the wizard refuses to close; the close sequence sets it.
    virtual void SetAbletoExit(bool able) { (void)able; }
};
