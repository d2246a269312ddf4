/*
 * Finds a vehicle unit that supports PID 06 and stores what it reports in the ECU. RunObdSetup
 * passes the padded initialisation reply to findAcceptedUnit, whose address and bitmap then feed
 * storeBlock12 and storeBitmaps before storeSwitches sets the switches. The order matters:
 * storeBlock12 reads block 12 back after writing it, and storeSwitches takes the PID 01 slot from
 * those refreshed blocks. A failing step ends the run and leaves the later ones undone.
 */
#include "pages/obd/obd_setup.h"

#include "link/ecu_frame.h"
#include "link/ecu_tables_data.h"
#include "pages/obd/obd_block_io.h"
#include "config/core_context.h"

#include <algorithm>
#include <optional>

namespace {

constexpr quint8 ServiceCurrentData = 0x01;
constexpr quint8 PositiveAnswer = 0x41;
constexpr quint8 NegativeAnswer = 0x7F;
constexpr int InitUnitCountByte = 8;
constexpr int InitProtocolByte = 7;
constexpr int InitFirstAddressByte = 9;
constexpr int AnswerServiceByte = 5;
constexpr int AnswerPidByte = 6;
constexpr int AnswerBitmapByte = 7;

// Group-0 bitmap bits (SAE J1979: bit 7 of A is PID 01).
constexpr quint8 BitPid01 = 0x80; // A
constexpr quint8 BitPid03 = 0x20; // A
constexpr quint8 BitPid04 = 0x10; // A
constexpr quint8 BitPid06 = 0x04; // A
constexpr quint8 BitPid07 = 0x02; // A
constexpr quint8 BitPid08 = 0x01; // A
constexpr quint8 BitPid09 = 0x80; // B
constexpr quint8 BitPid15 = 0x08; // C
constexpr quint8 BitNextGroup = 0x01; // D

constexpr int Block20Switches = 0;
constexpr quint8 Block20SelectiveErase = 0x01;
constexpr quint8 Block20MilOff = 0x08;
constexpr quint8 Block20LoadFromObd = 0x04;
constexpr int Block2Switches = 2;
constexpr quint8 Block2ObdManagement = 0x04;
constexpr quint8 Block2StaticAdaptiveMap = 0x08;
constexpr int Block3ObdLoad = 50;
constexpr int Block15Flags = 5;
constexpr quint8 Block15AdaptivityRefused = 0x08;

struct AcceptedUnit {
    QByteArray address;
    QByteArray bitmap; // A B C D of group 0
};

// Gives the reply a fixed length so that fixed offsets can be used: 25 bytes get 35 zeros
// appended, and anything beyond the length is cut off.
QByteArray fitted(const QByteArray& bytes, int length)
{
    QByteArray out = bytes.left(length);
    out.append(QByteArray(length - out.size(), '\0'));
    return out;
}

// With a four-byte unit address the request is six bytes: service 0x01, the PID, then the address.
QByteArray pidRequest(quint8 pid, const QByteArray& address)
{
    QByteArray data;
    data.append(static_cast<char>(ServiceCurrentData));
    data.append(static_cast<char>(pid));
    data.append(address);
    return data;
}

// A short answer is no PID data: it counts as a unit or group that did not
// answer, never as a bitmap of zeros.
bool answerComplete(const QByteArray& reply) { return reply.size() >= ObdPidAnswerLength; }

bool unitAnswerQualifies(const QByteArray& reply)
{
    const quint8 service = replyByte(reply, AnswerServiceByte);
    // Either sign of a proper answer is enough, service 0x41 or the echoed PID 0x00, but a
    // negative answer is refused even if the PID byte is 0.
    return answerComplete(reply) && !carDidNotAnswer(reply) && service != NegativeAnswer
           && (service == PositiveAnswer || replyByte(reply, AnswerPidByte) == 0x00);
}

bool groupAnswerUsable(const QByteArray& reply, quint8 pid)
{
    const quint8 service = replyByte(reply, AnswerServiceByte);
    if (!answerComplete(reply) || carDidNotAnswer(reply) || service == NegativeAnswer)
        return false;
    return replyByte(reply, AnswerPidByte) == pid || service == PositiveAnswer;
}

QByteArray bitmapOf(const QByteArray& reply) { return reply.mid(AnswerBitmapByte, 4); }

// Unit check: the first listed unit whose PID-00 answer supports PID 06.
// nullopt with outcome 1 (link) or 3 (none accepted).
std::optional<AcceptedUnit> findAcceptedUnit(CoreContext& state, const QByteArray& init, ObdSetupResult& result)
{
    const int units = obdUnitsToTry(init);
    for (int k = 0; k < units; ++k) {
        const QByteArray address = obdUnitAddress(init, k);
        QByteArray reply;
        if (!exchangeObdRequest(state, pidRequest(0x00, address), reply)) {
            // A failed exchange ends the search at once, unlike an answer that does not qualify,
            // which just moves on to the next unit.
            result.outcome = 1;
            return std::nullopt;
        }
        if (!unitAnswerQualifies(reply))
            continue;
        const QByteArray bitmap = bitmapOf(reply);
        // Rewritten for each qualifying unit, so on success it describes the accepted unit, and
        // with outcome 3 the last one that qualified.
        result.lacksPid03 = (replyByte(bitmap, 0) & BitPid03) == 0;
        // Byte A = 0xBE has 0x04 set, so the unit is accepted; it also has 0x20, so PID 03 is
        // present.
        if (replyByte(bitmap, 0) & BitPid06)
            return AcceptedUnit {address, bitmap};
    }
    result.outcome = 3;
    return std::nullopt;
}

bool storeBlock12(CoreContext& state, const QByteArray& init, const AcceptedUnit& unit, EcuBlock& copy)
{
    const auto pidSlots = obdPidSlots(unit.bitmap, state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel]);
    for (int i = 0; i < ObdBlock12::PidSlotCount; ++i)
        setObdBlockValue(copy, ObdBlock12::PidSlots + i, pidSlots[i]);
    // The protocol comes from byte 7 of the initialisation reply and replaces the one in the copy,
    // which was taken before the protocol was chosen.
    setObdBlockValue(copy, ObdBlock12::Protocol, replyByte(init, InitProtocolByte));
    for (int i = 0; i < 4; ++i) {
        setObdBlockValue(copy, ObdBlock12::UnitAddress + i, replyByte(unit.address, i));
        setObdBlockValue(copy, ObdBlock12::Group0Bitmap + i, replyByte(unit.bitmap, i));
    }
    return writeObdBlock(state, copy, CMD_WRITE_OBD_DATA) && readObdBlock(state, EcuBlockIndex::ObdData);
}

