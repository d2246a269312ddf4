/*
 * Carries out the ECU transactions that take several steps: fuel switching, injector set-up, error
 * clearing, compensation writes and ECU procedures. Blocks 2 and 3 are changed in private copies
 * just read from the ECU, so fields a routine does not touch go back as they were. A step that
 * fails ends its sequence with false, and the steps after it are not sent. The builders at the end
 * send nothing; they check staged or acquired values and prepare patches, a frame or a map.
 */
#include "link/ecu_procedures.h"

#include "link/block_codec.h"
#include "link/block_reads.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_identity.h"
#include "link/link_client.h"
#include "link/owed_to_ecu.h"
#include "base/numbers.h"
#include "link/link_context.h"
#include "base/waits.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint32 FuelPetrol = 0;
constexpr qint32 FuelGas = 3;
constexpr int RequestedFuel = 0;
constexpr int FuelInUse = 1;
constexpr int ChangeFlags = 2;
constexpr qint32 ChangeInProgress = 0x01;
constexpr int LiveStatus = 37;
constexpr int CylinderCount = 1;
constexpr int ProcedureResultByte = 4;
constexpr int SequenceResult = 77;
constexpr int SequenceFirst = 78;
constexpr int ChannelMapFirst = 6;

constexpr double ToggleSettleUs = 500'000;
constexpr double TogglePollUs = 250'000;
// With TogglePollUs this gives the ECU up to 8 x 250 ms = 2 s, plus the time of the reads, to
// report the new fuel.
constexpr int TogglePolls = 8;
constexpr double SetupStepUs = 150'000;
constexpr int SetupPolls = 22;
constexpr int SetupPasses = 21;
constexpr double SetupSettleUs = 250'000;
constexpr double ClearErrorsSettleUs = 250'000;
// 41 02 03 command checksum: the shortest request frame.
constexpr int MinRequestFrameLength = 5;

// Injector x's state in block 3: parameter 16 - x.
constexpr int injectorStateIndex(int injector) { return 16 - injector; }

// Pairs an entry of CompensationFrames with the block that is read back after that frame was sent.
struct CompensationTarget {
    int entry;
    int block;
};
constexpr CompensationTarget CompensationTargets[] = {
    {CompensationEntry::GasTemperature, EcuBlockIndex::GasTempCompensation},
    {CompensationEntry::ReducerTemperature, EcuBlockIndex::ReducerTempCompensation},
    {CompensationEntry::Pressure, EcuBlockIndex::PressureCompensation},
    {CompensationEntry::LeanOut, EcuBlockIndex::LeanOutCompensation},
    {CompensationEntry::MultiAir, EcuBlockIndex::MultiAirCompensation},
};

void wait(LinkContext& state, double us) { WaitMicroseconds(us, state.clock); }

// A write the ECU must have answered and not refused.
bool sendWrite(LinkContext& state, const QByteArray& frame)
{
    // BuildEcuFrame returns an empty frame when the data do not fit, and a frame never staged is
    // empty too; both fail here before the link is used.
    return frame.size() >= MinRequestFrameLength && writeEcuRequest(state, frame) == LINK_RESULT_OK;
}

bool readAndStore(LinkContext& state, int block)
{
    QByteArray reply;
    // The stored block is replaced only after a good reply, so a failed read leaves the old values
    // in place.
    if (readBlockReply(state, block, reply) != LINK_RESULT_OK)
        return false;
    storeAndDecode(state, block, reply);
    return true;
}

// Reads a block into a private copy; EcuBlocks is not touched.
bool readIntoCopy(LinkContext& state, int block, EcuBlock& copy)
{
    QByteArray reply;
    if (readBlockReply(state, block, reply) != LINK_RESULT_OK)
        return false;
    BlockDecodeContext context = sessionDecodeContext(state);
    DecodeBlockReply(reply, copy, context);
    return true;
}

bool writeCopy(LinkContext& state, quint8 command, const EcuBlock& copy)
{
    // All fields are checked before the frame is built: one value its field cannot hold stops the
    // whole write, with nothing sent.
    for (qsizetype i = 0; i < copy.Values.size(); ++i) {
        if (!fieldHoldsValue(copy, i, copy.Values[i]))
            return false;
    }
    return sendWrite(state, buildEcuRequest(command, EncodeBlockValues(copy)));
}

