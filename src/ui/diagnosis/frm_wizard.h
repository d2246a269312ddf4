#pragma once

#include "forms/frm_wizard_ops.h"
#include "pages/diagnosis/wizard.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"

#include <functional>

class QProgressBar;
struct ProgramState;

// The guided diagnosis wizard's dialog: modeless, above every window; it
// refuses to close while AbletoExit is False. Its steps are the Wizard model;
// the dialog shows the model's view after every tick.
class FrmWizard final : public DesignForm, public FrmWizardOps, public EcuValuesView, private WizardHost {
    Q_OBJECT
public:
    // Top-level with the main window only as its transient parent.
    FrmWizard(ProgramState& state, QWidget* mainWindow);

    // FrmWizardOps.
    void TMR_Wizard_Proc() override;
    void SetAbletoExit(bool able) override { wizard_.AbletoExit = able; }
    void startWizard(qint16 step, const QString& title) override;
    bool refuseInstallerClose() override;
    bool refuseStart() override;
    bool refuseWhileSearching() override;

    // EcuValuesView: a test made on one connection ends with it.
    void showConnection() override;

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
    static QList<DesignRow<FrmWizard>> designTable();
    void beep() override { beep_(); }
    void closeDialog() override { hide(); }
    void showView();
    bool refuseWhileTheSetupIsHeld();
    void exitClicked();

    ProgramState& state_;
    FormSlot<FrmWizardOps> slot_;
    Wizard wizard_;
    std::function<void()> beep_;
};
