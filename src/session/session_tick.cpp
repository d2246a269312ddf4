#include "session/session_tick.h"

#include "forms/ecu_views_ops.h"

#include "config/config_load.h"
#include "link/owed_to_ecu.h"
#include "link/firmware_feature.h"
#include "link/link_client.h"
#include "forms/page_refresh.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "session/connect_ecu.h"
#include "session/full_download.h"
#include "session/live_polling.h"
#include "session/offline_config_load.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "config/core_context.h"
#include "link/session_hooks.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/forms.h"

namespace {

constexpr int MousePointerDefault = 0;
constexpr int MousePointerBusy = 11;
constexpr int OfflineMarkerEntry = 47;
constexpr int FirmwareReadyEntry = 27;
constexpr int FirmwareReadyHintEntry = 28;

constexpr qint32 RequestLoadMap = 17;
constexpr qint32 RequestLoadConfiguration = 18;
constexpr qint32 RequestLoadCompensation = 53;

constexpr int LiveClearedFields = 33;
constexpr int EngineStatusValue = 37;
constexpr int CylinderCountValue = 1;

QString text(const CoreContext& state, int entry)
{
    return state.language.LanguageDictionary.currentText(entry);
}

EcuBlock* block(CoreContext& state, int index)
{
    if (index < 0 || index >= state.link.EcuBlocks.size())
        return nullptr;
    return &state.link.EcuBlocks[index];
}

void refreshBlock3Edit(CoreContext& state)
{
    if (const EcuBlock* gas = block(state, EcuBlockIndex::GasParameters))
        state.session.Block3Edit = *gas;
}

void connect(CoreContext& state)
{
    SessionData& session = state.session;
    session.ConnectRequested = 0;
    state.forms.MDIFrm->SetCaption(sessionCaption(state, false));
    session.SessionState = SessionStates::Connecting;
    ConnectEcu(state);
    if (session.LinkLost != 1) {
        const EcuBlock* id = block(state, EcuBlockIndex::Identification);
        CheckFirmwareVersion(state, state.firmware.ReferenceFirmwareId, id ? id->LastReply : QByteArray());
    }
    if (session.SessionState == SessionStates::Online)
        settleAwaitedRewrites(state.requests, state.link.Connected.ecu);
    // The download has just read the ECU's own block 15 back.
    if (session.SessionState == SessionStates::Online && !state.requests.Block15RestoresOwed.isEmpty())
        state.requests.Block15RestoreDue = true;
    if (session.SessionState == SessionStates::Online && !state.requests.AdaptivityRestoresOwed.isEmpty())
        state.requests.AdaptivityRestoreDue = true;
    // A connection that failed keeps the mark for the next one.
    if (session.AutoCalInterrupted == -1.0 && session.SessionState == SessionStates::Online) {
        session.AutoCalInterrupted = 0.0;
        session.Hooks->RestoreInterruptedCalibration(state);
    }
    state.forms.MDIFrm->AbilitaTastiNautici();
}

void goOffline(CoreContext& state)
{
    SessionData& session = state.session;
    session.LinkLost = 0;
    session.SessionState = SessionStates::Offline;
    // Offline requests write the images, which belong to no connected ECU.
    state.link.Connected.ecu = {};
    state.forms.EcuViews->connectionChanged();
    // The link server may be gone after a time-out; the answer is not needed.
    if (session.ExitRequested != 1)
        SendLinkCommand(state, LINK_SET_MODE, QByteArray(1, char(2)), state.link.PipeTimeout);
    // The caption is built before the suffix is emptied below.
    state.forms.MDIFrm->SetCaption(sessionCaption(state, true));
    ClearLiveBlock(state);
    if (session.OfflineDefaultsPending == 1) {
        session.OfflineDefaultsPending = 0;
        // A request already waiting keeps its own file, which then stands
        // for the defaults.
        const QString preset = state.startup.config.DefaultLpgPresetPath;
        if (stageAndPost(state.link, *state.forms.FrmUpdate, RequestLoadConfiguration, true,
                         [&] { session.ConfigFileToLoad = preset; }, state.link.Connected))
            session.CaptionSuffix.clear();
    }
    refreshBlock3Edit(state);
    state.forms.MDIFrm->AbilitaTastiNautici();
}

void startCalibrationWhenDisplayIdle(CoreContext& state)
{
    if (state.shell.DisplayTickBusy != 0 || state.session.AutoCalStartRequested != 1)
        return;
    state.session.AutoCalStartRequested = 0;
    state.session.SessionState = SessionStates::Calibration;
}

void firmwarePhaseStart(CoreContext& state)
{
    state.session.FirmwareUpdatePhase = 0;
    MDIFrmOps& main = *state.forms.MDIFrm;
    main.SetMousePointer(MousePointerBusy);
    const EcuBlock* id = block(state, EcuBlockIndex::Identification);
    const bool noApplication = id && id->LastReply == state.startup.values.FaultVersionId;
    // Always called: it also switches the link mode for the update.
    const bool prepared = state.session.Hooks->PrepareFirmwareUpdate(state);
    if (noApplication || prepared) {
        state.session.SessionState = SessionStates::FirmwareUpdate;
        FrmFirmwareOps& page = *state.forms.FrmFirmware;
        page.SetCmdOldSWEnabled(false);
        page.SetCmdCancelEnabled(true);
        page.SetCmdOkEnabled(true);
        page.SetCmdUpdateEnabled(false);
        main.SetDisplayTickEnabled(false);
        const int offset = page.OffsetLingua();
        page.SetLblMsg(text(state, offset + FirmwareReadyEntry) + QStringLiteral("\r\n\r\n")
                       + text(state, offset + FirmwareReadyHintEntry));
    }
    main.SetMousePointer(MousePointerDefault);
}

void firmwarePhaseDone(CoreContext& state)
{
    state.session.FirmwareUpdatePhase = 0;
    // The only way out of the update: the next tick connects.
    state.session.SessionState = SessionStates::Connecting;
    state.session.ConnectRequested = 1;
    FrmFirmwareOps& page = *state.forms.FrmFirmware;
    page.SetCmdCancelEnabled(false);
    page.SetCmdOkEnabled(false);
    page.SetCmdUpdateEnabled(true);
    state.forms.MDIFrm->SetDisplayTickEnabled(true);
    // It said an update is under way.
    state.prompts.closeNotice();
}

void close(CoreContext& state)
{
    state.session.SessionState = SessionStates::Closing;
    state.forms.MDIFrm->Unload();
}

void runRequestOnline(CoreContext& state)
{
    state.session.SessionState = SessionStates::Executing;
    state.forms.MDIFrm->SetMousePointer(MousePointerBusy);
    state.session.Hooks->ExecuteRequest(state);
    state.session.SessionState = SessionStates::Online;
    state.forms.MDIFrm->SetMousePointer(MousePointerDefault);
}

// Once per connection, at the first tick with a free mailbox.
bool postOwedBlock15Restore(CoreContext& state)
{
    RequestData& requests = state.requests;
    if (!requests.Block15RestoreDue)
        return false;
    const QList<ParamPatch>* owed = owedBlock15RestoreOf(requests, state.link.Connected);
    if (!owed) {
        requests.Block15RestoreDue = false;
        return false;
    }
    const QList<ParamPatch> restore = *owed;
    if (!stageAndPost(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK15, false, [&] { requests.Block15Patches = restore; }, state.link.Connected))
        return false;
    requests.Block15RestoreDue = false;
    return true;
}

// Once per connection: the adaptation the question switched off in this ECU,
// whose reminder the connection closed, goes on again.
bool postOwedAdaptivityRestore(CoreContext& state)
{
    RequestData& requests = state.requests;
    if (!requests.AdaptivityRestoreDue)
        return false;
    requests.AdaptivityRestoreDue = false;
    const qint32 kind = owedAdaptivityRestoreOf(requests, state.link.Connected);
    if (kind == 0)
        return false;
    constexpr int AdaptationFlags = 2;
    return stageAndPost(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK2, false,
                        [&] { requests.Block2Patches = {{1, AdaptationFlags, kind}}; }, state.link.Connected);
}

// The second half of a chain the ECU has begun goes to that ECU before the
// session leaves it or searches again; a link time-out has dropped it already.
bool chainEndWaits(const CoreContext& state)
{
    const qint32 chainEnd = state.requests.WaitingChainEnd;
    return chainEnd != 0 && chainEnd == state.link.PendingRequest && state.session.LinkTimedOut == 0
           && state.session.SessionState == SessionStates::Online;
}

void dispatch(CoreContext& state)
{
    switch (state.session.SessionState) {
    case SessionStates::Online:
        if (state.link.PendingRequest != 0 || postOwedBlock15Restore(state) || postOwedAdaptivityRestore(state))
            runRequestOnline(state);
        else
            PollLiveBlocks(state);
        break;
    case SessionStates::Calibration:
        state.session.Hooks->RunAutoCalibration(state);
        break;
    case SessionStates::Offline:
        applyPendingRequestOffline(state);
        break;
    default:
        break;
    }
}

bool isConfigurationLoad(qint32 request)
{
    return request == RequestLoadMap || request == RequestLoadConfiguration || request == RequestLoadCompensation;
}

void loadConfigurationOffline(CoreContext& state, qint32 request)
{
    const QString path = state.session.ConfigFileToLoad;
    const bool loaded = LoadConfigurationFileOffline(state, request, path);
    // Offline no connection follows the load to write the caption.
    if (SettleLoadedFileCaption(state, path, loaded))
        state.forms.MDIFrm->SetCaption(sessionCaption(state, true));
    const EcuBlock* id = block(state, EcuBlockIndex::Identification);
    const QByteArray ecuId = id ? id->LastReply : QByteArray();
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = CheckFirmwareFeature(state, ecuId, FeatureEuro6);
    state.forms.FrmMisc->VisualizzaDatiCentralina(ecuId, state.firmware.ReferenceFirmwareId);
    FrmRettaOps& line = *state.forms.FrmRetta;
    CalcolaPuntiDaTabellaCorrezioni(state);
    line.Ridisponi_TabMod();
    line.DeselezionaPuntiMod();
    state.forms.FRM_VEPCommutazione->AggiornaSelezioni();
    state.forms.FRM_VEPSensori->AggiornaSelezioni();
}

void clearEngineRunningBit(CoreContext& state)
{
    EcuBlock* live = block(state, EcuBlockIndex::LiveData);
    if (live && hasBlockValue(*live, EngineStatusValue) && (live->Values[EngineStatusValue] & 1))
        live->Values[EngineStatusValue] &= ~1;
}

} // namespace

