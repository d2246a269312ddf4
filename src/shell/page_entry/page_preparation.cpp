/*
 * Runs the entry into one page group and tells the caller whether the group was dealt with.
 * PreparePageGroup calls it first; true ends the entry there, while false makes the caller show
 * the forms by its own rule. Steps that take only the ProgramState rely on this switch to show
 * their form, and steps that also take the window show it themselves at the point they need.
 */
#include "shell/page_entry/page_preparation.h"

#include "shell/page_entry/page_preparation_steps.h"
#include "shell/shell_window.h"
#include "forms/page_ids.h"
#include "shell/page_table.h"

bool PagePreparation::EnterPageGroup(PageGroup group, qint32 id, ShellWindow& window)
{
    switch (group) {
    case PageGroup::StartMenu:
        // Both start page forms are shown, but only FRM_VEPMenu is updated by the step that
        // follows.
        window.showForm(ShellForm::FRM_VEPMenu);
        window.showForm(ShellForm::FRM_VEPLanguage);
        PrepareStartMenuPage(state_);
        return true;
    case PageGroup::Home:
        window.showForm(ShellForm::FRM_VEPMain);
        PrepareHomePage(state_);
        return true;
    case PageGroup::Settings:
        window.showForm(ShellForm::FrmMisc);
        PrepareSettingsPage(state_);
        return true;
    case PageGroup::MapPages:
        // The three map pages share one group, so the id decides which of their forms stays
        // visible.
        if (id == Pages::FullMap) {
            PrepareFullMatrixPage(state_, window);
            return true;
        }
        // PrepareCorrectionLinePage gets no window, so the two other map forms are hidden here;
        // the steps of the other two map pages do that themselves.
        if (id == Pages::CorrectionLine) {
            window.showForm(ShellForm::FrmRetta);
            window.hideForm(ShellForm::FrmMatrix);
            window.hideForm(ShellForm::FRM_VEPCarburazione);
            PrepareCorrectionLinePage(state_);
            return true;
        }
        if (id == Pages::SimplifiedMap) {
            PrepareSimplifiedMapPage(state_, window);
            return true;
        }
        // An id outside the three map pages goes back unhandled, and PreparePageGroup then asks
        // mapFormShown for a form.
        return false;
    case PageGroup::Firmware:
        // The firmware page gets its texts before it shows.
        PrepareFirmwarePage(state_);
        window.showForm(ShellForm::FrmFirmware);
        return true;
    case PageGroup::LoadSave:
        window.showForm(ShellForm::FRM_VEPLoadSave);
        PrepareLoadSavePage(state_);
        return true;
    case PageGroup::Strategy:
        PrepareStrategyPage(state_, window);
        return true;
    case PageGroup::Changeover:
        PrepareChangeoverPage(state_, window);
        return true;
    case PageGroup::Sensors:
        PrepareSensorPage(state_, window);
        return true;
    case PageGroup::Compensation:
        PrepareCompensationPage(state_, window);
        return true;
    case PageGroup::Lambda:
        PrepareLambdaPage(state_, window);
        return true;
    case PageGroup::Calibration:
        window.showForm(ShellForm::FrmAutoTuning);
        PrepareCalibrationPage(state_);
        return true;
    case PageGroup::Obd:
        PrepareObdPage(state_, window);
        return true;
    case PageGroup::Errors:
        PrepareErrorPage(state_, window);
        return true;
    case PageGroup::Diagnosis:
        PrepareDiagnosisPage(state_, window);
        return true;
    case PageGroup::Logger:
        // The page prepares its run pair and export button when it is
        // shown, so it is shown afresh even when it is already page 1.
        window.hideForm(ShellForm::FrmLogger);
        window.showForm(ShellForm::FrmLogger);
        return true;
    case PageGroup::InjectorPopUp:
        PrepareInjectorPopUp(state_, window);
        return true;
    case PageGroup::SequencePopUp:
        PrepareSequencePopUp(state_, window);
        return true;
    case PageGroup::AdaptiveMap:
        PrepareAdaptiveMapPage(state_, window);
        return true;
    // A group without a case here must return false, or its forms would not be shown at all.
    default:
        return false;
    }
}
