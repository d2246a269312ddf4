/*
 * Enters the simplified map page by setting its face, axes and grid type before it replaces the
 * other map forms, then its gates and values.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "pages/map/simplified_map.h"
#include "session/page_helpers.h"
#include "shell/page_table.h"
#include "forms/shell_data.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_vepcarburazione_ops.h"

void PrepareSimplifiedMapPage(ProgramState& state, ShellWindow& window)
{
    FRM_VEPCarburazioneOps& page = *state.forms.FRM_VEPCarburazione;
    page.SetEasyFace(easyFaceShown(state));
    page.CaricaAssiInMatrice(state.map.RpmAxis, state.map.InjTimeAxis);
    page.CambiaTipoGriglia(Pages::SimplifiedMap);
    window.hideForm(ShellForm::FrmMatrix);
    window.showForm(ShellForm::FRM_VEPCarburazione);
    window.hideForm(ShellForm::FrmRetta);
    page.SetFullAccessKeysVisible(fromAccessLevel(state.shell.AccessLevel, AccessLevelFull));
    // This control follows the state of the adaptive source, not the access level as the keys
    // above do.
    page.SetCmdOBDMobileEnabled(IsAdaptiveSourceEnabled(state));
    // The same call runs again from the refresh table when the compensation has been written while
    // this page is open.
    page.CaricaRilascioePotenza();
}
