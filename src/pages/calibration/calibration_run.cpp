/*
 * Runs one calibration from its first phase to the final message and puts the ECU back when it
 * does not succeed. After the phases, success leads to a read-back of the map; any other result, a
 * failed read-back included, leads to the write-back if the backup is complete and the link
 * answers. Both ways end by showing the result and releasing the page. The same write-back serves
 * an interrupted run after a reconnection. These paths share CalibrationBackup, which is cleared
 * before the phases, filled by the second one and only read by the write-back.
 */
#include "pages/calibration/calibration_run.h"

#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_steps.h"

#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/owed_to_ecu.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "session/request_codes.h"
#include "session/session_download_step.h"
#include "session/session_tick.h"
#include "base/date_text.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

using namespace CalibrationResults;

// The components are red, green, blue, while the value in the trailing comment starts with blue:
// C7, D5, FA read backwards gives FAD5C7.
constexpr RgbColor EnabledStartColor {0xC7, 0xD5, 0xFA}; // &HFAD5C7
constexpr RgbColor DisabledColor {0xDD, 0xDD, 0xDD};

constexpr int StartPromptEntry = 4;
constexpr int CancelledEntry = 7;
constexpr int LinkFailureEntry = 12;
constexpr int NoConvergenceEntry = 13;
constexpr int EngineEntry = 15;
constexpr int WrongFuelEntry = 16;
constexpr int PressEntry = 17;
constexpr int CancelButtonEntry = 38;
constexpr int PressureEntry = 46;
constexpr int NoIdleResultEntry = 53;
constexpr int OtherEcuEntry = 54;

constexpr double WriteBackSettleUs = 750000.0;
constexpr double Block2SettleUs = 20000.0;
constexpr double BlinkStepUs = 20000.0;
constexpr double MessageToggleUs = 250000.0;
constexpr int MessageToggles = 10;
constexpr int MapPageButton = 2;

bool linkAnswers(const CoreContext& state) { return state.link.server.LinkStatus == 1; }

void openCalibrationLog(CoreContext& state)
{
    const std::array<QString, 5>& paths = state.startup.paths.CalibrationLogPaths;
    QDir().mkpath(QFileInfo(paths[0]).absolutePath());
    // Must come before the open below, which truncates the current file; otherwise the previous
    // run's log would be lost.
    rotateCalibrationLogs(paths);
    QFile& log = state.calibration.CalibrationLog;
    log.setFileName(paths[0]);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.prompts.showMessage(sessionCaption(state, false),
                                  QStringLiteral("The calibration log %1 cannot be written; the calibration runs "
                                                 "without it.")
                                      .arg(QDir::toNativeSeparators(paths[0])),
                                  UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
        return;
    }
    const QString now = GeneralDateTimeText(QDateTime::currentDateTime());
    writeCalibrationLog(state, sessionCaption(state, false) + QStringLiteral(" - ") + now);
    writeCalibrationLog(state, QStringLiteral("TEMP - ")
                                   + QString::number(blockValue(state, EcuBlockIndex::LiveData, 42))
                                   + QStringLiteral("TEMP 1 - ")
                                   + QString::number(blockValue(state, EcuBlockIndex::LiveData, 43)));
}

qint32 runPhases(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    // A backup left by an earlier run must never be written over this one's ECU.
    cal.CalibrationBackup.clear();
    const CalibrationPhase phases[] = {cal.WaitCalibrationConditions, SaveAndPrepareForCalibration, SampleIdle,
                                       SampleHighRpm, CalibrateInjectors, cal.CalibrateIdle};
    for (int n = 1; n <= 6; ++n) {
        // Phase numbers start at 1 and the array at 0, so phase 4 is phases[3], SampleHighRpm. The
        // number is stored before the call so that code run by the phase finds its own number.
        cal.AutoCalPhase = n;
        const CalibrationPhase& phase = phases[n - 1];
        // The first and last phases are taken from CalibrationData and may be unset; an empty one
        // ends the run as Cancelled.
        const qint32 result = phase ? phase(state) : Cancelled;
        // The first result other than Done stops the run, since later phases build on earlier
        // ones: SampleHighRpm, for example, can reuse the idle time.
        if (result != Done)
            return result;
    }
    return Done;
}