bool storeBitmaps(CoreContext& state, const AcceptedUnit& unit)
{
    // Block 19 is written back as a whole, so it is read first to keep its parameters outside the
    // bitmaps at their current values.
    if (!readObdBlock(state, EcuBlockIndex::ObdSettings3))
        return false;
    EcuBlock block19 = state.link.EcuBlocks[EcuBlockIndex::ObdSettings3];
    // Clears parameters 20 to 51 first, so a group that gives no answer ends as 0 and not as a
    // bitmap from an earlier set-up.
    for (int i = 0; i < 4 * ObdBitmapGroups; ++i)
        setObdBlockValue(block19, ObdBlock19Bitmaps + i, 0);
    const LinkTimeOutWatch link(state);
    for (int g = 0; g < ObdBitmapGroups && !link.timedOut(); ++g) {
        // Group 2 asks for PID 0x40, and its four bytes go to parameters 28 to 31.
        const quint8 pid = static_cast<quint8>(0x20 * g);
        QByteArray reply;
        // A group without a usable answer is skipped and the next one is still asked, because its
        // next-group bit is unknown.
        if (!exchangeObdRequest(state, pidRequest(pid, unit.address), reply) || !groupAnswerUsable(reply, pid))
            continue;
        const QByteArray bitmap = bitmapOf(reply);
        for (int i = 0; i < 4; ++i)
            setObdBlockValue(block19, ObdBlock19Bitmaps + 4 * g + i, replyByte(bitmap, i));
        // The lowest bit of D says whether the next group's PID is supported. Once it is clear the
        // remaining groups stay 0.
        if ((replyByte(bitmap, 3) & BitNextGroup) == 0)
            break;
    }
    // A timed-out link gives up before the write, so an incomplete set of bitmaps is not stored.
    if (link.timedOut())
        return false;
    return writeObdBlock(state, block19, CMD_WRITE_BLK19) && readObdBlock(state, EcuBlockIndex::ObdSettings3);
}

void setBits(EcuBlock& block, int index, qint32 bits) { setObdBlockValue(block, index, blockValueOr(block, index) | bits); }

