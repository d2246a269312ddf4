/*
 * Runs one display tick as a fixed sequence over the shared ProgramState: pump events, then
 * refresh the icon, tool windows, panels, open page and map cursor. DisplayTickBusy brackets the
 * whole sequence, since pumping events can bring the timer in again. The local helpers serve the
 * OBD mini window and the map cursor, and return early when their window or page is not in view.
 */
#include "shell/display_tick.h"

#include "link/ecu_block.h"
#include "pages/map/adaptivity_warning.h"
#include "shell/connection_icon.h"
#include "shell/page_refresh.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_compensa_ops.h"
#include "forms/frm_expert_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_retta_ops.h"

namespace {

void refreshObdMiniWindow(ProgramState& state)
{
    StartValues& flags = state.startup.values;
    const bool opened = flags.ObdMobileInfoMode == 1 || flags.ObdMobileInfoMode == 2 || flags.ObdMobileBarsMode;
    if (!state.forms.Frm_OBD_Mobile->Visible() || !opened)
        return;
    state.forms.Frm_OBD_Mobile->AggiornaOBDMobile();
    // Read after the refresh, so a close request raised during it is served in the same tick.
    if (!flags.ObdMobileCloseRequest)
        return;
    state.forms.Frm_OBD_Mobile->Unload();
    // The information command that opened it runs again and now finds
    // enough learned cells to show its result.
    if (flags.ObdMobileInfoMode == 1)
        state.forms.FrmObd->CmdInfoMinDiff_Click();
    else
        state.forms.FrmObd->CmdInfoTarget_Click();
    // Cleared only now, because the mode chose which command to run again above.
    flags.ObdMobileInfoMode = 0;
    flags.ObdMobileCloseRequest = false;
}

// The compensation page counts as the page that Parito() reports. With Compensation open and
// Parito() giving FullMap, FullMap matches and SimplifiedMap does not.
bool onPageOrBeneathCompensation(ProgramState& state, qint32 page)
{
    return state.shell.CurrentPage == page
        || (state.shell.CurrentPage == Pages::Compensation && state.forms.FrmCompensa->Parito() == page);
}

void refreshMapCursor(ProgramState& state)
{
    const qint32 page = state.shell.CurrentPage;
    if (page != Pages::CorrectionLine && page != Pages::Compensation && page != Pages::FullMap
        && page != Pages::SimplifiedMap)
        return;
    Forms& f = state.forms;
    // Runs for all four pages, not only for those this form draws.
    f.FRM_VEPCarburazione->GestioneRichieste();
    // The row is the later of the two live values, 51, and the column is 50; swapping them would
    // mirror the cursor across the map.
    const qint32 row = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, 51);
    const qint32 column = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, 50);
    if (onPageOrBeneathCompensation(state, Pages::FullMap)) {
        f.FrmMatrix->AggiornaCursMappa();
        f.FrmMatrix->VisualizzaPuntoMatrice(row, column);
    } else if (onPageOrBeneathCompensation(state, Pages::SimplifiedMap)) {
        f.FRM_VEPCarburazione->AggiornaCursMappaSmall();
        f.FRM_VEPCarburazione->VisualizzaPuntoMatrice(row, column);
    } else if (onPageOrBeneathCompensation(state, Pages::CorrectionLine)) {
        f.FrmRetta->VisualizzaPuntoInjTimeMod();
    }
}

}

void Timer2_Timer(ProgramState& state)
{
    ShellData& shell = state.shell;
    if (shell.DisplayTickBusy == 1)
        return;
    // Set before the pump: a timer event delivered there would otherwise start a second refresh
    // inside this one.
    shell.DisplayTickBusy = 1;
    state.clock.pumpEvents();
    // Left busy on purpose: no page refresh may run while the program closes.
    if (state.session.ExitRequested == 1)
        return;

    AggiornaIconaConnessione(state);
    refreshObdMiniWindow(state);
    if (shell.ExpertWindowOpen)
        state.forms.FrmExpert->AggiornaValori();

    state.forms.FRM_VEPDashBoard->VisulizzaBarraVariabili();
    state.forms.FrmCommutatore->VisualizzaStatoCommutatore();
    state.forms.FRM_VEPCarburazione->AggiornaXY();

    if (shell.MappettaOpen == 1)
        state.forms.FrmMappetta->AggiornaVariabiliMappettaSatellite();
    if (state.startup.values.WizardActive != 0)
        state.forms.FrmWizard->TMR_Wizard_Proc();
    // Comes before the state test, so a dialog state changed here already counts in this tick.
    ServeAdaptivityRequest(state);
    if (state.startup.values.AdaptivityDialogState == 2)
        state.forms.FrmAbilAutoAdat->Lampeggio();

    RefreshOpenPage(state, PageRefresh::DisplayTick);
    refreshMapCursor(state);

    if (state.session.ScanToolOpen != 0) {
        state.forms.FrmTester->AggiornaRealTime();
        state.forms.FrmTester->GestioneRichieste();
    }
    // Released last, so events handled inside any refresh above cannot start another tick.
    shell.DisplayTickBusy = 0;
}