void reloadMapPages(CoreContext& state)
{
    MapData& map = state.map;
    state.forms.FrmMatrix->CaricaMatriceInGriglia(map.FuelMap, 1);
    state.forms.FRM_VEPCarburazione->CaricaMatriceInGriglia(map.FuelMap, 1);
    state.forms.FRM_VEPCarburazione->CaricaMatriceInTextEasy(byteAt(map.FuelMap, 0), 1);
}

qint32 readBackMap(CoreContext& state)
{
    MapData& map = state.map;
    if (ReadFuelMap(state, map.FuelMap, map.MapDescriptor) != LINK_RESULT_OK)
        return LinkFailure;
    const quint8 flags = byteAt(map.MapDescriptor, MapDescriptorFlagsByte);
    // A map in correction-line mode fills the line table; any other map goes to the map pages.
    // prepareMapMode set this flag from the calibration type.
    if (flags & MapFlagCorrectionLine) {
        if (map.UnpackCorrectionLineFromMap)
            map.UnpackCorrectionLineFromMap(map.FuelMap, map.CorrectionLineTable);
    } else {
        reloadMapPages(state);
    }
    // A link lost by now turns a finished run into LinkFailure. If it stays down, the write-back
    // is skipped and endRun asks for a new connection.
    if (!linkAnswers(state))
        return LinkFailure;
    state.forms.ParamTopBar->SetEnabled(true);
    state.forms.FRM_VEPMenuTop2->SetEnabled(true);
    state.forms.ParamTopBar->BUT_Menu_Click(MapPageButton);
    return Done;
}

void closeDisplay(CoreContext& state)
{
    state.calibration.CalibrationLog.close();
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    page.SetFrmStatoTaraVisible(false);
    page.SetLblCalMsgVisible(true);
    page.SetLblCalStep(dictionaryText(state, CalibrationStepEntry));
    page.SetPRG_AvanzamentoValue(page.PRG_AvanzamentoMin());
    page.LampeggioInTaratura(true);
    // Keeps the cancel text on view during a write-back, which starts with a 750 ms wait;
    // showResult sets it again afterwards.
    if (state.calibration.AutoCalCancel)
        page.SetLblCalMsg(tuneText(state, CancelledEntry));
}

// The message of a failure, empty for the codes that have none.
QString resultMessage(CoreContext& state, qint32 result)
{
    switch (result) {
    case EngineSpeed:
    case IgnitionKey:
        return tuneText(state, EngineEntry);
    case LinkFailure:
        return tuneText(state, LinkFailureEntry);
    case NoConvergence:
        return tuneText(state, CancelledEntry) + QStringLiteral("\r\n\r\n") + tuneText(state, NoConvergenceEntry);
    case WrongFuel:
        return tuneText(state, WrongFuelEntry);
    case PressureOutOfRange:
        return tuneText(state, PressureEntry);
    case NoUsableIdleResult:
        return tuneText(state, NoIdleResultEntry);
    // Done and Cancelled end up here, so showResult does not wait for the button after them.
    default:
        return {};
    }
}