qint32 value(const EcuBlock& block, int index) { return blockValueOr(block, index); }

void setValue(EcuBlock& block, int index, qint32 v)
{
    // A parameter the block lacks is passed over, so the block keeps the length it was read with.
    if (hasBlockValue(block, index))
        block.Values[index] = v;
}

// Petrol requested and in use (0, 0) gives gas (3). Gas requested but petrol still in use gives
// gas again only while injector 0 is in state 1. Everything else gives petrol: (3, 3) switches
// back, and (3, 0) with injector 0 in state 2 calls the request off.
qint32 toggleTarget(const EcuBlock& b2, const EcuBlock& b3)
{
    // Fields the blocks lack count as a petrol ECU, which turns to gas.
    if (!hasBlockValue(b2, FuelInUse) || !hasBlockValue(b3, injectorStateIndex(0)))
        return FuelGas;
    const qint32 requested = value(b2, RequestedFuel);
    const qint32 inUse = value(b2, FuelInUse);
    if (requested == FuelPetrol && inUse == FuelPetrol)
        return FuelGas;
    if (requested == FuelGas && inUse == FuelPetrol && value(b3, injectorStateIndex(0)) == 1)
        return FuelGas;
    return FuelPetrol;
}

// Raises the change flag, writes the requested fuel, polls the fuel in use and lowers the flag
// again. Blocks 2 and 3 are read anew between the writes, because each write sends all of block 2
// and would otherwise carry old values back.
bool toggleSteps(LinkContext& state, EcuBlock& b2, EcuBlock& b3)
{
    if (!readIntoCopy(state, EcuBlockIndex::Settings, b2) || !readIntoCopy(state, EcuBlockIndex::GasParameters, b3))
        return false;
    const qint32 target = toggleTarget(b2, b3);
    RequestData& requests = state.requests;
    // A flag an earlier switch of ours raised here and could not lower is ours.
    const bool flagIsOurs = fuelChangeFlagOwedBy(requests, state.link.Connected);
    // Counting our own leftover flag as not raised makes this run raise it again, see it change
    // from 0 to 1 below, and so lower it at the end.
    const qint32 flagBefore = flagIsOurs ? 0 : value(b2, ChangeFlags) & ChangeInProgress;
    if (flagBefore == 0) {
        setValue(b2, ChangeFlags, value(b2, ChangeFlags) | ChangeInProgress);
        // The ECU may take the write whatever becomes of its answer.
        oweFuelChangeFlag(requests, state.link.Connected.ecu);
        if (!writeCopy(state, CMD_WRITE_BLK2, b2))
            return false;
    }
    wait(state, ToggleSettleUs);
    if (!readIntoCopy(state, EcuBlockIndex::Settings, b2) || !readIntoCopy(state, EcuBlockIndex::GasParameters, b3))
        return false;
    // Read back from the ECU, not taken from our copy: it shows whether the flag really took.
    const qint32 flagNow = value(b2, ChangeFlags) & ChangeInProgress;
    setValue(b2, RequestedFuel, target);
    if (!writeCopy(state, CMD_WRITE_BLK2, b2))
        return false;
    wait(state, ToggleSettleUs);
    // The flag was already raised before: someone else owns the change.
    if (flagNow == flagBefore) {
        // Both readings 0 means the ECU did not keep the flag, so there is nothing to lower and
        // the debt ends here.
        if (flagNow == 0)
            settleFuelChangeFlag(requests, state.link.Connected);
        return true;
    }
    // Stops early once the target is in use; the flag is written back after the last poll in
    // either case.
    for (int poll = 0; poll < TogglePolls; ++poll) {
        wait(state, TogglePollUs);
        if (!readIntoCopy(state, EcuBlockIndex::Settings, b2))
            return false;
        if (value(b2, FuelInUse) == target)
            break;
    }
    wait(state, ToggleSettleUs);
    setValue(b2, ChangeFlags, value(b2, ChangeFlags) ^ ChangeInProgress);
    if (!writeCopy(state, CMD_WRITE_BLK2, b2))
        return false;
    // Reached only when the last write was answered. A failure after the flag was raised leaves
    // the debt on record, so a later switch can tell the flag is ours.
    settleFuelChangeFlag(requests, state.link.Connected);
    return true;
}

