#include "pages/map/adaptivity_warning.h"

#include "link/request_gate.h"
#include "startup/program_state.h"

namespace {

constexpr qint32 RequestWriteBlock2 = 27;
constexpr int AdaptationFlags = 2;
constexpr qint32 ObdAdaptation = 0x04;
constexpr qint32 MapAdaptation = 0x20;
constexpr quint8 DialogDone = 1;
constexpr quint8 DialogReminder = 2;

bool postClearing(ProgramState& state)
{
    RequestData& requests = state.requests;
    return stageAndPost(state.link, state.forms, RequestWriteBlock2, true, [&requests] {
        requests.Block2Patches = {{0, AdaptationFlags, ObdAdaptation}, {0, AdaptationFlags, MapAdaptation}};
    });
}

bool postRestoring(ProgramState& state)
{
    RequestData& requests = state.requests;
    return stageAndPost(state.link, state.forms, RequestWriteBlock2, true, [&requests] {
        requests.Block2Patches = {{1, AdaptationFlags, requests.ActiveAdaptivityKind}};
    });
}

} // namespace

void AdaptivityAnswerYes(ProgramState& state)
{
    state.startup.values.AdaptivityDialogState = DialogReminder;
}

void AdaptivityAnswerNo(ProgramState& state)
{
    state.startup.values.AdaptivityDialogState = DialogDone;
    state.shell.AdaptivityWarningDeclined = 1;
}

void postAdaptivityClearing(ProgramState& state)
{
    if (postClearing(state)) {
        state.requests.AdaptivityPostWaiting = AdaptivityPost::None;
        state.forms.FrmAbilAutoAdat->ShowReminder();
    } else {
        state.requests.AdaptivityPostWaiting = AdaptivityPost::Clear;
    }
}

bool RestoreAdaptivity(ProgramState& state)
{
    if (!postRestoring(state)) {
        state.requests.AdaptivityPostWaiting = AdaptivityPost::Restore;
        return false;
    }
    state.requests.AdaptivityPostWaiting = AdaptivityPost::None;
    state.startup.values.AdaptivityDialogState = DialogDone;
    return true;
}

void AdaptivityQuestionClosed(ProgramState& state)
{
    state.requests.AdaptivityPostWaiting = AdaptivityPost::None;
    state.startup.values.AdaptivityDialogState = DialogDone;
}

void ServeAdaptivityRequest(ProgramState& state)
{
    switch (state.requests.AdaptivityPostWaiting) {
    case AdaptivityPost::Clear: postAdaptivityClearing(state); break;
    case AdaptivityPost::Restore:
        if (RestoreAdaptivity(state))
            state.forms.FrmAbilAutoAdat->Unload();
        break;
    default: break;
    }
}
