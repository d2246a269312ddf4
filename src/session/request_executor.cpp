/*
 * Runs the request waiting in state.link.PendingRequest against the connected ECU and decides what
 * that mailbox holds afterwards. ExecuteRequest first drops a request made from another
 * connection's values, then passes a Run to dispatch, whose branches send blocks, report failures
 * through check and refresh the pages. The flags gathered in the Run tell ExecuteRequest whether
 * an installer log record is owed, whether the open page must show the held values again, and
 * whether another request follows. A follow-up is left in the mailbox and runs in a later call. A
 * link time-out mutes the boxes shown through check and ends the chain.
 */
#include "session/request_executor.h"
#include "session/page_helpers.h"

#include "link/installer_log.h"
#include "link/adaptive_tables.h"
#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "link/ecu_identity.h"
#include "link/ecu_procedures.h"
#include "link/owed_to_ecu.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/obd_tables.h"
#include "forms/page_refresh.h"
#include "link/correction_line.h"
#include "session/adaptive_preset.h"
#include "session/block_writers.h"
#include "session/request_codes.h"
#include "session/session_download_step.h"
#include "session/session_tick.h"
#include "session/stored_frame_requests.h"
#include "config/config_save.h"
#include "config/core_context.h"
#include "link/request_services.h"
#include "forms/page_ids.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/frm_archiviodatiinstallatore_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/ecu_views_ops.h"
#include "forms/forms.h"

#include <exception>
#include <utility>

namespace {

// ObdFlags indexes a value of block 2, and LambdaEmulationOn is a bit of that value.
// LambdaProbeType and PressureAxisSource index values of block 3. They are not interchangeable,
// although ObdFlags and PressureAxisSource are both 2.
constexpr int ObdFlags = 2;
constexpr qint32 LambdaEmulationOn = 0x10;
constexpr int LambdaProbeType = 38;
constexpr int PressureAxisSource = 2;
constexpr quint8 ProcedureCommand = CMD_RUN_PROCEDURE;
// Shares ProcedureCommand with the guided tests, which dispatch numbers 1 to 3, so this number
// must stay outside that range.
constexpr quint8 SequenceAcquisition = 4;

// What one run of the executor carries from branch to branch.
struct Run {
    CoreContext& state;
    // The mailbox code as it stood when the run began. Branches test this copy for what was asked,
    // because PendingRequest can change during the run, as writeBlock3AndPressure shows.
    qint32 code;
    // Asks ExecuteRequest to choose the next request from the code still in the mailbox. It has no
    // effect once leave was called or after a link time-out.
    bool followUp = false;
    // Set by the branches that leave their own code in the mailbox.
    bool mailboxSet = false;
    // Set by markLog, read by noteMarkedEcu when the run is over.
    bool marked = false;
    // An operation of the run failed: what it wrote may not have landed.
    bool failed = false;

