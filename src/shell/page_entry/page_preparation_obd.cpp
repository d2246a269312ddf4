#include "shell/page_entry/page_preparation_steps.h"

#include "forms/shell_data.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_obd_ops.h"
#include "pages/obd/obd_page.h"

void PrepareObdPage(ProgramState& state, ShellWindow& window)
{
    window.showForm(ShellForm::FrmObd);
    FrmObdOps& page = *state.forms.FrmObd;
    page.ApplicaLivelloAccesso(state.shell.AccessLevel, euro6Gate(state, AccessLevelAdvanced));
    // A mark left from an earlier stay on the page was made from other values.
    DropObdMarks(state.obd.ObdPage);
    page.AzzeraRiferimenti();
    page.AggiornaVisualizzazioni();
    page.AggiornaSelezioniObd();
    page.Form_Resize();
}
