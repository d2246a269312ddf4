/*
 * Enters the full map page by loading the axes, setting the grid type, swapping the map forms and
 * gating the controls by access level.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "forms/shell_data.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/page_ids.h"
#include "forms/frm_matrix_ops.h"

void PrepareFullMatrixPage(ProgramState& state, ShellWindow& window)
{
    FrmMatrixOps& page = *state.forms.FrmMatrix;
    page.CaricaAssiInMatrice(state.map.RpmAxis, state.map.InjTimeAxis);
    page.CambiaTipoGriglia(Pages::FullMap);
    // The new form is shown before the other two are hidden, so one map form is up throughout the
    // swap.
    window.showForm(ShellForm::FrmMatrix);
    window.hideForm(ShellForm::FRM_VEPCarburazione);
    window.hideForm(ShellForm::FrmRetta);
    const qint32 level = state.shell.AccessLevel;
    // A level equal to the gate passes, since fromAccessLevel compares with >=.
    page.SetCmdSwictMapVisible(fromAccessLevel(level, AccessLevelFull));
    page.SetCmdChgAxisVisible(fromAccessLevel(level, AccessLevelStandard));
    page.SetEditingEnabled(fromAccessLevel(level, AccessLevelStandard));
    page.SetChkSIMVisible(fromAccessLevel(level, AccessLevelAdvanced));
}