QString sessionCaption(const CoreContext& state, bool offline)
{
    QString caption = state.edition.windowTitle + state.edition.versionText;
    if (offline)
        caption += QStringLiteral(" - [") + text(state, OfflineMarkerEntry) + QStringLiteral("] ");
    return caption + state.session.CaptionSuffix;
}

void ClearLiveBlock(CoreContext& state)
{
    EcuBlock* live = block(state, EcuBlockIndex::LiveData);
    if (!live)
        return;
    const qsizetype n = std::min<qsizetype>(LiveClearedFields, live->Values.size());
    for (qsizetype i = 0; i < n; ++i)
        live->Values[i] = 0;
}

void DeriveCylinderEnableFlags(CoreContext& state)
{
    EcuBlock* gas = block(state, EcuBlockIndex::GasParameters);
    if (!gas)
        return;
    const qint32 cylinders = blockValueOr(*gas, CylinderCountValue);
    for (int i = 0; i < 8; ++i) {
        const int index = 16 - i;
        if (hasBlockValue(*gas, index))
            gas->Values[index] = i < cylinders ? 1 : 0;
    }
}

void ApplyMapDescriptorEdit(CoreContext& state)
{
    MapData& map = state.map;
    for (int j = 0; j < 16 && j < map.MapDescriptorEdit.size() && j < map.MapDescriptor.size(); ++j)
        map.MapDescriptor[j] = map.MapDescriptorEdit[j];
}

