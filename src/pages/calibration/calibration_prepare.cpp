/*
 * Saves the ECU's blocks, descriptor, axes and map into CalibrationBackup, then rewrites some of
 * those blocks so that the calibration can run. The backup has to be finished first, because the
 * preparation edits the same session blocks that the backup is copied from. An edit changes the
 * session copy through setBlockValue and reaches the ECU only when the whole block is written. A
 * false on the way ends the phase as LinkFailure; writing the backup back is left to the run that
 * called it.
 */
#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_steps.h"

#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/fuel_map.h"
#include "link/owed_to_ecu.h"
#include "link/link_client.h"
#include "session/session_download_step.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

#include <optional>

namespace {

using namespace CalibrationResults;

constexpr int PrepareMessageEntry = 18;
constexpr quint8 AcquireSequenceProcedure = 4;
constexpr qint32 EasyCalibrationType = 2;

// The step fails only while the ECU answers: a silent ECU lets the phase go
// on to the next strict step.
bool answered(CoreContext& state, int result)
{
    // True is no proof that the exchange worked: an error with LinkStatus 0 gives true, the same
    // error with LinkStatus 1 gives false.
    return result == LINK_RESULT_OK || state.link.server.LinkStatus != 1;
}

bool answeredWrite(CoreContext& state, int block, quint8 command)
{
    const EcuBlock* b = sessionBlock(state, block);
    // A block the session does not hold fails whatever the link state, as there are no values to
    // encode.
    if (!b)
        return false;
    return answered(state, writeEcuFrame(state, command, EncodeBlockValues(*b)));
}

bool readAndKeep(CoreContext& state, int block, EcuBlock& copy)
{
    if (!readCalibrationBlock(state, block))
        return false;
    // The successful read above is what allows the dereference. On a failed read the copy keeps
    // its former content.
    copy = *sessionBlock(state, block);
    return true;
}

std::optional<TypeRecord> selectedInjectorType(const CoreContext& state)
{
    const QList<TypeRecord>& types = state.startup.config.InjectorTypes;
    const qint32 index = state.calibration.SelectedInjectorType;
    // With 3 types, 0 to 2 are valid; -1 and 3 give no type, and each caller decides what that
    // means.
    if (index < 0 || index >= types.size())
        return std::nullopt;
    return types[index];
}

// Only the easy type's store sends block 16, and only to an ECU that holds it.
bool runSendsMultiAirVector(const CoreContext& state)
{
    return state.calibration.CalibrationType == EasyCalibrationType && state.session.NewHw3Firmware;
}

void prepareBlock3(CoreContext& state)
{
    using namespace EcuBlockIndex;
    for (int p = 17; p <= 24; ++p)
        setBlockValue(state, GasParameters, p, 0);
    // Without a valid selection these five values stay as the ECU reported them.
    if (const auto type = selectedInjectorType(state)) {
        setBlockValue(state, GasParameters, 4, type->Values[1]);
        setBlockValue(state, GasParameters, 6, type->Values[2]);
        setBlockValue(state, GasParameters, 7, type->Values[3]);
        setBlockValue(state, GasParameters, 8, type->Values[4]);
        setBlockValue(state, GasParameters, 36, type->Values[7]);
    }
    // Takes out one bit and keeps the others: 0x35 becomes 0x25, and 0x25 stays as it is.
    setBlockValue(state, GasParameters, 50, blockValue(state, GasParameters, 50) & ~0x10);
}

void prepareMapMode(CoreContext& state)
{
    // A reference, so the new flags land in the descriptor that prepareEcu writes next; the backup
    // holds its own copy.
    QByteArray& descriptor = state.map.MapDescriptor;
    quint8 flags = static_cast<quint8>(descriptor[MapDescriptorFlagsByte]);
    // The two flags exclude each other: each branch clears one and sets the other, leaving the
    // remaining bits alone. readBackMap later chooses by the correction-line flag.
    if (state.calibration.CalibrationType == 0) {
        flags = (flags & ~MapFlagSimplifiedMap) | MapFlagCorrectionLine;
        setBlockValue(state, EcuBlockIndex::ExtendedSettings, 0, 0);
    } else {
        flags = (flags & ~MapFlagCorrectionLine) | MapFlagSimplifiedMap;
        const auto type = selectedInjectorType(state);
        setBlockValue(state, EcuBlockIndex::ExtendedSettings, 0, type ? type->Values[8] : 0);
    }
    descriptor[MapDescriptorFlagsByte] = static_cast<char>(flags);
    setBlockValue(state, EcuBlockIndex::ExtendedSettings, 73, 0);
}

void switchAdaptiveFunctionsOff(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    qint32 bits = blockValue(state, EcuBlockIndex::Settings, 2);
    // A mark is set only when its bit was on, and is not reset here, so prepareEcu zeroes the
    // marks first. Example: 0x0E loses 0x08 and 0x04, gains 0x01 and ends as 0x03, with the
    // adaptive-map and OBD marks at 1 and the bit-10 mark at 0.
    auto clear = [&bits](qint32 bit, qint32& mark) {
        if (bits & bit) {
            bits &= ~bit;
            mark = 1;
        }
    };
    clear(0x08, cal.PrepClearedAdaptiveMap);
    clear(0x04, cal.PrepClearedObd);
    clear(0x10, cal.PrepClearedBit10);
    bits |= 0x01;
    setBlockValue(state, EcuBlockIndex::Settings, 2, bits);
    setBlockValue(state, EcuBlockIndex::Settings, 6, 0);
}

// Steps up to the descriptor: nothing is written yet.
bool saveBackup(CoreContext& state)
{
    using namespace EcuBlockIndex;
    CalibrationBackupData& backup = state.calibration.CalibrationBackup;
    // Ties the backup to the connected ECU, which RestoreInterruptedCalibration checks through
    // isBackupEcu before it writes anything.
    noteBackupEcu(state, backup);
    if (!readAndKeep(state, Settings, backup.Block2) || !readAndKeep(state, GasParameters, backup.Block3)
        || !readAndKeep(state, ProductionData, backup.Block5) || !readAndKeep(state, ExtendedSettings, backup.Block15))
        return false;
    if (runSendsMultiAirVector(state) && !readAndKeep(state, MultiAirCompensation, backup.Block16))
        return false;
    const QByteArray descriptor = readCalibrationDescriptor(state);
    if (descriptor.isEmpty())
        return false;
    state.map.MapDescriptor = descriptor;
    backup.MapDescriptor = descriptor;
    // The map and its axes go back with the descriptor, so a failed run never
    // leaves the old descriptor over a map built for another mode.
    QByteArray map;
    QByteArray mapDescriptor;
    if (ReadFuelMap(state, map, mapDescriptor) != LINK_RESULT_OK)
        return false;
    QByteArray rpmVector = state.map.RpmAxisVector;
    QByteArray injTimeVector = state.map.InjTimeAxisVector;
    if (WriteMapAxes(state, rpmVector, injTimeVector, 0) != LINK_RESULT_OK)
        return false;
    // Map and axes enter the backup together, once both exchanges above have succeeded.
    backup.FuelMap = map;
    backup.RpmAxisVector = rpmVector;
    backup.InjTimeAxisVector = injTimeVector;
    return readAndKeep(state, PressureCompensation, backup.Block9);
}

bool prepareEcu(CoreContext& state)
{
    using namespace EcuBlockIndex;
    prepareBlock3(state);
    // From the first write on there is a calibration to record.
    oweCalibrationRecord(state.requests, state.link.Connected.ecu);
    if (!answeredWrite(state, GasParameters, CMD_WRITE_BLK3) || !readCalibrationBlock(state, GasParameters))
        return false;
    // Uses the block just read back, so the factor matches what the ECU holds; readBackRestored
    // computes it again after a restore.
    state.link.RpmFactor = ComputeRpmFactor(blockValue(state, GasParameters, 1), blockValue(state, GasParameters, 0));

    prepareMapMode(state);
    // Stricter than the block writes: here a silent ECU ends the phase as well.
    if (writeEcuFrame(state, CMD_WRITE_MAP_DESC, state.map.MapDescriptor) != LINK_RESULT_OK)
        return false;
    const QByteArray descriptor = readCalibrationDescriptor(state);
    if (descriptor.isEmpty())
        return false;
    state.map.MapDescriptor = descriptor;
    // Carries values 0 and 73, which prepareMapMode had changed only in the session.
    if (!answeredWrite(state, ExtendedSettings, CMD_WRITE_BLK15))
        return false;
    RunEcuProcedure(state, CMD_RUN_PROCEDURE, AcquireSequenceProcedure, state.requests.DiagnosisReplyText);
    if (!readCalibrationBlock(state, ExtendedSettings))
        return false;

    CalibrationData& cal = state.calibration;
    cal.PrepClearedAdaptiveMap = 0;
    cal.PrepClearedObd = 0;
    cal.PrepClearedBit10 = 0;
    if (!readCalibrationBlock(state, Settings))
        return false;
    switchAdaptiveFunctionsOff(state);
    if (!answeredWrite(state, Settings, CMD_WRITE_BLK2) || !readCalibrationBlock(state, Settings))
        return false;

    // The value to clear is counted from the end: with 10 values it is index 8. If the setting is
    // not 1, block 9 is not written at all.
    if (cal.Settings.DisabilitaCentraggioCompensazione == 1) {
        EcuBlock* b9 = sessionBlock(state, PressureCompensation);
        if (b9 && !b9->Values.isEmpty())
            setBlockValue(state, PressureCompensation, b9->Values.size() - 2, 0);
        if (!answeredWrite(state, PressureCompensation, CMD_WRITE_COM_PRESS))
            return false;
    }
    return true;
}

} // namespace

qint32 SaveAndPrepareForCalibration(CoreContext& state)
{
    showPhaseProgress(state);
    state.forms.FrmAutoTuning->SetLblCalMsg(tuneText(state, PrepareMessageEntry));
    const int mode = SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(2), state.link.PipeTimeout);
    if (!answered(state, mode))
        return LinkFailure;
    // The short circuit keeps prepareEcu from changing an ECU whose backup is incomplete.
    if (!saveBackup(state) || !prepareEcu(state))
        return LinkFailure;
    return Done;
}
