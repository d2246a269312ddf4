/*
 * Enters the error page and the diagnosis page, both of which get their gates only after their
 * form is shown.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"

void PrepareErrorPage(ProgramState& state, ShellWindow& window)
{
    FrmErrorOps& page = *state.forms.FrmError;
    page.AggiornaAbilitazioni();
    window.showForm(ShellForm::FrmError);
    page.applyPageGates(state.shell.AccessLevel, state.session.InstallerLogSupported);
    // The true matches the refreshes after a write; the display tick passes false to the same
    // method.
    page.AggiornaVisualizzazioni(true);
}

void PrepareDiagnosisPage(ProgramState& state, ShellWindow& window)
{
    window.showForm(ShellForm::FRM_VEPDiagnosi);
    FRM_VEPDiagnosiOps& page = *state.forms.FRM_VEPDiagnosi;
    page.AggiornaStato();
    // The gate follows AggiornaStato, so it has the last word on the controls both of them touch.
    page.applyFirmwareGate(state.session.NewHw3Firmware);
}
