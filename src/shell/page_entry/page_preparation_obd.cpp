#include "shell/page_entry/page_preparation_steps.h"

#include "forms/shell_data.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_obd_ops.h"

void PrepareObdPage(ProgramState& state, ShellWindow& window)
{
    window.showForm(ShellForm::FrmObd);
    FrmObdOps& page = *state.forms.FrmObd;
    page.ApplicaLivelloAccesso(state.shell.AccessLevel, euro6Gate(state, AccessLevelAdvanced));
    page.AzzeraRiferimenti();
    page.AggiornaVisualizzazioni();
    page.AggiornaSelezioniObd();
    page.Form_Resize();
}
