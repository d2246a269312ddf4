#pragma once

#include <QString>
#include <QtGlobal>

// What the main window calls on the guided-diagnosis wizard.
class FrmWizardOps {
public:
    virtual ~FrmWizardOps() = default;
    // One step of the wizard's state machine (display tick, while WizardActive).
    virtual void TMR_Wizard_Proc() {}
    // While false the wizard refuses to close; the close sequence sets it.
    virtual void SetAbletoExit(bool able) { (void)able; }
    // The installer's close of the program while test 4 or 6 holds its
    // block-15 set-up (beep, wizard raised), or while its restore still
    // waits in the mailbox (beep): refused with true.
    virtual bool refuseInstallerClose() { return false; }
    // A start of a guided test or the idle learning while test 4 or 6 holds
    // its block-15 set-up (beep, wizard raised), or during a search (beep):
    // refused with true.
    virtual bool refuseStart() { return false; }
    // A test the ECU runs at once (an injector row) during a search (beep):
    // refused with true, since no ECU its values came from is connected.
    virtual bool refuseWhileSearching() { return false; }
    // Sets Step and TitleDia, then shows (loads) the dialog.
    virtual void startWizard(qint16 step, const QString& title)
    {
        (void)step;
        (void)title;
    }
};
