#include "pages/map/adaptivity_warning.h"

#include "forms/page_refresh.h"
#include "link/owed_to_ecu.h"
#include "link/request_gate.h"
#include "base/waits.h"
#include "config/core_context.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/forms.h"

namespace {

constexpr qint32 RequestWriteBlock2 = 27;
constexpr int AdaptationFlags = 2;
constexpr qint32 ObdAdaptation = 0x04;
constexpr qint32 MapAdaptation = 0x20;
// The dialog's state: waiting for an answer, done, or Yes (the adaptation is
// cleared and the dialog becomes the reminder).
constexpr quint8 DialogWaiting = 0;
constexpr quint8 DialogDone = 1;
constexpr quint8 DialogYes = 2;
constexpr int NoWarningFlags = 50;
constexpr qint32 NoWarning = 0x01;
constexpr double DialogPollUs = 150'000;

bool postClearing(CoreContext& state)
{
    RequestData& requests = state.requests;
    return stageAndPost(state.link, *state.forms.FrmUpdate, RequestWriteBlock2, true, [&requests] {
        requests.Block2Patches = {{0, AdaptationFlags, ObdAdaptation}, {0, AdaptationFlags, MapAdaptation}};
    }, requests.AdaptivityAskedOf);
}

bool postRestoring(CoreContext& state, const ConnectedEcu& madeFrom)
{
    RequestData& requests = state.requests;
    return stageAndPost(state.link, *state.forms.FrmUpdate, RequestWriteBlock2, true, [&requests] {
        requests.Block2Patches = {{1, AdaptationFlags, requests.ActiveAdaptivityKind}};
    }, madeFrom);
}

} // namespace

void AdaptivityAnswerYes(CoreContext& state)
{
    state.startup.values.AdaptivityDialogState = DialogYes;
}

void AdaptivityAnswerNo(CoreContext& state)
{
    state.startup.values.AdaptivityDialogState = DialogDone;
    state.shell.AdaptivityWarningDeclined = 1;
}

void postAdaptivityClearing(CoreContext& state)
{
    RequestData& requests = state.requests;
    if (postClearing(state)) {
        requests.AdaptivityPostWaiting = AdaptivityPost::None;
        oweAdaptivityRestore(requests, requests.AdaptivityAskedOf.ecu, requests.ActiveAdaptivityKind);
        state.forms.FrmAbilAutoAdat->ShowReminder();
    } else {
        state.requests.AdaptivityPostWaiting = AdaptivityPost::Clear;
    }
}

bool RestoreAdaptivity(CoreContext& state, const ConnectedEcu& madeFrom)
{
    if (!postRestoring(state, madeFrom)) {
        state.requests.AdaptivityPostWaiting = AdaptivityPost::Restore;
        return false;
    }
    state.requests.AdaptivityPostWaiting = AdaptivityPost::None;
    state.startup.values.AdaptivityDialogState = DialogDone;
    return true;
}

void AdaptivityQuestionClosed(CoreContext& state)
{
    state.requests.AdaptivityPostWaiting = AdaptivityPost::None;
    state.startup.values.AdaptivityDialogState = DialogDone;
}

void AdaptivityWarningLeft(CoreContext& state)
{
    AdaptivityQuestionClosed(state);
}

void ServeAdaptivityRequest(CoreContext& state)
{
    switch (state.requests.AdaptivityPostWaiting) {
    case AdaptivityPost::Clear: postAdaptivityClearing(state); break;
    case AdaptivityPost::Restore:
        if (RestoreAdaptivity(state, state.requests.AdaptivityAskedOf))
            state.forms.FrmAbilAutoAdat->Unload();
        break;
    default: break;
    }
}

qint32 CheckAdaptivityBeforeEdit(CoreContext& state)
{
    if (state.shell.AdaptivityWarningDeclined == 1 || !state.startup.config.AdaptivityWarningEnabled)
        return 0;
    const qint32 flags = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::Settings, AdaptationFlags);
    // Without block 3 nothing says whether the ECU wants the warning.
    const qint32 warningFlags = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, NoWarningFlags,
                                             NoWarning);
    if (!(flags & (ObdAdaptation | MapAdaptation)) || (warningFlags & NoWarning))
        return 0;
    // The connection's own time, its last second included, takes no edit:
    // no question either, whose Yes would switch off the learning of an ECU
    // the installer has not yet seen.
    if (state.session.SearchingForEcu)
        return -1;
    RequestData& requests = state.requests;
    // The wait below pumps events: an edit made meanwhile must not open the
    // dialog a second time nor post the request twice; nor may one made
    // while the answer's clearing still waits for the mailbox.
    if (requests.AdaptivityCheckRunning || requests.AdaptivityPostWaiting == AdaptivityPost::Clear)
        return -1;
    RefreshOpenPage(state, PageRefresh::AdaptivityQuestion);
    requests.ActiveAdaptivityKind = (flags & ObdAdaptation) ? ObdAdaptation : MapAdaptation;
    // The answer is for the ECU asked about: the wait pumps events, and a
    // search may find another one meanwhile.
    requests.AdaptivityAskedOf = state.link.Connected;
    quint8& answer = state.startup.values.AdaptivityDialogState;
    answer = DialogWaiting;
    state.forms.FrmAbilAutoAdat->Show();
    requests.AdaptivityCheckRunning = true;
    while (answer == DialogWaiting && state.session.ExitRequested == 0)
        WaitMicroseconds(DialogPollUs, state.clock);
    requests.AdaptivityCheckRunning = false;
    if (answer == DialogYes)
        postAdaptivityClearing(state);
    return -1;
}