void applyPendingRequestOffline(CoreContext& state)
{
    const qint32 request = state.link.PendingRequest;
    if (request != 0) {
        if (isConfigurationLoad(request))
            loadConfigurationOffline(state, request);
        state.session.Hooks->ApplyOfflineRequest(state, state.link.PendingRequest);
        // After the request's own steps, which may read the staged copy.
        refreshBlock3Edit(state);
        clearEngineRunningBit(state);
        ClearLiveBlock(state);
        RefreshOpenPage(state, PageRefresh::OfflineRequestServed);
        state.link.PendingRequest = 0;
        state.requests.WaitingChainEnd = 0;
        state.forms.MDIFrm->AbilitaTastiNautici();
    }
    if (state.session.LoggerOpenRequest == 1) {
        state.session.Hooks->ApriFileLogger(state);
        state.session.LoggerOpenRequest = 0;
    }
}

void Timer1_Timer(CoreContext& state)
{
    SessionData& session = state.session;
    if (session.Timer1Busy == 1)
        return;
    session.Timer1Busy = 1;

    // The firmware update runs outside the tick and may still be flashing:
    // neither a connection nor a time-out's switch to offline work nor a
    // close may start under it. The flags wait until the update has ended.
    const bool updating = session.SessionState == SessionStates::FirmwareUpdate;
    // Asked first: a connection would stop at once on a close, or search
    // and download over the images the chain's second half was staged in.
    const bool chainEnds = chainEndWaits(state);
    // An edit being asked for goes in first too: at the search's start an
    // edit made for the lost ECU fails with its box.
    const bool valueAsked = state.startup.values.EnterValueAsked;
    if (session.ConnectRequested == 1 && !updating && !chainEnds && !valueAsked)
        connect(state);
    if (session.LinkLost == 1 && !updating && !chainEnds)
        goOffline(state);
    startCalibrationWhenDisplayIdle(state);
    if (session.FirmwareUpdatePhase == 1 && !chainEnds)
        firmwarePhaseStart(state);
    else if (session.FirmwareUpdatePhase == 2)
        firmwarePhaseDone(state);
    if (session.ExitRequested == 1 && !updating && !chainEnds && session.SessionState != SessionStates::FirmwareUpdate)
        close(state);
    dispatch(state);

    session.Timer1Busy = 0;
}