// For one injector n is an injector number, 0..7; otherwise it is a count of cylinders, 0..8.
bool setupIndexValid(quint8 mode, int n)
{
    if (mode == CylinderSetupModes::OneInjector)
        return n >= 0 && n <= 7;
    return n >= 0 && n <= 8;
}

// Lays the staged edit over the block just read. Parameters 9..24 include the injector states, 9
// for injector 7 up to 16 for injector 0. A value the edit lacks keeps what the ECU reported.
void takeStagedCylinderValues(EcuBlock& w, const EcuBlock& staged)
{
    for (int index : {0, 1, 3})
        setValue(w, index, blockValueOr(staged, index, value(w, index)));
    for (int index = 9; index <= 24; ++index)
        setValue(w, index, blockValueOr(staged, index, value(w, index)));
}

// Brings one injector to state 3. From 0 it is written as 1, then 2, and the ECU is polled until
// it reports 3 itself; from 4 it is written as 3 directly. Any other state needs no write and
// counts as done.
bool setupOnGasOneInjector(LinkContext& state, EcuBlock& w, qint32 before, int n)
{
    const int s = injectorStateIndex(n);
    if (before == 0) {
        setValue(w, s, 1);
        if (!writeCopy(state, CMD_WRITE_BLK3, w))
            return false;
        wait(state, SetupStepUs);
        setValue(w, s, 2);
        if (!writeCopy(state, CMD_WRITE_BLK3, w))
            return false;
        // At most 22 x 150 ms = 3.3 s plus the reads. Each poll overwrites w with the ECU's
        // present values.
        for (int poll = 0; poll < SetupPolls; ++poll) {
            wait(state, SetupStepUs);
            if (!readIntoCopy(state, EcuBlockIndex::GasParameters, w))
                return false;
            if (value(w, s) == 3)
                break;
        }
        return true;
    }
    if (before == 4) {
        setValue(w, s, 3);
        return writeCopy(state, CMD_WRITE_BLK3, w);
    }
    return true;
}

// Moves the first n injectors one state per pass, without reading between passes. An injector at 0
// is written as 1 in the first pass and 2 in the second; the third finds nothing to change and
// ends the loop.
bool setupOnGasCylinderCount(LinkContext& state, EcuBlock& w, int n)
{
    for (int pass = 0; pass < SetupPasses; ++pass) {
        bool changed = false;
        for (int x = 0; x < n; ++x) {
            const int s = injectorStateIndex(x);
            const qint32 from = value(w, s);
            const qint32 to = from == 0 ? 1 : from == 1 ? 2 : from == 4 ? 3 : from;
            if (to != from) {
                setValue(w, s, to);
                changed = true;
            }
        }
        wait(state, SetupStepUs);
        // Sent even when no state moved, so that staged values in w reach the ECU when every
        // injector is already where it should be.
        if (!writeCopy(state, CMD_WRITE_BLK3, w))
            return false;
        if (!changed)
            break;
    }
    return true;
}

bool setupOnGas(LinkContext& state, const EcuBlock& r, EcuBlock& w, quint8 mode, qint16 kind, int n)
{
    if (kind == 0) {
        // Taken from r, which is as the ECU reported it; w may already carry staged states.
        const qint32 before = value(r, injectorStateIndex(n));
        if (before != 3 && before != 4)
            return true;
        setValue(w, injectorStateIndex(n), 0);
        return writeCopy(state, CMD_WRITE_BLK3, w);
    }
    // A kind other than 0 and 3 writes nothing and still counts as success.
    if (kind != 3)
        return true;
    if (mode == CylinderSetupModes::OneInjector)
        return setupOnGasOneInjector(state, w, value(r, injectorStateIndex(n)), n);
    return setupOnGasCylinderCount(state, w, n);
}