void showResult(CoreContext& state, qint32 result)
{
    CalibrationData& cal = state.calibration;
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    const QString message = resultMessage(state, result);
    if (!message.isEmpty()) {
        page.SetLblCalMsg(message + QStringLiteral("\r\n\r\n") + tuneText(state, PressEntry) + QStringLiteral(" < ")
                          + tuneText(state, CancelButtonEntry) + QStringLiteral(" >"));
        // The cancel button serves as the acknowledgement of a failure. Nothing in this loop's own
        // code sets the flag: it has to come from outside while the loop waits. If the run was
        // cancelled already, the loop is skipped.
        while (!cal.AutoCalCancel) {
            page.LampeggioInTaratura(false);
            WaitMicroseconds(BlinkStepUs, state.clock);
        }
        page.LampeggioInTaratura(true);
    }
    // The loop above ends only with the flag set, so an acknowledged failure goes on to the
    // cancelled text too.
    if (!cal.AutoCalCancel)
        return;
    page.SetLblCalMsg(tuneText(state, CancelledEntry));
    bool visible = true;
    // Ten toggles of 250 ms blink the text for 2.5 s. The count must be even, so that the label,
    // visible at the start, is visible again at the end.
    for (int i = 0; i < MessageToggles; ++i) {
        WaitMicroseconds(MessageToggleUs, state.clock);
        visible = !visible;
        page.SetLblCalMsgVisible(visible);
    }
}

void resetPage(CoreContext& state)
{
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    // The prompt takes the button's own caption, so the two texts agree.
    page.SetLblCalMsg(tuneText(state, StartPromptEntry) + QStringLiteral(" <") + page.CmdCalStartCaption()
                      + QStringLiteral(">"));
    page.SetCmdCalStartEnabled(true);
    page.SetCmdCalStartBackColor(EnabledStartColor);
    page.SetCmdCalCancelEnabled(false);
    page.SetCmdCalCancelBackColor(DisabledColor);
    page.SetCmdCalOkEnabled(false);
    page.SetCmdCalOkBackColor(DisabledColor);
    page.SetCmbTipoInjEnabled(false);
    // readBackMap enables these two only on success; a run that ended in another way gets them
    // back here.
    state.forms.ParamTopBar->SetEnabled(true);
    state.forms.FRM_VEPMenuTop2->SetEnabled(true);
    state.forms.FrmCommutatore->SetEnabled(true);
    page.SetSLD_UgelliVisible(false);
}

void endRun(CoreContext& state, bool writeBackFailed)
{
    if (linkAnswers(state))
        SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(0), state.link.PipeTimeout);
    resetPage(state);
    // The link is tested again because the mode command above may have lost it. The mark makes the
    // next connection try the restore, and ConnectRequested asks for that connection.
    if (!linkAnswers(state) || writeBackFailed) {
        state.session.ConnectRequested = 1;
        state.session.AutoCalInterrupted = -1.0;
    }
    state.session.SessionState = SessionStates::Online;
    // A successful run still has the mark that prepareEcu set, so its record is posted here. The
    // write-back drops the mark first, so a run that was undone posts nothing. A request already
    // pending also holds the post back.
    if (state.session.InstallerLogSupported && calibrationRecordOwed(state.requests, state.link.Connected)
        && state.link.PendingRequest == 0)
        PostRequest(state.link, *state.forms.FrmUpdate, REQ_APPEND_INSTALLER_LOG, false, state.link.Connected);
}

// An empty request frame means that block 16 was not saved in this run. The write and the later
// read-back both use this test, so they agree on whether the block takes part.
bool hasMultiAirBackup(const CalibrationBackupData& backup) { return !backup.Block16.RequestFrame.isEmpty(); }

