/*
 * Enters the changeover page by showing its form, filling the injector type lists through the
 * session hooks, applying the gates and refreshing the selections. The refresh comes last, so it
 * works on filled lists and on controls already gated.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "link/ecu_tables_data.h"
#include "link/session_hooks.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_vepcommutazione_ops.h"

void PrepareChangeoverPage(ProgramState& state, ShellWindow& window)
{
    window.showForm(ShellForm::FRM_VEPCommutazione);
    state.session.Hooks->FillInjectorTypeLists(state);
    FRM_VEPCommutazioneOps& page = *state.forms.FRM_VEPCommutazione;
    page.ApplicaGatePagina(state.shell.AccessLevel, state.session.NewHw3Firmware,
                           state.tables.FirmwareFeatures[FirmwareFeatureEuro6]);
    page.AggiornaSelezioni();
}