// With gas not in use, injectors only move between states 0 and 1; the further steps belong to
// setupOnGas.
bool setupOffGas(LinkContext& state, const EcuBlock& b2, EcuBlock& w, quint8 mode, qint16 kind, int n)
{
    const EcuBlock* live = sessionBlock(state, EcuBlockIndex::LiveData);
    const bool liveBit = live && (blockValueOr(*live, LiveStatus) & 1) != 0;
    // Without a live data block the bit counts as clear and the set-up goes on. With a fuel other
    // than petrol in use and the bit set, nothing is written and the step succeeds.
    if (value(b2, FuelInUse) != 0 && liveBit)
        return true;
    if (kind == 0 && value(w, injectorStateIndex(n)) == 1) {
        setValue(w, injectorStateIndex(n), 0);
    } else if (kind == 3 && mode == CylinderSetupModes::OneInjector && value(w, injectorStateIndex(n)) == 0) {
        setValue(w, injectorStateIndex(n), 1);
    } else if (kind == 3 && mode == CylinderSetupModes::CylinderCount) {
        for (int x = 0; x < n; ++x) {
            if (value(w, injectorStateIndex(x)) == 0)
                setValue(w, injectorStateIndex(x), 1);
        }
    }
    // Sent whether or not a state changed above, which also carries the staged values of a
    // cylinder count set-up.
    return writeCopy(state, CMD_WRITE_BLK3, w);
}

bool cylinderSetupSteps(LinkContext& state, quint8 mode, qint16 kind, int n)
{
    const EcuBlock* gas = sessionBlock(state, EcuBlockIndex::GasParameters);
    const EcuBlock* settings = sessionBlock(state, EcuBlockIndex::Settings);
    if (!gas || !settings || !setupIndexValid(mode, n))
        return false;
    EcuBlock b2 = *settings;
    EcuBlock r = *gas;
    if (!readIntoCopy(state, EcuBlockIndex::Settings, b2) || !readIntoCopy(state, EcuBlockIndex::GasParameters, r))
        return false;
    // r stays as read, for the decisions on the old state, while w takes the changes.
    EcuBlock w = r;
    if (mode == CylinderSetupModes::CylinderCount)
        takeStagedCylinderValues(w, state.session.Block3Edit);
    const bool written = value(b2, FuelInUse) == FuelGas ? setupOnGas(state, r, w, mode, kind, n)
                                                          : setupOffGas(state, b2, w, mode, kind, n);
    if (!written)
        return false;
    wait(state, SetupSettleUs);
    QByteArray reply;
    // Block 3 is taken from what the ECU answers after the settling time, not from what was
    // written, since the ECU moves injector states itself.
    if (readBlockReply(state, EcuBlockIndex::GasParameters, reply) != LINK_RESULT_OK)
        return false;
    BlockDecodeContext context = sessionDecodeContext(state);
    DecodeBlockReply(reply, w, context);
    w.LastReply = reply;
    *sessionBlock(state, EcuBlockIndex::GasParameters) = w;
    return true;
}

} // namespace

std::int64_t normalReplyTimeoutMs(const LinkContext& state)
{
    // Halves go to the even number: a StoreWaitTime of 2500 gives 2.5 and so 2 ms.
    return roundHalfEvenToInt(double(state.link.StoreWaitTime) / 1000.0);
}

std::int64_t longReplyTimeoutMs(const LinkContext& state)
{
    // The factor is applied before rounding: 2500 with factor 3 gives 7.5 and so 8 ms, not 3 x 2 =
    // 6.
    return roundHalfEvenToInt(double(state.link.StoreWaitTime) / 1000.0 * double(state.link.StoreWaitFactor));
}

int sendReplyTimeout(LinkContext& state, std::int64_t milliseconds)
{
    // 70000 ms is sent as 65535, a negative time as 0.
    const std::int64_t carried = std::clamp<std::int64_t>(milliseconds, 0, 0xFFFF);
    return SendLinkCommand(state, LINK_SET_REPLY_TIMEOUT, linkReplyTimeoutText(carried), state.link.PipeTimeout);
}

void ReadEcuErrors(LinkContext& state)
{
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK)
        return;
    // The result is dropped: after a failed read the error list simply keeps its earlier values.
    readAndStore(state, EcuBlockIndex::ErrorList);
}

bool ClearEcuErrors(LinkContext& state)
{
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK || !sendWrite(state, buildEcuRequest(CMD_CLEAR_ERRORS)))
        return false;
    wait(state, ClearErrorsSettleUs);
    if (!readAndStore(state, EcuBlockIndex::ErrorList))
        return false;
    // Restoring explicitly, rather than leaving it to the end of the scope, lets a failed mode
    // change count as a failure.
    return mode.restore() == LINK_RESULT_OK;
}