// The block-15, descriptor, block-5 and block-16 writes do not stop the
// write-back; lateFailed tells whether any of them failed.
bool writeBackBlocks(CoreContext& state, bool& lateFailed)
{
    using namespace EcuBlockIndex;
    const CalibrationBackupData& backup = state.calibration.CalibrationBackup;
    if (!readCalibrationBlock(state, Settings))
        return false;
    // Value 0 is cleared only if value 1 is 3, but the block is written either way. This write is
    // temporary: the saved block 2 replaces it below.
    if (blockValue(state, Settings, 1) == 3)
        setBlockValue(state, Settings, 0, 0);
    if (!writeCalibrationBlock(state, Settings, CMD_WRITE_BLK2))
        return false;
    WaitMicroseconds(Block2SettleUs, state.clock);
    // The chain stops at the first failure, and the blocks after it are not sent.
    if (!readCalibrationBlock(state, Settings) || !writeSavedBlock(state, backup.Block3, CMD_WRITE_BLK3)
        || !writeSavedBlock(state, backup.Block2, CMD_WRITE_BLK2)
        || !writeSavedBlock(state, backup.Block9, CMD_WRITE_COM_PRESS))
        return false;
    // Each result goes into its own variable before they are combined; joined with && the first
    // failure would keep the later writes from being sent.
    const bool block15 = writeSavedBlock(state, backup.Block15, CMD_WRITE_BLK15);
    const bool descriptor = writeEcuFrame(state, CMD_WRITE_MAP_DESC, backup.MapDescriptor) == LINK_RESULT_OK;
    const bool block5 = writeSavedBlock(state, backup.Block5, CMD_WRITE_BLK5);
    // A backup without block 16 counts as a success here.
    const bool block16 =
        !hasMultiAirBackup(backup) || writeSavedBlock(state, backup.Block16, CMD_WRITE_COM_MULTIAIR);
    lateFailed = !block15 || !descriptor || !block5 || !block16;
    return true;
}

// The saved axes and map, so the program's copies follow what the ECU holds.
bool writeBackMap(CoreContext& state)
{
    const CalibrationBackupData& backup = state.calibration.CalibrationBackup;
    MapData& map = state.map;
    // Memory takes the saved axes before they are sent, so it holds them even if the write fails.
    map.RpmAxisVector = backup.RpmAxisVector;
    map.InjTimeAxisVector = backup.InjTimeAxisVector;
    if (WriteMapAxes(state, map.RpmAxisVector, map.InjTimeAxisVector, -1) != LINK_RESULT_OK)
        return false;
    // Axes that cannot be converted only leave the grids' headings as they were; the map is still
    // written.
    if (vectorsToAxes(map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis)
        == AxisConversionError::None) {
        state.forms.FrmMatrix->CaricaAssiInMatrice(map.RpmAxis, map.InjTimeAxis);
        state.forms.FRM_VEPCarburazione->CaricaAssiInMatrice(map.RpmAxis, map.InjTimeAxis);
    }
    map.FuelMap = backup.FuelMap;
    map.MapDescriptor = backup.MapDescriptor;
    if (!WriteFuelMap(state, map.FuelMap, map.MapDescriptor, backup.MapDescriptor, 1))
        return false;
    reloadMapPages(state);
    return true;
}

// The line the restored map carries, with the restored offset, so the line
// page shows it and its next edit starts from it; the undo copy belongs to
// the map the run replaced.
void followRestoredLine(CoreContext& state)
{
    MapData& map = state.map;
    if (map.UnpackCorrectionLineFromMap)
        map.UnpackCorrectionLineFromMap(map.FuelMap, map.CorrectionLineTable);
    ReadCorrectionLineModel(state);
    // Comes after the table and the model are loaded, so that the page is arranged from the
    // restored values.
    state.forms.FrmRetta->Ridisponi_TabMod();
    InvalidateFuelMapUndo(map);
}

bool readBackRestored(CoreContext& state)
{
    using namespace EcuBlockIndex;
    const CalibrationBackupData& backup = state.calibration.CalibrationBackup;
    if (!readCalibrationBlock(state, Settings) || !readCalibrationBlock(state, GasParameters)
        || !readCalibrationBlock(state, PressureCompensation))
        return false;
    // Replaces the factor that prepareEcu derived from the block it had changed.
    state.link.RpmFactor = ComputeRpmFactor(blockValue(state, GasParameters, 1), blockValue(state, GasParameters, 0));
    if (!readCalibrationBlock(state, ExtendedSettings) || !readCalibrationBlock(state, ProductionData)
        || (hasMultiAirBackup(backup) && !readCalibrationBlock(state, MultiAirCompensation)))
        return false;
    const QByteArray descriptor = readCalibrationDescriptor(state);
    if (descriptor.isEmpty())
        return false;
    // Memory and the pages' working copy follow the restored ECU.
    state.map.MapDescriptor = descriptor;
    state.map.MapDescriptorEdit = descriptor;
    followRestoredLine(state);
    return true;
}

