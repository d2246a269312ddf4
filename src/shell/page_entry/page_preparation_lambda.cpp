/*
 * Enters the lambda page: the gates, which depend on the access level and on the edition, are
 * applied before the form shows, and the selections are refreshed after it.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_veplambda_ops.h"

void PrepareLambdaPage(ProgramState& state, ShellWindow& window)
{
    FRM_VEPLambdaOps& page = *state.forms.FRM_VEPLambda;
    page.ApplicaGatePagina(state.shell.AccessLevel, state.edition.isFirst());
    window.showForm(ShellForm::FRM_VEPLambda);
    page.AggiornaSelezioni();
}
