#pragma once

#include "forms/frm_wizard_ops.h"
#include "pages/diagnosis/wizard.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LvButton;
class QLabel;
class QProgressBar;
struct ProgramState;

// The guided diagnosis wizard's dialog: modeless, above every window; it
// refuses to close while AbletoExit is False. Its steps are the Wizard model;
// the dialog shows the model's view after every tick.
class FrmWizard final : public QWidget, public FrmWizardOps, private WizardHost {
    Q_OBJECT
public:
    // Top-level with the main window only as its transient parent.
    FrmWizard(ProgramState& state, QWidget* mainWindow);
    ~FrmWizard() override;

    // FrmWizardOps.
    void TMR_Wizard_Proc() override;
    void SetAbletoExit(bool able) override { wizard_.AbletoExit = able; }
    void startWizard(qint16 step, const QString& title) override;
    bool refuseInstallerClose() override;
    bool refuseStart() override;

    Wizard& model() { return wizard_; }
    // The refusal sound; tests record it.
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }

    QLabel* TXT_Istruzioni = nullptr;
    LvButton* CMD_Si = nullptr;
    LvButton* CMD_No = nullptr;
    LvButton* CMD_Ex = nullptr;
    QProgressBar* Prog_Bar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void beep() override { beep_(); }
    void closeDialog() override { hide(); }
    void showView();
    bool refuseWhileTheSetupIsHeld();
    LvButton* button(int left);

    ProgramState& state_;
    Wizard wizard_;
    std::function<void()> beep_;
};