bool ToggleSwitchState(LinkContext& state)
{
    const EcuBlock* settings = sessionBlock(state, EcuBlockIndex::Settings);
    const EcuBlock* gas = sessionBlock(state, EcuBlockIndex::GasParameters);
    // Both blocks must have been read in this session; otherwise the link is not touched.
    if (!settings || !gas)
        return false;
    EcuBlock b2 = *settings;
    EcuBlock b3 = *gas;
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK || !toggleSteps(state, b2, b3))
        return false;
    return mode.restore() == LINK_RESULT_OK;
}

bool ApplyCylinderSetup(LinkContext& state)
{
    RequestData& r = state.requests;
    const quint8 setupMode = r.CylinderSetupMode;
    const qint16 kind = r.CylinderSetupKind;
    const int n = r.CylinderSetupIndex;
    if (setupMode == CylinderSetupModes::Idle)
        return false;
    bool done = false;
    {
        LinkModeSwitch mode(state);
        done = mode.enter() == LINK_RESULT_OK && cylinderSetupSteps(state, setupMode, kind, n);
        // Restored after failed steps too, and a failed restore turns a finished set-up into a
        // failure.
        if (mode.restore() != LINK_RESULT_OK)
            done = false;
    }
    // Cleared on success and failure alike, so a second call returns false until a set-up is
    // staged again.
    r.CylinderSetupMode = CylinderSetupModes::Idle;
    r.CylinderSetupKind = -1;
    return done;
}

// Uses the link mode it finds, without switching it.
bool WriteChangeoverDelayTable(LinkContext& state)
{
    return sendWrite(state, state.requests.ChangeoverDelayFrame)
           && readAndStore(state, EcuBlockIndex::ChangeoverDelays);
}

bool SendCompensationFrames(LinkContext& state)
{
    const RequestData& r = state.requests;
    for (const CompensationTarget& target : CompensationTargets) {
        if (r.CompensationSelector != CompensationEntry::All && r.CompensationSelector != target.entry)
            continue;
        // Left out without failing, even when the selector names this entry alone.
        if (target.entry == CompensationEntry::MultiAir && !state.session.NewHw3Firmware)
            continue;
        // The first failure ends the loop; entries already sent stay written in the ECU.
        if (!sendWrite(state, r.CompensationFrames[target.entry]) || !readAndStore(state, target.block))
            return false;
    }
    return true;
}

// Saves the link mode, sets mode 2 and the long time-out, exchanges the command, then undoes both
// in reverse order. The normal time-out is back before block 15 is read, as that is an ordinary
// exchange.
bool RunEcuProcedure(LinkContext& state, quint8 command, quint8 data, QByteArray& reply)
{
    const quint8 savedMode = state.link.server.LinkMode;
    if (SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(2), state.link.PipeTimeout) != LINK_RESULT_OK)
        return false;
    bool ok = sendReplyTimeout(state, longReplyTimeoutMs(state)) == LINK_RESULT_OK;
    if (ok) {
        // The ECU must have answered this command; the procedure's result
        // code is its caller's to read.
        ok = exchangeEcuFrame(state, command, QByteArray(1, static_cast<char>(data)), EcuMinReplyLength, reply)
             == LINK_RESULT_OK;
    }
    ok = ok && sendReplyTimeout(state, normalReplyTimeoutMs(state)) == LINK_RESULT_OK;
    ok = ok && readAndStore(state, EcuBlockIndex::ExtendedSettings);
    if (!ok) {
        // The normal time-out first: with the long one left in place every
        // later exchange would wait the long time for a silent ECU.
        if (sendReplyTimeout(state, normalReplyTimeoutMs(state)) == LINK_RESULT_OK)
            SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(savedMode), state.link.PipeTimeout);
        return false;
    }
    // Emptied only after block 15 was read anew, so a failed run keeps the staged patches.
    state.requests.Block15Patches = emptyPatchList();
    return SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(savedMode), state.link.PipeTimeout) == LINK_RESULT_OK;
}

bool ProcedureCarriedOut(const QByteArray& reply)
{
    // Byte 4 is the first data byte, after 42 01 N command. The reply 42 01 04 5C 00 1B has 0
    // there and counts as carried out.
    return reply.size() > ProcedureResultByte && reply[ProcedureResultByte] == 0;
}