bool storeSwitches(CoreContext& state)
{
    // A reference to the live blocks, so the tests below see what storeBlock12 read back.
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const bool euro6 = state.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    const bool selectiveErase = state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel];
    if (tableValueOr(blocks, EcuBlockIndex::ObdData, ObdBlock12::Pid01Slot) == 1 && selectiveErase) {
        const bool ok = changeObdBlock(state, EcuBlockIndex::ObdErrors, CMD_WRITE_BLK20, [](EcuBlock& b) {
            // Both bits are cleared before selective erase is set, and the rest are kept: 0x0C
            // becomes 0x04 and then 0x05.
            const qint32 kept = blockValueOr(b, Block20Switches) & ~(Block20SelectiveErase | Block20MilOff);
            setObdBlockValue(b, Block20Switches, kept | Block20SelectiveErase);
        });
        if (!ok)
            return false;
    }
    // These two bits are the ones PlanObdSelections reads as entry 1 or 3.
    if (!changeObdBlock(state, EcuBlockIndex::Settings, CMD_WRITE_BLK2,
                        [](EcuBlock& b) { setBits(b, Block2Switches, Block2ObdManagement | Block2StaticAdaptiveMap); }))
        return false;
    // When adaptivity is refused, the load is switched to OBD as well. Euro 6 firmware keeps that
    // switch in block 20, other firmware in block 3 parameter 50, where it makes the page show
    // entry 1, the one ObdEnableRefusal allows.
    if ((tableValueOr(blocks, EcuBlockIndex::ExtendedSettings, Block15Flags) & Block15AdaptivityRefused) == 0)
        return true;
    if (euro6)
        return changeObdBlock(state, EcuBlockIndex::ObdErrors, CMD_WRITE_BLK20,
                              [](EcuBlock& b) { setBits(b, Block20Switches, Block20LoadFromObd); });
    return changeObdBlock(state, EcuBlockIndex::GasParameters, CMD_WRITE_BLK3,
                          [](EcuBlock& b) { setBits(b, Block3ObdLoad, 0x01); });
}

} // namespace

QByteArray obdUnitAddress(const QByteArray& initReply, int unit)
{
    // Unit 1 starts at 9 + 4 = 13 and takes bytes 13 to 16. Padding first gives units 0 to 2 four
    // bytes even from a short reply, with zeros for what is absent.
    return fitted(initReply, ObdInitReplyLength).mid(InitFirstAddressByte + 4 * unit, 4);
}

int obdUnitsToTry(const QByteArray& initReply)
{
    return std::min<int>(replyByte(initReply, InitUnitCountByte), ObdMaxUnits);
}

int obdInitLayoutLength(const QByteArray& initReply)
{
    // Two units need 9 + 8 = 17 bytes; a count of 0 needs just the 9 bytes of the head.
    return InitFirstAddressByte + 4 * obdUnitsToTry(initReply);
}

std::array<qint32, ObdBlock12::PidSlotCount> obdPidSlots(const QByteArray& bitmap, bool pid01Allowed)
{
    const quint8 a = replyByte(bitmap, 0);
    const quint8 b = replyByte(bitmap, 1);
    const quint8 c = replyByte(bitmap, 2);
    auto pidIf = [](bool supported, qint32 pid) { return supported ? pid : 0; };
    // The position decides the parameter, because storeBlock12 writes element i to 18 + i: PID 03
    // goes to 18, PID 08 to 21 and PID 01 to 25. An unsupported PID leaves 0. PID 06 needs no
    // test, since findAcceptedUnit takes only units that support it.
    return {pidIf(a & BitPid03, 0x03), 0x06,
            pidIf(a & BitPid07, 0x07), pidIf(a & BitPid08, 0x08),
            pidIf(b & BitPid09, 0x09), pidIf(c & BitPid15, 0x15),
            pidIf(a & BitPid04, 0x04), pidIf((a & BitPid01) && pid01Allowed, 0x01)};
}

ObdSetupResult RunObdSetup(CoreContext& state, const QByteArray& initReply, EcuBlock& block12Copy)
{
    const QByteArray init = fitted(initReply, ObdInitReplyLength);
    ObdSetupResult result;
    const std::optional<AcceptedUnit> unit = findAcceptedUnit(state, init, result);
    // findAcceptedUnit has already set the outcome to 1 or 3, so the result is returned as it
    // stands.
    if (!unit)
        return result;
    // The chain stops at the first failure, and blocks written before it stay written.
    if (!storeBlock12(state, init, *unit, block12Copy) || !storeBitmaps(state, *unit) || !storeSwitches(state)) {
        result.outcome = 1;
        return result;
    }
    result.success = true;
    result.outcome = 0;
    return result;
}