bool writeBackSavedConfiguration(CoreContext& state)
{
    // Starts false because writeBackBlocks sets it only when it reaches its end. A late failure
    // does not stop the map or the read-back but still decides the result: if just block 15 is
    // refused, the rest is restored and the function returns false.
    bool lateFailed = false;
    const bool done = writeBackBlocks(state, lateFailed) && writeBackMap(state) && readBackRestored(state);
    return done && !lateFailed;
}

} // namespace

void rotateCalibrationLogs(const std::array<QString, 5>& paths)
{
    // Runs from the oldest down. Counting up would copy the current log over 1, then that same
    // content over 2, 3 and 4.
    for (int target = 4; target >= 1; --target) {
        const QString& source = paths[target - 1];
        if (!QFileInfo::exists(source))
            continue;
        // QFile::copy does not overwrite an existing file, so the target has to go first.
        QFile::remove(paths[target]);
        QFile::copy(source, paths[target]);
    }
}

bool writeBackCalibrationBackup(CoreContext& state)
{
    // Without this, endRun would post an installer record for a calibration that has just been
    // undone.
    takeCalibrationRecord(state.requests, state.link.Connected);
    WaitMicroseconds(WriteBackSettleUs, state.clock);
    return writeBackSavedConfiguration(state);
}

void RestoreInterruptedCalibration(CoreContext& state)
{
    const CalibrationBackupData& backup = state.calibration.CalibrationBackup;
    // With an incomplete backup nothing is sent, shown or marked.
    if (!backup.complete())
        return;
    if (!isBackupEcu(state, backup)) {
        // Another car's settings must not reach this ECU; the one they belong
        // to still waits for them.
        state.session.AutoCalInterrupted = -1.0;
        state.prompts.showMessage(sessionCaption(state, false), tuneText(state, OtherEcuEntry),
                                  UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
        return;
    }
    // The write-back is tried only when the mode change is confirmed. It is called directly here,
    // so the record mark is not touched and there is no 750 ms wait.
    const bool restored = SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(2), state.link.PipeTimeout)
                              == LINK_RESULT_OK
                          && writeBackSavedConfiguration(state);
    // Done after a failed restore too, so that an answering link is not left in mode 2.
    if (linkAnswers(state))
        SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(0), state.link.PipeTimeout);
    if (restored)
        return;
    // Tried again at the next connection; asking for one here could
    // reconnect for ever against an ECU that refuses one write.
    state.session.AutoCalInterrupted = -1.0;
    state.prompts.showMessage(sessionCaption(state, false), tuneText(state, LinkFailureEntry),
                              UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
}

void RunAutoCalibration(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    cal.CalibrationStallCount = 10;
    openCalibrationLog(state);
    qint32 result = runPhases(state);
    if (result == Done)
        result = readBackMap(state);
    closeDisplay(state);
    bool writeBackFailed = false;
    // A cancel in phase 1 finds the backup still cleared and writes nothing. That loses nothing,
    // because prepareEcu changes blocks only after a full backup.
    if (result != Done && cal.CalibrationBackup.complete() && linkAnswers(state)) {
        writeBackFailed = !writeBackCalibrationBackup(state);
        // Takes the place of the original result, so the installer sees the link message and not,
        // for example, the wrong-fuel one.
        if (writeBackFailed)
            result = LinkFailure;
    }
    // Can wait for the installer's button, so the return to link mode 0 in endRun comes only after
    // the message is acknowledged.
    showResult(state, result);
    endRun(state, writeBackFailed);
}