    Forms& forms() { return state.forms; }
    void refreshOpenPage(PageRefresh what) { RefreshOpenPage(state, what); }
    bool firstEdition() const { return state.edition.isFirst(); }
    // After a link time-out its box has said it all.
    void check(bool ok, int entry = RequestFailedEntry)
    {
        // A failure sticks: later successes do not clear it. The argument is evaluated before the
        // call, so separate checks in a branch each send their write and may each show a box,
        // while writes joined by && stop at the first failure with one box.
        failed = failed || !ok;
        if (!ok && state.session.LinkTimedOut == 0)
            showRequestFailure(state, entry);
    }
    void checkResult(int result, int entry = RequestFailedEntry) { check(result == 0, entry); }
    void markLog()
    {
        // Branches call this before their first write, so a write that fails or throws halfway
        // still counts as a change to the ECU.
        state.startup.values.EcuWrittenSincePageChange = true;
        marked = true;
    }
    // Taken after the run, which may have rewritten the production data.
    void noteMarkedEcu()
    {
        if (marked)
            oweInstallerLogRecord(state.requests, state.link.Connected.ecu);
    }
    void leave(qint32 next)
    {
        // The code left here survives the run unless a link time-out or an exception clears it.
        // Leaving 0 is allowed and simply ends the chain.
        state.link.PendingRequest = next;
        mailboxSet = true;
    }
};

qint32 value(const CoreContext& state, int block, int index)
{
    return tableValueOr(state.link.EcuBlocks, block, index);
}

bool writeEditedDescriptor(CoreContext& state)
{
    return WriteMapDescriptor(state, state.map.MapDescriptorEdit, state.map.MapDescriptor);
}

bool writeDescriptor(CoreContext& state)
{
    // For branches that work on MapDescriptor itself, such as cylinderSetup after it zeroes the
    // mask byte. The edited copy takes no part, so an edit waiting there is not sent.
    return WriteMapDescriptor(state, state.map.MapDescriptor, state.map.MapDescriptor);
}

// After a map write that did not land, the pages show what the ECU holds:
// the map last read from it when nothing went out. After a refusal, the map
// read again, or when the ECU refuses that too, the map last read: every
// chunk the write sent stays unknown and goes again with the next write,
// which so leaves the ECU with what the page shows whichever version of a
// chunk it took. After a frame left unanswered or a read-back cut, the page's
// version of the chunks that went out, which the ECU may hold and gets again
// with the next write; the chunks that never went out are the ECU's, so the
// next write carries no part of the failed edit beyond them.
void showTheEcusMap(CoreContext& state, FuelMapWrite written)
{
    MapData& map = state.map;
    // Written matches none of these branches and leaves FuelMap as it stands. The read in the
    // second condition happens only after a refusal and fills FuelMap itself, so LastEcuMap is
    // needed there only when that read fails too.
    if (written == FuelMapWrite::NotSent)
        map.FuelMap = map.LastEcuMap;
    else if (written == FuelMapWrite::Refused && ReadFuelMap(state, map.FuelMap, map.MapDescriptor) != LINK_RESULT_OK)
        map.FuelMap = map.LastEcuMap;
    else if (written == FuelMapWrite::MayHoldPart)
        PutBackKnownChunks(state, map.FuelMap);
}

// Every map write of a request: a failed one leaves the map the ECU holds.
FuelMapWrite writeFuelMap(CoreContext& state, int force)
{
    MapData& map = state.map;
    const FuelMapWrite written =
        WriteFuelMapTelling(state, map.FuelMap, map.MapDescriptor, map.MapDescriptorUndo, force);
    // FuelMap is settled before the result is returned, so callers can redraw it or unpack the
    // correction line from it without first looking at how the write ended.
    showTheEcusMap(state, written);
    return written;
}

void refreshFuelMapPages(CoreContext& state)
{
    Forms& forms = state.forms;
    ShowFuelMapInGrids(state);
    forms.FrmMatrix->AbilitaTasti();
    forms.FRM_VEPCarburazione->AbilitaTasti();
    if (state.shell.MappettaOpen == 1)
        forms.FrmMappetta->DisponiRegioniCarico();
}

void writeObdSetup(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    // Each write has its own check, so a failed block 2 does not hold back the descriptor, block
    // 14 or block 3. Outside the first edition only block 2 goes out.
    run.check(WriteBlock2(state));
    if (run.firstEdition()) {
        run.check(writeEditedDescriptor(state));
        run.check(WriteBlock14(state));
        run.check(WriteBlock3(state));
        run.refreshOpenPage(PageRefresh::ObdSetupWritten);
    }
    run.refreshOpenPage(PageRefresh::AdaptiveMapSettings);
}

void readBlock3(Run& run)
{
    QByteArray reply;
    // A failed read is given up without a box and leaves the stored block 3 as it was, since
    // storing and decoding are reached only with a good reply.
    if (readBlockReply(run.state, EcuBlockIndex::GasParameters, reply) == LINK_RESULT_OK)
        storeAndDecode(run.state, EcuBlockIndex::GasParameters, reply);
}

void writeBlock3(Run& run)
{
    run.markLog();
    run.check(WriteBlock3(run.state));
    run.refreshOpenPage(PageRefresh::Block3Request);
}

void saveConfigFile(Run& run)
{
    CoreContext& state = run.state;
    // A copy, because ConfigFileToSave is cleared below while the message and the caption still
    // need the path.
    const QString path = state.requests.ConfigFileToSave;
    const EcuSaveResult result = state.requests.Services->SaveEcuToConfigurationFile(state, path);
    state.requests.ConfigFileToSave.clear();
    // NotWritten has its own box, which is given the path, and does not count as a failed run. Any
    // other result that is not Saved goes through check.
    if (result == EcuSaveResult::NotWritten)
        ShowConfigurationNotSaved(state, path);
    else
        run.check(result == EcuSaveResult::Saved);
    if (SettleSavedFileCaption(state, path, result == EcuSaveResult::Saved))
        state.forms.MDIFrm->SetCaption(sessionCaption(state, false));
}

void writeFuelMapRequest(Run& run, int force)
{
    run.markLog();
    const FuelMapWrite written = writeFuelMap(run.state, force);
    // The failure's box comes over the map the ECU holds.
    refreshFuelMapPages(run.state);
    run.check(written == FuelMapWrite::Written);
}

void cylinderSetup(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    if (ApplyCylinderSetup(state)) {
        // A descriptor too short to hold the mask byte is sent unchanged; indexing it would run
        // past its end.
        if (state.map.MapDescriptor.size() > MapDescriptorCylinderMaskByte)
            state.map.MapDescriptor[MapDescriptorCylinderMaskByte] = 0;
        run.check(writeDescriptor(state));
        // Depends on block 3 values 1 and 0, which are settled once ApplyCylinderSetup has
        // succeeded, and not on the descriptor. It is therefore recomputed even when the
        // descriptor write failed.
        state.link.RpmFactor = ComputeRpmFactor(value(state, EcuBlockIndex::GasParameters, 1),
                                                value(state, EcuBlockIndex::GasParameters, 0));
    } else {
        run.check(false);
    }
    run.forms().FrmInjSetPopUp->AggiornaSelezioni(true);
    run.forms().FRM_VEPCommutazione->AggiornaSelezioni();
}

void writeCompensation(Run& run)
{
    run.markLog();
    run.check(SendCompensationFrames(run.state));
    run.refreshOpenPage(PageRefresh::CompensationWritten);
}

void writeBlock3AndPressure(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    run.check(WriteBlock3(state));
    // Built after block 3 is written, so that it uses the axis source as block 3 then holds it.
    // The source is passed one higher: a stored 0 goes in as 1, a stored 2 as 3.
    BuildPressureVectorFrame(state, value(state, EcuBlockIndex::GasParameters, PressureAxisSource) + 1);
    state.requests.CompensationSelector = CompensationEntry::Pressure;
    // The frame goes out under request 15, as the pages expect while it runs.
    state.link.PendingRequest = REQ_WRITE_COMPENSATION;
    run.check(SendCompensationFrames(state));
}

void loadConfigFile(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    // A reference into the session, so clearing it at the end empties the session's own field. The
    // path must stay filled until the load has returned.
    QString& path = state.session.ConfigFileToLoad;
    if (run.code != REQ_LOAD_CONFIG_FILE_53) // the compensation tables alone leave the map
        InvalidateFuelMapUndo(state.map);
    // Done asks for a new connection, and Failed keeps the present one and shows the box. The cut
    // load calls showRequestFailure directly, because check stays silent after a link time-out.
    switch (state.requests.Services->LoadConfigurationFileToEcu(state, path, 0)) {
    case EcuLoadResult::Done:
        state.session.ConnectRequested = 1;
        break;
    case EcuLoadResult::Failed:
        run.check(false);
        break;
    case EcuLoadResult::CutAfterFirstWrite:
        // Also after a link time-out, whose box does not say it.
        showRequestFailure(state, RequestFailedEntry, LoadCutHintEntry);
        // The ECU may hold part of the file: the next connection reads what it holds.
        if (state.session.LinkTimedOut == 0)
            state.session.ConnectRequested = 1;
        break;
    }
    path.clear();
}

void obdInit(Run& run)
{
    CoreContext& state = run.state;
    state.requests.Services->RunObdInitialisation(state);
    if (!run.firstEdition())
        return;
    RequestData& r = state.requests;
    // The setup request that follows sends block 2 first. Emptying the list keeps patches left by
    // an earlier edit from going out with it, while the preset is handed the block 3 and 14 lists
    // and both descriptors.
    r.Block2Patches = emptyPatchList();
    ApplyAdaptivePreset(state.startup.config.ObdAdaptivePreset,
                        {r.Block3Patches, r.Block14Patches, state.map.MapDescriptor, state.map.MapDescriptorEdit},
                        state.prompts, state.edition.windowTitle);
    // The mailbox still holds REQ_OBD_INIT, so ExecuteRequest turns this into REQ_WRITE_OBD_SETUP,
    // and the next run sends what was prepared here.
    run.followUp = true;
}

// Whether the vectors read back describe the axes the map was re-sampled for.
bool ecuHoldsAxes(const MapData& map, const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
{
    QByteArray heldRpmAxis;
    QByteArray heldInjTimeAxis;
    // Vectors that cannot be converted count as not held, which sends writeMapAxes down its
    // failure path and keeps the re-sampled map from going out.
    return vectorsToAxes(map.RpmAxisVector, map.InjTimeAxisVector, heldRpmAxis, heldInjTimeAxis)
               == AxisConversionError::None
           && heldRpmAxis == rpmAxis && heldInjTimeAxis == injTimeAxis;
}

// The axes dialog's text after its marker: the ECU may hold the new axes in part.
constexpr int AxesMayBeHalfWrittenEntry = 17;

void showAxesMayBeHalfWritten(CoreContext& state)
{
    const ClsLingue& dictionary = state.language.LanguageDictionary;
    // The text is found relative to its section marker: with the marker at entry 500 the message
    // is entry 517.
    const int marker = dictionary.findEntry(QStringLiteral("[Frm_Assi]"), 0);
    state.prompts.showMessage(state.edition.windowTitle,
                              marker < 0 ? QString() : dictionary.currentText(marker + AxesMayBeHalfWrittenEntry),
                              UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

// A failed axes write may have left the ECU on the new rpm vector under its
// old map: it gets back the vectors it held. Where that cannot be done the
// next connection reads what it holds (after a time-out, that of the next run).
void settleFailedAxesWrite(CoreContext& state)
{
    const std::optional<MapData::AxesEditOrigin>& origin = state.map.AxesBeforeEdit;
    // The origin is tested first because the call dereferences it. With no origin there is nothing
    // to put back, and with the old vectors back in place the ECU is consistent again, so both
    // cases need only the plain failure box.
    if (!origin || PutBackMapAxes(state, origin->RpmAxisVector, origin->InjTimeAxisVector)) {
        showRequestFailure(state, InstallerLogFailedEntry);
        return;
    }
    showAxesMayBeHalfWritten(state);
    if (state.session.LinkTimedOut == 0)
        state.session.ConnectRequested = 1;
}

void writeMapAxes(Run& run)
{
    CoreContext& state = run.state;
    MapData& map = state.map;
    run.markLog();
    // Must come before the write, which sends the vectors. The axes themselves are kept for
    // ecuHoldsAxes to compare with afterwards.
    ConvertAxisVectors(state, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, 0);
    // An ECU that answers without taking the vectors keeps its old axes.
    const bool written = WriteMapAxes(state, map.RpmAxisVector, map.InjTimeAxisVector, -1) != LINK_RESULT_FAILED
                         && ecuHoldsAxes(map, map.RpmAxis, map.InjTimeAxis);
    // The write result alone does not decide: a write that did not fail must also leave vectors
    // that convert to the requested axes. Only then is the map left as a follow-up, so new axes
    // and new map reach the ECU in two successive runs, axes first.
    if (written)
        ConvertAxisVectors(state, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, -1);
    else
        settleFailedAxesWrite(state);
    // Comes after settleFailedAxesWrite, which still needs AxesBeforeEdit, and before the pages
    // are filled, so that both grids show the axes as settled.
    settleAxesEditOrigin(map, written);
    run.forms().FrmMatrix->CaricaAssiInMatrice(map.RpmAxis, map.InjTimeAxis);
    run.forms().FRM_VEPCarburazione->CaricaAssiInMatrice(map.RpmAxis, map.InjTimeAxis);
    // A map re-sampled for axes the ECU did not take must not reach it.
    if (written)
        run.leave(REQ_WRITE_FUEL_MAP);
    else
        refreshFuelMapPages(run.state);
}

void writeCorrectionLine(Run& run)
{
    CoreContext& state = run.state;
    MapData& map = state.map;
    run.markLog();
    // The line travels inside the fuel map: the table is built, packed into FuelMap and sent with
    // it, and block 15 follows. The packing must precede the write, or the ECU would get the map
    // with its former line.
    BuildCorrectionLineTable(state);
    PackCorrectionLineIntoMap(map.FuelMap, map.CorrectionLineTable);
    run.check(writeFuelMap(state, -1) == FuelMapWrite::Written);
    run.check(WriteBlock15(state));
    // A failed write may have put the ECU's map back into FuelMap. Unpacking the table again and
    // deriving the points from it makes the correction page show the line of that map instead of
    // the failed edit.
    UnpackCorrectionLineFromMap(map.FuelMap, map.CorrectionLineTable);
    if (state.shell.MappettaOpen == 1)
        run.forms().FrmMappetta->DisponiRegioniCarico();
    CalcolaPuntiDaTabellaCorrezioni(state);
    run.forms().FrmRetta->Ridisponi_TabMod();
    // The switching request also sends the edited descriptor and opens the page. Both happen even
    // when an earlier write of this run failed, after its box.
    if (run.code == REQ_SWITCH_TO_CORRECTION_LINE) {
        run.check(writeEditedDescriptor(state));
        run.forms().MDIFrm->SelezioneScheda(Pages::CorrectionLine);
    }
}

void writeServices(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    // One message at the first failure, which stops the chain.
    run.check(WriteBlock2(state) && WriteBlock3(state) && WriteBlock15(state));
    // Both refreshes run whether or not the chain was completed, so the pages also follow the
    // blocks that were written before a failure.
    run.refreshOpenPage(PageRefresh::ChangeoverSettings);
    run.refreshOpenPage(PageRefresh::SettingsWritten);
}

void writeBlock2(Run& run)
{
    run.markLog();
    RequestData& requests = run.state.requests;
    // Copied before the write, so that settleAdaptivityRestore gets the list this request carried,
    // whatever WriteBlock2 leaves in requests. Nothing is settled after a failure, so a restore
    // still owed remains owed.
    const QList<ParamPatch> written = requests.Block2Patches;
    const bool ok = WriteBlock2(run.state);
    if (ok)
        settleAdaptivityRestore(requests, run.state.link.Connected, written);
    run.check(ok);
    run.refreshOpenPage(PageRefresh::SettingsWritten);
}

void writeMapDescriptorRequest(Run& run)
{
    run.markLog();
    run.check(writeEditedDescriptor(run.state));
    Forms& forms = run.forms();
    forms.FrmObd->AzzeraRiferimenti();
    forms.FrmObd->AggiornaVisualizzazioni();
    run.refreshOpenPage(PageRefresh::MapDescriptorWritten);
    // The page follows MapDescriptor as it stands after the write, not the edited copy, so the
    // choice does not rest on an edit that may have failed.
    if (run.code == REQ_WRITE_MAP_DESC_58)
        forms.MDIFrm->SelezioneScheda(descriptorMapPage(run.state));
}

void readObdTables(Run& run)
{
    EcuTablesData& t = run.state.tables;
    run.checkResult(ReadObdTables(run.state, t.ObdPetrolSamples, t.ObdGasSamples, t.ObdResultMap, t.ObdHistogram));
}

void resetObdTables(Run& run)
{
    run.markLog();
    if (!run.firstEdition())
        return;
    run.checkResult(ResetObdGasSamples(run.state));
    run.checkResult(ResetObdResultMap(run.state));
    run.checkResult(ResetObdHistogram(run.state));
    // Runs even when a reset failed: the tables in memory are read from the ECU again instead of
    // being assumed empty.
    readObdTables(run);
}

void writeBlock3Block2Obd(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    run.check(WriteBlock3(state));
    // Sends MapDescriptor itself, unlike writeObdSetup, which sends the edited copy.
    run.check(writeDescriptor(state));
    run.check(WriteBlock2(state));
    run.refreshOpenPage(PageRefresh::ObdBlocksWritten);
}

void sendResultTable(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    if (run.firstEdition())
        run.checkResult(LeggiMappeVcmRpmDafileEScarica(state, state.tables.ObdResultMap, state.session.ConfigFileToLoad));
    run.forms().FrmObd->AggiornaSelezioniObd();
}

void writeBankMask(Run& run)
{
    run.markLog();
    run.check(writeDescriptor(run.state));
    run.forms().FrmInjSetPopUp->AggiornaSelezioni(true);
}

void writeEmulation(Run& run)
{
    run.markLog();
    run.check(WriteEmulationBlock(run.state));
    run.forms().FRM_VEPLambda->AggiornaSelezioni();
}

void writeBlock3Emulation(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    run.check(WriteBlock3(state));
    // Block 11 goes only with the request that staged it still in the mailbox.
    if (state.link.PendingRequest == run.code)
        run.check(WriteEmulationBlock(state));
    // Evaluated after block 3 is written, so the probe type is the current one. With 0x30 in block
    // 2 value 2 and 0 in block 3 value 38, the mask gives 0x10 and the patch goes out. With 0x20,
    // or with probe type 1, block 2 is left alone. The patch replaces the whole waiting list.
    const bool emulationFlag = (value(state, EcuBlockIndex::Settings, ObdFlags) & LambdaEmulationOn) != 0;
    if (emulationFlag && value(state, EcuBlockIndex::GasParameters, LambdaProbeType) == 0) {
        state.requests.Block2Patches = {{0, ObdFlags, LambdaEmulationOn}};
        run.check(WriteBlock2(state));
    }
    run.forms().FRM_VEPLambda->AggiornaSelezioni();
}

// An ECU without the installer log would only answer with failure boxes.
bool installerLogSupported(const Run& run) { return run.state.session.InstallerLogSupported; }

void eraseInstallerLog(Run& run)
{
    CoreContext& state = run.state;
    // Neither this branch nor appendInstallerLog calls markLog: writing the log would otherwise
    // owe a further log record for itself. When the erase helper returns false the request ends
    // without a box and without a write.
    if (!installerLogSupported(run) || !EraseInstallerLogRecord(state, state.installerLog.InstallerLogEraseIndex))
        return;
    const bool written = WriteBlock17(state);
    run.check(written, InstallerLogFailedEntry);
    if (!written)
        return;
    // The converted view is renewed only after block 17 was written, so after a failed erase the
    // page does not show the record as gone.
    ConvertInstallerLog(state, true);
    run.forms().FrmArchivioDatiInstallatore->AggiornaInfo();
}

void appendInstallerLog(Run& run)
{
    CoreContext& state = run.state;
    if (!installerLogSupported(run))
        return;
    // Asked only once the ECU is known to keep a log, so a calibration record is not taken for an
    // ECU that could not store it. The answer chooses the type of the single record appended here.
    const bool calibration = takeCalibrationRecord(state.requests, state.link.Connected);
    const std::int32_t type = calibration ? InstallerLogTypeCalibration : InstallerLogTypeSettings;
    if (!AppendInstallerLogRecord(state, type))
        return;
    const bool written = WriteBlock17(state);
    run.check(written, InstallerLogFailedEntry);
    if (!written)
        return;
    ConvertInstallerLog(state, true);
}

void writeBlock14Twice(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    WriteBlock14(state);
    // Only this second result counts, and only for REQ_WRITE_BLK14_THEN_BLK3: true makes
    // ExecuteRequest leave REQ_WRITE_BLK3, false ends the chain.
    const bool second = WriteBlock14(state);
    if (run.code == REQ_WRITE_BLK14_THEN_BLK3)
        run.followUp = second;
    run.forms().FrmObd->AggiornaSelezioniObd();
    run.forms().FrmObd->Form_Resize();
    run.refreshOpenPage(PageRefresh::AdaptiveMapSettings);
}

void writeFuelMapBlock15(Run& run)
{
    CoreContext& state = run.state;
    // Marks the log and redraws the map pages as well, so neither is repeated here. Block 15 and
    // the descriptor are sent even when the map write failed, each with its own check.
    writeFuelMapRequest(run, -1);
    run.check(WriteBlock15(state));
    run.check(writeEditedDescriptor(state));
    run.forms().MDIFrm->SelezioneScheda(descriptorMapPage(state));
}

void writeBlock15(Run& run)
{
    run.markLog();
    RequestData& requests = run.state.requests;
    const QList<ParamPatch> written = requests.Block15Patches;
    // Counted before the write, so a failed attempt counts too. Block 15 writes made by other
    // branches do not pass through here and are not counted.
    ++requests.Block15EcuWrites;
    const bool ok = WriteBlock15(run.state);
    if (ok)
        settleBlock15Restore(requests, run.state.link.Connected, written);
    run.check(ok);
    run.refreshOpenPage(PageRefresh::Block15Written);
}

// The identity the ECU has once it has taken the production-data frame.
EcuIdentity identityWrittenBy(const CoreContext& state, const QByteArray& frame)
{
    // The frame's data lies between its 4-byte head and its checksum.
    EcuBlock written = state.link.EcuBlocks.value(EcuBlockIndex::ProductionData);
    // Cuts off four bytes in front and one behind: a 20-byte frame gives mid(4, 15), which is
    // bytes 4 to 18, without the checksum at 19. The values are decoded into a copy of block 5, so
    // the state keeps what was last read.
    decodeWrittenValues(frame.mid(4, frame.size() - 5), written);
    return withSerialOf(ecuIdentityOf(state.link.EcuBlocks), written);
}

void writeProductionData(Run& run)
{
    run.markLog();
    CoreContext& state = run.state;
    RequestData& requests = state.requests;
    // Has to be taken before the frame is sent: afterwards the blocks and Connected.ecu may carry
    // the new serial, and what is owed to the old identity could no longer be matched.
    const EcuIdentity before = state.link.Connected.ecu;
    const bool ok = SendFrameAndStore(state, requests.ProductionDataFrame);
    // Block 5 read back carries the ECU's serial as it now stands.
    const EcuIdentity after = ecuIdentityOf(state.link.EcuBlocks);
    state.link.Connected.ecu = after;
    // A changed identity proves that the frame was taken even when the send reported a failure, so
    // debts and views move to the new identity then too. Only a failure with an unchanged identity
    // is left open.
    if (ok || after != before) {
        followRewrittenEcu(requests, before, after);
        state.forms.EcuViews->ecuRewritten(before, state.link.Connected);
    }
    else
        // Not read back: the ECU may have taken the frame or not.
        awaitEcuRewrite(requests, before, identityWrittenBy(state, requests.ProductionDataFrame));
    run.check(ok);
}

bool runProcedure(CoreContext& state, quint8 data)
{
    RequestData& r = state.requests;
    QByteArray reply;
    const bool ok = RunEcuProcedure(state, ProcedureCommand, data, reply);
    // Both copies are replaced after a failure too, so acquireSequence and the pages cannot take
    // an earlier procedure's reply for this one.
    r.ProcedureReply = reply;
    r.DiagnosisReplyText = reply;
    return ok;
}

// The work takes two runs: this one has the ECU acquire the order and turns it into block 15
// patches, and REQ_WRITE_BLK15, left in the mailbox, sends them in the next.
void acquireSequence(Run& run)
{
    // A refused or failed acquisition leaves block 15 with the old order.
    if (!runProcedure(run.state, SequenceAcquisition) || !ProcedureCarriedOut(run.state.requests.ProcedureReply)) {
        run.check(false);
        return;
    }
    // An acquired order that is no permutation ends the run like a fault.
    run.leave(BuildInjectionSequencePatches(run.state, run.state.forms.FrmSeqInj->STR_IMPOSSIBILE()) ? REQ_WRITE_BLK15 : 0);
}

void writeBlock3Block15(Run& run)
{
    run.markLog();
    // Unlike writeServices, block 15 is tried even when block 3 failed, so two boxes can appear.
    run.check(WriteBlock3(run.state), InstallerLogFailedEntry);
    run.check(WriteBlock15(run.state), InstallerLogFailedEntry);
    run.refreshOpenPage(PageRefresh::ChangeoverSettings);
}

void adaptiveTables(Run& run)
{
    CoreContext& state = run.state;
    EcuTablesData& t = state.tables;
    // The Transfer functions serve both directions. As the codes show, 0 after the table reads it
    // and -1 writes it, and a last argument of -1 makes the write a zeroing one. The separate Read
    // and Reset functions have no such switch.
    switch (run.code) {
    case REQ_READ_ADAPT_PETROL:
        run.checkResult(TransferAdaptivePetrolSamples(state, t.AdaptivePetrolSamples, 0, 0));
        break;
    case REQ_READ_ADAPT_GAS:
        run.checkResult(ReadAdaptiveGasSamples(state, t.AdaptiveGasSamples));
        break;
    case REQ_READ_ADAPT_RESULT:
        run.checkResult(TransferAdaptiveResultMap(state, t.AdaptiveResultMap, 0, 0));
        break;
    case REQ_READ_ADAPT_HISTO:
        run.checkResult(ReadAdaptiveHistogram(state, t.AdaptiveHistogram));
        break;
    case REQ_RESET_ADAPT_PETROL:
        run.checkResult(ResetAdaptivePetrolSamples(state));
        break;
    case REQ_RESET_ADAPT_GAS:
        run.checkResult(ResetAdaptiveGasSamples(state));
        break;
    case REQ_RESET_ADAPT_HISTO:
        run.checkResult(ResetAdaptiveHistogram(state));
        break;
    case REQ_WRITE_ADAPT_LOCK:
        run.checkResult(TransferAdaptiveLockBits(state, t.AdaptiveLockBits, -1));
        run.refreshOpenPage(PageRefresh::AdaptiveMapSettings);
        break;
    case REQ_WRITE_ADAPT_RESULT:
        run.checkResult(TransferAdaptiveResultMap(state, t.AdaptiveResultMap, -1, 0));
        break;
    case REQ_ZERO_ADAPT_RESULT:
        run.checkResult(TransferAdaptiveResultMap(state, t.AdaptiveResultMap, -1, -1));
        break;
    case REQ_WRITE_ADAPT_PETROL:
        run.checkResult(TransferAdaptivePetrolSamples(state, t.AdaptivePetrolSamples, -1, 0));
        break;
    default:
        break;
    }
}

void scanTool(Run& run)
{
    FrmTesterOps& tester = *run.forms().FrmTester;
    switch (run.code) {
    case REQ_SCAN_FREEZE_FRAME:
        tester.ReadFreezeFrame();
        break;
    case REQ_SCAN_STORED_DTCS:
    case REQ_SCAN_PENDING_DTCS:
        // The supported PIDs are marked and their grid filled before the trouble codes are read.
        // The request code is passed on because stored and pending codes share this path.
        tester.MarkSupportedPids();
        tester.FillSupportedPidGrid();
        tester.ReadObdDtcs(run.code);
        break;
    case REQ_SCAN_VEHICLE_INFO:
        tester.ReadVehicleInfo();
        break;
    case REQ_SCAN_CLEAR_DTCS:
        tester.ClearObdDtcs();
        break;
    default:
        break;
    }
    // Gives the form back after each scan request. A request dropped before it ran gets the same
    // from settleDroppedRequest, or the form would stay disabled.
    tester.SetEnabled(true);
    if (run.code == REQ_SCAN_CLEAR_DTCS)
        run.forms().FrmObd->AggiornaElencoErroriSelettiviOBD();
}

void writeBlock20Requests(Run& run)
{
    CoreContext& state = run.state;
    run.markLog();
    // The code picks the block that goes out ahead of block 20; REQ_WRITE_BLK20 sends block 20
    // alone. Block 20 follows whatever became of the first block.
    if (run.code == REQ_WRITE_BLK15_BLK20)
        run.check(WriteBlock15(state));
    if (run.code == REQ_WRITE_BLK12_BLK20)
        WriteBlock12(state);
    run.check(WriteBlock20(state), SelectiveErrorsFailedEntry);
    run.forms().FrmObd->AggiornaElencoErroriSelettiviOBD();
    if (run.code == REQ_WRITE_BLK15_BLK20)
        run.refreshOpenPage(PageRefresh::ChangeoverSettings);
}

void dispatch(Run& run)
{
    CoreContext& state = run.state;
    // Codes handled in one branch are told apart there by run.code, so a code added to a group
    // here also needs its case inside that branch.
    switch (run.code) {
    case REQ_WRITE_OBD_SETUP:
        return writeObdSetup(run);
    case REQ_READ_BLK3:
        return readBlock3(run);
    case REQ_CLEAR_ERRORS:
        run.check(ClearEcuErrors(state));
        run.forms().FrmError->VisualizzaErrori();
        return;
    case REQ_WRITE_BLK3:
        return writeBlock3(run);
    case REQ_SAVE_CONFIG_FILE:
        return saveConfigFile(run);
    case REQ_WRITE_FUEL_MAP:
        return writeFuelMapRequest(run, 0);
    case REQ_TOGGLE_SWITCH:
        return run.check(ToggleSwitchState(state));
    case REQ_CYLINDER_SETUP:
        return cylinderSetup(run);
    case REQ_WRITE_CHANGEOVER_DELAY:
        run.markLog();
        return run.check(WriteChangeoverDelayTable(state));
    case REQ_WRITE_COMPENSATION:
        return writeCompensation(run);
    case REQ_WRITE_BLK3_AND_PRESSURE:
        return writeBlock3AndPressure(run);
    case REQ_LOAD_CONFIG_FILE_17:
    case REQ_LOAD_CONFIG_FILE:
    case REQ_LOAD_CONFIG_FILE_53:
        return loadConfigFile(run);
    case REQ_WRITE_PRODUCTION_DATA:
        return writeProductionData(run);
    case REQ_OBD_INIT:
        return obdInit(run);
    case REQ_WRITE_BLK12:
        run.markLog();
        WriteBlock12(state);
        run.forms().FrmObd->AggiornaSelezioniObd();
        return;
    case REQ_READ_ERRORS:
        ReadEcuErrors(state);
        run.forms().FrmError->VisualizzaErrori();
        return;
    case REQ_WRITE_MAP_AXES:
        return writeMapAxes(run);
    case REQ_WRITE_CORRECTION_LINE:
    case REQ_SWITCH_TO_CORRECTION_LINE:
        return writeCorrectionLine(run);
    case REQ_WRITE_SERVICES:
        return writeServices(run);
    case REQ_WRITE_BLK2:
        return writeBlock2(run);
    case REQ_WRITE_MAP_DESC:
    case REQ_WRITE_MAP_DESC_58:
        return writeMapDescriptorRequest(run);
    case REQ_READ_BLK10:
        ReadBlock10(state);
        return;
    case REQ_RESET_OBD_TABLES:
        return resetObdTables(run);
    case REQ_READ_OBD_TABLES:
        if (run.firstEdition())
            readObdTables(run);
        return;
    case REQ_WRITE_BLK3_BLK2_OBD:
        return writeBlock3Block2Obd(run);
    case REQ_SEND_RESULT_TABLE:
        return sendResultTable(run);
    case REQ_WRITE_BANK_MASK:
        return writeBankMask(run);
    case REQ_WRITE_EMULATION:
        return writeEmulation(run);
    case REQ_WRITE_BLK3_EMULATION:
        return writeBlock3Emulation(run);
    case REQ_ERASE_INSTALLER_LOG:
        return eraseInstallerLog(run);
    case REQ_WRITE_BLK14:
    case REQ_WRITE_BLK14_THEN_BLK3:
        return writeBlock14Twice(run);
    case REQ_WRITE_FUEL_MAP_BLK15:
        return writeFuelMapBlock15(run);
    case REQ_WRITE_BLK15:
        return writeBlock15(run);
    case REQ_ACQUIRE_SEQUENCE:
        return acquireSequence(run);
    case REQ_WRITE_BLK3_BLK15:
        return writeBlock3Block15(run);
    case REQ_GUIDED_TEST_1:
    case REQ_GUIDED_TEST_2:
    case REQ_GUIDED_TEST_3:
        // Gives 1 for the first test. The other two get 2 and 3 only as long as the three request
        // codes are consecutive.
        return run.check(runProcedure(state, static_cast<quint8>(run.code - REQ_GUIDED_TEST_1 + 1)));
    case REQ_APPEND_INSTALLER_LOG:
        return appendInstallerLog(run);
    case REQ_READ_ADAPT_PETROL:
    case REQ_READ_ADAPT_GAS:
    case REQ_READ_ADAPT_RESULT:
    case REQ_READ_ADAPT_HISTO:
    case REQ_RESET_ADAPT_PETROL:
    case REQ_RESET_ADAPT_GAS:
    case REQ_RESET_ADAPT_HISTO:
    case REQ_WRITE_ADAPT_LOCK:
    case REQ_WRITE_ADAPT_RESULT:
    case REQ_ZERO_ADAPT_RESULT:
    case REQ_WRITE_ADAPT_PETROL:
        return adaptiveTables(run);
    case REQ_WRITE_BLK19:
        run.markLog();
        return run.check(WriteBlock19(state));
    case REQ_READ_BLK18:
        return run.check(state.requests.Services->ReadBlock18(state));
    case REQ_WRITE_BLK19_89:
        // The same write as REQ_WRITE_BLK19 but without markLog: it owes no installer log record
        // and does not flag the ECU as written since the page change.
        return run.check(WriteBlock19(state));
    case REQ_SCAN_FREEZE_FRAME:
    case REQ_SCAN_STORED_DTCS:
    case REQ_SCAN_VEHICLE_INFO:
    case REQ_SCAN_CLEAR_DTCS:
    case REQ_SCAN_PENDING_DTCS:
        return scanTool(run);
    case REQ_RESET_OBD_PETROL:
        run.markLog();
        if (run.firstEdition())
            run.checkResult(ResetObdPetrolSamples(state));
        return;
    case REQ_WRITE_BLK20:
    case REQ_WRITE_BLK15_BLK20:
    case REQ_WRITE_BLK12_BLK20:
        return writeBlock20Requests(run);
    case REQ_READ_OBD_INFO_ERRORS:
        // Without the firmware feature the request ends quietly, with nothing read and no box.
        if (state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel])
            run.check(state.requests.Services->LeggiOBDInfoError(state), SelectiveErrorsFailedEntry);
        return;
    case REQ_NONE_104:
        // Listed so that it does not reach the default, which would report a failure.
        return;
    default:
        return run.check(false);
    }
}

// Requests that change nothing in the ECU: given up without a word.
bool readsOnly(qint32 code)
{
    // Decides whether a dropped request gets a box. A new reading request has to be added here, or
    // dropping it will be announced like a lost write. REQ_SCAN_CLEAR_DTCS is absent because it
    // changes the ECU.
    switch (code) {
    case REQ_READ_BLK3:
    case REQ_READ_ERRORS:
    case REQ_READ_BLK10:
    case REQ_READ_OBD_TABLES:
    case REQ_READ_ADAPT_PETROL:
    case REQ_READ_ADAPT_GAS:
    case REQ_READ_ADAPT_RESULT:
    case REQ_READ_ADAPT_HISTO:
    case REQ_READ_BLK18:
    case REQ_READ_OBD_INFO_ERRORS:
    case REQ_SCAN_FREEZE_FRAME:
    case REQ_SCAN_STORED_DTCS:
    case REQ_SCAN_VEHICLE_INFO:
    case REQ_SCAN_PENDING_DTCS:
    case REQ_NONE_104:
        return true;
    default:
        return false;
    }
}

bool isScanToolRequest(qint32 code)
{
    // Includes the clearing request, unlike readsOnly, because the tester form has to be enabled
    // again after that one too.
    return code == REQ_SCAN_FREEZE_FRAME || code == REQ_SCAN_STORED_DTCS || code == REQ_SCAN_VEHICLE_INFO
           || code == REQ_SCAN_CLEAR_DTCS || code == REQ_SCAN_PENDING_DTCS;
}

bool carriesMap(qint32 code)
{
    return code == REQ_WRITE_FUEL_MAP || code == REQ_WRITE_FUEL_MAP_BLK15 || code == REQ_WRITE_MAP_AXES
           || code == REQ_WRITE_CORRECTION_LINE || code == REQ_SWITCH_TO_CORRECTION_LINE;
}

// The map edit a dropped request carried leaves the images the request was
// made from, while they are still there; a download has replaced them whole.
void undoMapEdit(CoreContext& state, qint32 code, bool imagesKept)
{
    MapData& map = state.map;
    if (code == REQ_WRITE_MAP_AXES) {
        // The origin is used only while the images it belongs to are still loaded. After a
        // download it describes replaced axes, so it is discarded unused and the grids take the
        // downloaded ones.
        if (imagesKept)
            settleAxesEditOrigin(map, false);
        map.AxesBeforeEdit.reset();
        state.forms.FrmMatrix->CaricaAssiInMatrice(map.RpmAxis, map.InjTimeAxis);
        state.forms.FRM_VEPCarburazione->CaricaAssiInMatrice(map.RpmAxis, map.InjTimeAxis);
    }
    // The correction line codes are left out: writeCorrectionLine packs the line into FuelMap only
    // when it runs, so a dropped request has not got that far.
    if (imagesKept && (code == REQ_WRITE_FUEL_MAP || code == REQ_WRITE_FUEL_MAP_BLK15 || code == REQ_WRITE_MAP_AXES))
        map.FuelMap = map.LastEcuMap;
}

// A guided test's restore, which stays owed to its ECU when dropped.
bool restoreOwedToItsEcu(const RequestData& requests, qint32 code, const ConnectedEcu& madeFrom)
{
    if (code != REQ_WRITE_BLK15)
        return false;
    // Only a list identical to the one owed counts as the restore. An ordinary block 15 edit
    // waiting for the same ECU differs from it and gets the other message.
    const QList<ParamPatch>* owed = owedBlock15RestoreOf(requests, madeFrom);
    return owed && *owed == requests.Block15Patches;
}

// What a dropped request owed its ECU stays owed to it; the page shows the
// values last read again.
void settleDroppedRequest(CoreContext& state, qint32 code, const ConnectedEcu& madeFrom)
{
    // The same generation means that the images in memory are still those the request was made
    // from, even if another part of the connection record differs.
    const bool imagesKept = madeFrom.generation == state.link.Connected.generation;
    if (code == REQ_APPEND_INSTALLER_LOG) {
        if (isEcuOf(madeFrom.ecu, madeFrom)) {
            // The record goes back to the debts of the ECU it was made for, not of the one now
            // connected. This path returns before any undo, refresh or box.
            oweInstallerLogRecord(state.requests, madeFrom.ecu);
            state.startup.values.EcuWrittenSincePageChange = true;
        }
        return;
    }
    if (isScanToolRequest(code))
        state.forms.FrmTester->SetEnabled(true);
    // The undo comes before the redraws below, which would otherwise show the dropped edit again.
    undoMapEdit(state, code, imagesKept);
    if (carriesMap(code))
        refreshFuelMapPages(state);
    RefreshOpenPage(state, PageRefresh::EditNotWritten);
    // The box comes over the values last read.
    if (!readsOnly(code) && state.session.LinkTimedOut == 0)
        showRequestFailure(state, restoreOwedToItsEcu(state.requests, code, madeFrom) ? RestoreWaitsForItsEcuEntry
                                                                                       : MadeForAnotherEcuEntry);
}

} // namespace

bool PendingRequestHolds(const LinkData& link)
{
    // Compares the whole connection record kept with the request, so a difference in any compared
    // part makes the request stale, not just another ECU.
    return link.PendingRequestFrom == link.Connected;
}

bool DropRequestMadeFromOtherValues(CoreContext& state)
{
    if (state.link.PendingRequest == 0 || PendingRequestHolds(state.link))
        return false;
    // The mailbox is emptied before the settling, so the refreshes and the box find no request
    // waiting. The code is kept for them in a local copy.
    const qint32 code = std::exchange(state.link.PendingRequest, 0);
    state.requests.WaitingChainEnd = 0;
    settleDroppedRequest(state, code, state.link.PendingRequestFrom);
    return true;
}

void showRequestFailure(CoreContext& state, int entry)
{
    // The entry is a direct position in the dictionary, not an offset from a section marker as in
    // showAxesMayBeHalfWritten.
    state.prompts.showMessage(state.edition.windowTitle, state.language.LanguageDictionary.currentText(entry),
                              UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

void showRequestFailure(CoreContext& state, int entry, int hintEntry)
{
    const ClsLingue& dictionary = state.language.LanguageDictionary;
    state.prompts.showMessage(state.edition.windowTitle,
                              dictionary.currentText(entry) + QStringLiteral("\r\n\r\n") + dictionary.currentText(hintEntry),
                              UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

qint32 descriptorMapPage(const CoreContext& state)
{
    const QByteArray& descriptor = state.map.MapDescriptor;
    // The size test keeps a missing or short descriptor from being indexed; such a descriptor
    // selects the full map.
    const bool simplified = descriptor.size() > MapDescriptorFlagsByte
                            && (static_cast<quint8>(descriptor[MapDescriptorFlagsByte]) & MapFlagSimplifiedMap);
    return simplified ? Pages::SimplifiedMap : Pages::FullMap;
}

// One call runs at most one request, and a chain advances by one request per call. A dropped
// request uses up the call: nothing is sent, and the chain end is already reset.
void ExecuteRequest(CoreContext& state)
{
    if (DropRequestMadeFromOtherValues(state))
        return;
    // Stays 0 while the run lasts and is set at the end to the code left in the mailbox, so it is
    // 0 again once nothing follows.
    state.requests.WaitingChainEnd = 0;
    Run run {state, state.link.PendingRequest};
    try {
        dispatch(run);
    } catch (const std::exception&) {
        // A fault inside a run ends it at once, silently, with no follow-up.
        run.noteMarkedEcu();
        // Overrides anything the branch left in the mailbox before the fault. The log record is
        // still noted first, since writes may have gone out by then.
        state.link.PendingRequest = 0;
        return;
    }
    // Noted before the time-out test, so a run cut by the link still owes its record.
    run.noteMarkedEcu();
    // A write that did not land: the open page shows the values held again.
    if (run.failed)
        RefreshOpenPage(state, PageRefresh::EditNotWritten);
    // A request cut by a link time-out ends there: nothing follows it.
    if (state.session.LinkTimedOut != 0) {
        state.link.PendingRequest = 0;
        return;
    }
    // Only two branches set followUp, and the code still in the mailbox tells them apart:
    // REQ_WRITE_BLK14_THEN_BLK3 leads to REQ_WRITE_BLK3, and obdInit to REQ_WRITE_OBD_SETUP. A
    // third one would need its own case here. A code placed by leave is not touched.
    if (!run.mailboxSet) {
        if (run.followUp)
            state.link.PendingRequest = state.link.PendingRequest == REQ_WRITE_BLK14_THEN_BLK3 ? REQ_WRITE_BLK3 : REQ_WRITE_OBD_SETUP;
        else
            state.link.PendingRequest = 0;
    }
    state.requests.WaitingChainEnd = state.link.PendingRequest;
}
