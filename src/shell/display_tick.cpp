#include "shell/display_tick.h"

#include "link/ecu_block.h"
#include "map/adaptivity_warning.h"
#include "shell/connection_icon.h"
#include "startup/program_state.h"

namespace {

void refreshObdMiniWindow(ProgramState& state)
{
    StartValues& flags = state.startup.values;
    const bool opened = flags.ObdMobileInfoMode == 1 || flags.ObdMobileInfoMode == 2 || flags.ObdMobileBarsMode;
    if (!state.forms.Frm_OBD_Mobile->Visible() || !opened)
        return;
    state.forms.Frm_OBD_Mobile->AggiornaOBDMobile();
    if (!flags.ObdMobileCloseRequest)
        return;
    state.forms.Frm_OBD_Mobile->Unload();
    // The information command that opened it runs again and now finds
    // enough learned cells to show its result.
    if (flags.ObdMobileInfoMode == 1)
        state.forms.FrmObd->CmdInfoMinDiff_Click();
    else
        state.forms.FrmObd->CmdInfoTarget_Click();
    flags.ObdMobileInfoMode = 0;
    flags.ObdMobileCloseRequest = false;
}

void refreshDiagnosis(Forms& f)
{
    f.FRM_VEPDiagnosi->AggiornaRealTime();
    f.FRM_VEPDiagnosi->AggiornaIniettorame();
    f.FRM_VEPDiagnosi->RichiediAggiornamentoBlocco3();
}

void refreshVisiblePage(ProgramState& state)
{
    Forms& f = state.forms;
    switch (state.shell.CurrentPage) {
    case 0:
        f.FRM_VEPMain->VisualizzazioneBarreTempoInj();
        f.FRM_VEPMain->AggiornaStatoEcu();
        f.FRM_VEPMain->AggiornaParametriObd();
        f.FRM_VEPMain->AggiornaCorrezioniVarie();
        break;
    case 3:
        refreshDiagnosis(f);
        f.FrmInjSetPopUp->AggiornaTempiInj();
        break;
    case 22: refreshDiagnosis(f); break;
    case 5: f.FrmAutoTuning->VisualizzaDatiTune(); break;
    case 6: f.FRM_VEPMap->GestioneMAP(); break;
    case 7:
        f.FrmObd->AggiornaVisualizzazione();
        f.FrmObd->AggiornaVisualizzazioni();
        break;
    case 8:
        f.FrmCompensa->VisualizzaPuntoTabella();
        f.FrmCompensa->RichiediAggiornamentoBlocco3();
        break;
    case 11:
        f.FrmError->VisualizzaErrori();
        f.FrmError->RichiediAggiornamentoErrori();
        f.FrmError->AggiornaVisualizzazioni(false);
        break;
    case 14: f.FRM_VEPLambda->AggiornaVisualizzazioniLambda(); break;
    case 16: f.FRM_VEPMenu->AggiornaIcone(); break;
    case 17: f.FRM_VEPCommutazione->MonitorRiscInj(); break;
    case 18: f.FRM_VEPSensori->CaricaLivelliAttuale(); break;
    case 20: f.FRM_VEPGestione->AggiornaStatoEcu_FrmParam(); break;
    default: break;
    }
}

bool onPageOrBeneathCompensation(ProgramState& state, qint32 page)
{
    return state.shell.CurrentPage == page
        || (state.shell.CurrentPage == 8 && state.forms.FrmCompensa->Parito() == page);
}

void refreshMapCursor(ProgramState& state)
{
    const qint32 page = state.shell.CurrentPage;
    if (page != 2 && page != 8 && page != 12 && page != 19)
        return;
    Forms& f = state.forms;
    f.FRM_VEPCarburazione->GestioneRichieste();
    const qint32 row = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, 51);
    const qint32 column = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, 50);
    if (onPageOrBeneathCompensation(state, 12)) {
        f.FrmMatrix->AggiornaCursMappa();
        f.FrmMatrix->VisualizzaPuntoMatrice(row, column);
    } else if (onPageOrBeneathCompensation(state, 19)) {
        f.FRM_VEPCarburazione->AggiornaCursMappaSmall();
        f.FRM_VEPCarburazione->VisualizzaPuntoMatrice(row, column);
    } else if (onPageOrBeneathCompensation(state, 2)) {
        f.FrmRetta->VisualizzaPuntoInjTimeMod();
    }
}

}

void Timer2_Timer(ProgramState& state)
{
    ShellData& shell = state.shell;
    if (shell.DisplayTickBusy == 1)
        return;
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
    ServeAdaptivityRequest(state);
    if (state.startup.values.AdaptivityDialogState == 2)
        state.forms.FrmAbilAutoAdat->Lampeggio();

    refreshVisiblePage(state);
    refreshMapCursor(state);

    if (state.session.ScanToolOpen != 0) {
        state.forms.FrmTester->AggiornaRealTime();
        state.forms.FrmTester->GestioneRichieste();
    }
    shell.DisplayTickBusy = 0;
}