// For the sequence 0, 2, 3, 1 with last = 3 the table becomes t[0] = 2, t[2] = 3, t[3] = 1 and
// t[1] = 0. Entries above last are not touched.
bool BuildSuccessorTable(std::array<qint32, 8>& table, const QList<qint32>& sequence, int last)
{
    if (last < 0 || last >= static_cast<int>(table.size()) || sequence.size() <= last)
        return false;
    // The whole sequence is checked before the table is written, so a refusal leaves it unchanged.
    // last + 1 different values within 0..last are bound to be a permutation.
    std::array<bool, 8> seen {};
    for (int i = 0; i <= last; ++i) {
        if (sequence[i] < 0 || sequence[i] > last || seen[std::size_t(sequence[i])])
            return false;
        seen[std::size_t(sequence[i])] = true;
    }
    for (int i = 0; i < last; ++i)
        table[sequence[i]] = sequence[i + 1];
    table[sequence[last]] = sequence[0];
    return true;
}

bool BuildInjectionSequencePatches(LinkContext& state, const QString& impossibleMessage)
{
    QList<ParamPatch>& patches = state.requests.Block15Patches;
    patches.clear();
    for (int k = 0; k < 8; ++k)
        patches.append({k, ChannelMapFirst + k, 0});
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    // A result other than 0 shows the message but still returns true, with the eight starting
    // patches left staged.
    if (tableValueOr(blocks, EcuBlockIndex::ExtendedSettings, SequenceResult) != 0) {
        state.prompts.showMessage(state.edition.windowTitle, impossibleMessage,
                                  UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
        return true;
    }
    const qint32 n = tableValueOr(blocks, EcuBlockIndex::GasParameters, CylinderCount);
    QList<qint32> sequence;
    // A parameter the block lacks is read as -1, which BuildSuccessorTable refuses.
    for (int i = 0; i < n && i < 8; ++i)
        sequence.append(tableValueOr(blocks, EcuBlockIndex::ExtendedSettings, SequenceFirst + i, -1));
    std::array<qint32, 8> successor {};
    if (n < 1 || n > 8 || !BuildSuccessorTable(successor, sequence, n - 1)) {
        patches = emptyPatchList();
        return false;
    }
    // With four cylinders only the first four patches are replaced; the others keep their starting
    // values.
    for (int k = 0; k < n; ++k)
        patches[k].value = successor[k];
    return true;
}

bool BuildPressureVectorFrame(LinkContext& state, qint32 value)
{
    QByteArray& frame = state.requests.CompensationFrames[CompensationEntry::Pressure];
    // Emptied first, so that after any failure below no earlier pressure frame is left to be sent;
    // sendWrite refuses an empty one.
    frame.clear();
    const EcuBlock* pressure = sessionBlock(state, EcuBlockIndex::PressureCompensation);
    if (!pressure || pressure->Values.isEmpty())
        return false;
    EcuBlock copy = *pressure;
    const qsizetype last = copy.Values.size() - 1;
    if (!fieldHoldsValue(copy, last, value))
        return false;
    copy.Values[last] = value;
    frame = buildEcuRequest(CMD_WRITE_COM_PRESS, EncodeBlockValues(copy));
    return !frame.isEmpty();
}

// A cell of 100 with multiplier 150, offset 50 and divisor 100 becomes 150 + 0.5 = 150.5, rounded
// to the even 150. The work is done in a copy, so one refused cell leaves the whole map as it was.
bool ApplyMapCoefficients(CalibrationMap& map, const CoefficientSet& set)
{
    const double d = set.DivFactor;
    if (set.DivFactor == 0)
        return false;
    CalibrationMap out = map;
    for (int c = 0; c < FuelMapColumns; ++c) {
        for (int r = 0; r < FuelMapRows; ++r) {
            const int i = fuelMapIndex(r, c);
            const qint64 product = qint64(map[i]) * qint64(set.MMap[r][c]);
            // The limit applies to the product before the division: 100000 x 30000 is refused even
            // when the divided result would fit.
            if (product < std::numeric_limits<qint32>::min() || product > std::numeric_limits<qint32>::max())
                return false;
            out[i] = roundHalfEvenToInt(double(product) / d + double(set.QMap[r][c]) / d);
        }
    }
    map = out;
    return true;
}
