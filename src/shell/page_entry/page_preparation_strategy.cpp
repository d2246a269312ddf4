/*
 * Enters the strategy page by showing and refreshing it before the access gates are applied. In
 * that order the gates override whatever the refresh did to the same controls.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "link/ecu_tables_data.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_vepgestione_ops.h"

void PrepareStrategyPage(ProgramState& state, ShellWindow& window)
{
    window.showForm(ShellForm::FRM_VEPGestione);
    FRM_VEPGestioneOps& page = *state.forms.FRM_VEPGestione;
    page.AggiornaSelezioni();
    page.ApplicaLivelloAccesso(state.shell.AccessLevel, state.tables.FirmwareFeatures[FirmwareFeatureEuro6]);
}
