/*
 * Opens the injector and the injection-sequence pop-ups, each centred over the main window and
 * raised above it. The first is filled and placed before it shows, the second is shown and raised
 * first.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "link/request_gate.h"
#include "session/request_codes.h"
#include "link/session_data.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_seqinj_ops.h"

void PrepareInjectorPopUp(ProgramState& state, ShellWindow& window)
{
    state.forms.FrmInjSetPopUp->AggiornaSelezioni(true);
    // Offline there is no ECU to ask, so the pop-up opens with just the values already held. The
    // selections above were set before this request was posted.
    if (state.session.SessionState != SessionStates::Offline)
        PostRequest(state.link, *state.forms.FrmUpdate, REQ_READ_BLK3, false, state.link.Connected);
    window.centerOverWindow(ShellForm::FrmInjSetPopUp);
    window.showForm(ShellForm::FrmInjSetPopUp);
    window.bringToFront(ShellForm::FrmInjSetPopUp);
}

void PrepareSequencePopUp(ProgramState& state, ShellWindow& window)
{
    window.showForm(ShellForm::FrmSeqInj);
    window.bringToFront(ShellForm::FrmSeqInj);
    state.forms.FrmSeqInj->AggiornaSelezioni(true);
    window.centerOverWindow(ShellForm::FrmSeqInj);
}
