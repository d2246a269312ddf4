/*
 * Moves the fuel map, its descriptor and the axis vectors to and from the ECU, and converts axis
 * vectors to breakpoints and back. Transfers collect replies in local arrays and hand them to the
 * caller only once the exchanges have succeeded, so a failure leaves the caller's arrays as they
 * were. Map writes depend on two pieces of shared state: LastEcuMap, the map last read from the
 * ECU, and EcuMapChunkUnknown, which marks chunks sent but not yet confirmed. A chunk is skipped
 * only when it matches the first and is not marked in the second. The conversions touch no link.
 */
#include "link/fuel_map.h"

#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_context.h"

#include <array>

namespace {

// Reply frames carry their data from byte 6 (index 5), after 42 01 N command
// status, and end with the checksum.
constexpr int kReplyDataStart = 5;

// Counts the whole frame, head and checksum included: a 110-byte chunk needs 5 + 110 + 1 = 116
// bytes, the 16-byte descriptor 22.
int replyLengthFor(int dataBytes) { return kReplyDataStart + dataBytes + 1; }

// The array cut or zero-padded to n bytes, so short arrays of a caller
// cannot be read past their end.
QByteArray fixedSize(const QByteArray& bytes, int n)
{
    QByteArray out = bytes.left(n);
    if (out.size() < n)
        out.append(QByteArray(n - out.size(), '\0'));
    return out;
}

// The offset goes low byte first, then the length: the chunk at 330 with 110 bytes gives 4A 01 6E.
// Reads send this alone, writes put the data behind it.
QByteArray chunkAddress(const FuelMapChunk& chunk)
{
    QByteArray address;
    address.append(static_cast<char>(chunk.first & 0xFF));
    address.append(static_cast<char>((chunk.first >> 8) & 0xFF));
    address.append(static_cast<char>(chunk.length));
    return address;
}

QByteArray threeBytes(int a, int b, int c)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(a));
    bytes.append(static_cast<char>(b));
    bytes.append(static_cast<char>(c));
    return bytes;
}

// Leaves bytes untouched on a failure and passes the link result through, so callers can report
// the first error.
int readMapChunk(LinkContext& state, const FuelMapChunk& chunk, QByteArray& bytes)
{
    QByteArray reply;
    const int result =
        exchangeEcuFrame(state, CMD_READ_MAP, chunkAddress(chunk), replyLengthFor(chunk.length), reply);
    if (result == LINK_RESULT_OK)
        bytes = reply.mid(kReplyDataStart, chunk.length);
    return result;
}

int readDescriptor(LinkContext& state, QByteArray& descriptor)
{
    QByteArray reply;
    const int result = exchangeEcuFrame(state, CMD_READ_MAP_DESC, {}, replyLengthFor(MapDescriptorLength), reply);
    if (result == LINK_RESULT_OK)
        descriptor = reply.mid(kReplyDataStart, MapDescriptorLength);
    return result;
}

// Each entry is a 16-bit signed little-endian pair; a pair that does not fit
// (high byte 128 or more) leaves its entry as it was.
void refillLineTableFromMap(const QByteArray& map, CorrectionLineTableArray& table)
{
    for (int k = 0; k < CorrectionLineTableLength; ++k) {
        const int low = static_cast<quint8>(map[2 * k]);
        const int high = static_cast<quint8>(map[2 * k + 1]);
        if (high < 128)
            table[k] = static_cast<float>(low + 256 * high);
    }
}

// A vector half travels with offset low, offset high, length.
struct VectorHalf {
    quint8 readCommand;
    quint8 writeCommand;
    bool rpm;
    int first;
    int length;
};
// Halves of one vector must stay in rising order, because readVectors joins the replies in the
// order of this table.
constexpr std::array<VectorHalf, 4> kVectorHalves = {{
    {CMD_READ_RPM_AXIS, CMD_WRITE_RPM_AXIS, true, 0, 64},
    {CMD_READ_RPM_AXIS, CMD_WRITE_RPM_AXIS, true, 64, 64},
    {CMD_READ_TINJ_AXIS, CMD_WRITE_TINJ_AXIS, false, 0, 90},
    {CMD_READ_TINJ_AXIS, CMD_WRITE_TINJ_AXIS, false, 90, 90},
}};

// The high offset byte can be a constant 0 because the offsets in the table stay below 256.
QByteArray halfAddress(const VectorHalf& half) { return threeBytes(half.first, 0, half.length); }

// Stops at the first half that fails, so the ECU may by then hold new halves next to old ones;
// PutBackMapAxes exists to undo that.
int writeVectors(LinkContext& state, const QByteArray& rpmVector, const QByteArray& injTimeVector)
{
    const QByteArray rpm = fixedSize(rpmVector, RpmAxisVectorLength);
    const QByteArray injTime = fixedSize(injTimeVector, InjTimeAxisVectorLength);
    for (const VectorHalf& half : kVectorHalves) {
        const QByteArray& vector = half.rpm ? rpm : injTime;
        if (writeEcuFrame(state, half.writeCommand, halfAddress(half) + vector.mid(half.first, half.length)) !=
            LINK_RESULT_OK)
            return LINK_RESULT_FAILED;
    }
    return LINK_RESULT_OK;
}

// Appends to its outputs, so they must come in empty, and a failure can leave them partly filled.
// Callers therefore pass fresh local arrays.
int readVectors(LinkContext& state, QByteArray& rpm, QByteArray& injTime)
{
    for (const VectorHalf& half : kVectorHalves) {
        QByteArray reply;
        if (exchangeEcuFrame(state, half.readCommand, halfAddress(half), replyLengthFor(half.length), reply) !=
            LINK_RESULT_OK)
            return LINK_RESULT_FAILED;
        (half.rpm ? rpm : injTime).append(reply.mid(kReplyDataStart, half.length));
    }
    return LINK_RESULT_OK;
}

// Vector to breakpoints: the vector must climb 0, 1, 2 ... in steps of one;
// breakpoint n is where it reaches n. The last entry is not examined.
bool vectorToAxis(const QByteArray& vector, int vectorLength, int axisLength, QByteArray& axis)
{
    QByteArray local(axisLength, '\0');
    // Starting at -1 makes 0 the only value accepted for the first entry.
    int last = -1;
    int n = -1;
    for (int x = 0; x < vectorLength - 1; ++x) {
        const int v = static_cast<quint8>(vector[x]);
        if (v == last)
            continue;
        if (v != last + 1)
            return false;
        ++last;
        ++n;
        // Must come before the store below: a step too many would otherwise write beyond the axis
        // array.
        if (n > axisLength - 1)
            return false;
        local[n] = static_cast<char>(x);
    }
    axis = local;
    return true;
}

// Breakpoints to vector: strictly rising from 0, none beyond the vector.
bool axisToVector(const QByteArray& axis, int axisLength, int vectorLength, QByteArray& vector)
{
    QByteArray local(vectorLength, '\0');
    if (static_cast<quint8>(axis[0]) != 0)
        return false;
    for (int e = 1; e < axisLength; ++e) {
        const int previous = static_cast<quint8>(axis[e - 1]);
        const int current = static_cast<quint8>(axis[e]);
        if (current > vectorLength - 1 || previous >= current)
            return false;
        // Fills the stretch before each breakpoint with the number of the step that ends there.
        for (int x = previous; x < current; ++x)
            local[x] = static_cast<char>(e - 1);
    }
    // The last step has no following breakpoint to end it, so it runs to the end of the vector.
    for (int x = static_cast<quint8>(axis[axisLength - 1]); x < vectorLength; ++x)
        local[x] = static_cast<char>(axisLength - 1);
    vector = local;
    return true;
}

QString mainWindowCaption(const LinkContext& state)
{
    QString caption = state.edition.windowTitle + state.edition.versionText;
    if (state.session.SessionState == 4)
        caption += QStringLiteral(" - [") + state.language.LanguageDictionary.currentText(47) + QStringLiteral("] ");
    return caption + state.session.CaptionSuffix;
}

} // namespace

int ReadFuelMap(LinkContext& state, QByteArray& map, QByteArray& descriptor)
{
    LinkModeSwitch mode(state);
    // A failed mode switch is carried in result, which ends the loop at its first pass and skips
    // the descriptor as well.
    int result = mode.enter();
    QByteArray mapBytes;
    for (const FuelMapChunk& chunk : FuelMapChunks) {
        if (result != LINK_RESULT_OK)
            break;
        QByteArray bytes;
        result = readMapChunk(state, chunk, bytes);
        mapBytes.append(bytes);
    }
    QByteArray descriptorBytes;
    if (result == LINK_RESULT_OK)
        result = readDescriptor(state, descriptorBytes);
    // Restores the mode before any return, and its own failure counts too: the outputs are then
    // not stored. An earlier exchange error takes precedence in the result.
    const int restored = mode.restore();
    if (result != LINK_RESULT_OK)
        return result;
    if (restored != LINK_RESULT_OK)
        return restored;

    map = mapBytes;
    descriptor = descriptorBytes;
    state.map.LastEcuMap = mapBytes;
    // All five chunks have just been read, so no doubt is left about what the ECU holds.
    state.map.EcuMapChunkUnknown.fill(false);
    refillLineTableFromMap(mapBytes, state.map.CorrectionLineTable);
    return LINK_RESULT_OK;
}

bool WriteFuelMap(LinkContext& state, QByteArray& map, QByteArray& descriptor, const QByteArray& referenceDescriptor,
                  int force)
{
    return WriteFuelMapTelling(state, map, descriptor, referenceDescriptor, force) == FuelMapWrite::Written;
}

// Works in three stages: send the chunks and descriptor that need it, read back what was sent,
// then store. The result tells the caller how far it came, and the unknown marks outlive a failure
// so that the next write sends those chunks again even if they equal LastEcuMap.
FuelMapWrite WriteFuelMapTelling(LinkContext& state, QByteArray& map, QByteArray& descriptor,
                                 const QByteArray& referenceDescriptor, int force)
{
    const QByteArray mapBytes = fixedSize(map, FuelMapLength);
    const QByteArray ecuMap = fixedSize(state.map.LastEcuMap, FuelMapLength);
    const QByteArray descriptorBytes = fixedSize(descriptor, MapDescriptorLength);
    const QByteArray referenceBytes = fixedSize(referenceDescriptor, MapDescriptorLength);
    // A reference into the shared state, not a copy: marks set below survive the early returns.
    // The local chunkSent covers this call alone.
    std::array<bool, FuelMapChunkCount>& unknown = state.map.EcuMapChunkUnknown;
    std::array<bool, FuelMapChunkCount> chunkSent {};
    bool descriptorSent = false;

    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK)
        return FuelMapWrite::NotSent;

    for (int k = 0; k < FuelMapChunkCount; ++k) {
        const FuelMapChunk& chunk = FuelMapChunks[k];
        const QByteArray data = chunkAddress(chunk) + mapBytes.mid(chunk.first, chunk.length);
        const QByteArray reference = chunkAddress(chunk) + ecuMap.mid(chunk.first, chunk.length);
        // Both sides carry the same address, so only the map bytes can differ. With force 0,
        // changing byte 115 sends just the second chunk, which covers 110 to 219.
        if (data == reference && force == 0 && !unknown[k])
            continue;
        chunkSent[k] = true;
        // Until it is read back the ECU may hold either version of the chunk.
        unknown[k] = true;
        // A refusal is reported apart from any other failure, because only without an answer is it
        // open whether the ECU took the frame.
        const EcuFrameWrite sent = writeEcuFrameTelling(state, CMD_WRITE_MAP, data);
        if (sent == EcuFrameWrite::Refused)
            return FuelMapWrite::Refused;
        if (sent != EcuFrameWrite::Taken)
            return FuelMapWrite::MayHoldPart;
    }
    if (descriptorBytes != referenceBytes || force != 0) {
        descriptorSent = true;
        const EcuFrameWrite sent = writeEcuFrameTelling(state, CMD_WRITE_MAP_DESC, descriptorBytes);
        if (sent == EcuFrameWrite::Refused)
            return FuelMapWrite::Refused;
        if (sent != EcuFrameWrite::Taken)
            return FuelMapWrite::MayHoldPart;
    }

    // The new map is pieced together in chunk order: skipped chunks come from the remembered map,
    // sent ones from the ECU itself.
    QByteArray joined;
    for (int k = 0; k < FuelMapChunkCount; ++k) {
        const FuelMapChunk& chunk = FuelMapChunks[k];
        if (!chunkSent[k]) {
            joined.append(ecuMap.mid(chunk.first, chunk.length));
            continue;
        }
        QByteArray bytes;
        if (readMapChunk(state, chunk, bytes) != LINK_RESULT_OK)
            return FuelMapWrite::MayHoldPart;
        joined.append(bytes);
    }
    // If no descriptor was sent, the caller's own bytes, cut or padded to size, are what gets
    // stored.
    QByteArray readDescriptorBytes = descriptorBytes;
    if (descriptorSent && readDescriptor(state, readDescriptorBytes) != LINK_RESULT_OK)
        return FuelMapWrite::MayHoldPart;

    // Reached only when every read-back arrived. The bytes stored are what the ECU returned; they
    // are not compared with what was sent.
    map = joined;
    descriptor = readDescriptorBytes;
    state.map.LastEcuMap = joined;
    // Clearing all marks is right here: a chunk that was skipped had no mark, and each one sent
    // has been read back.
    unknown.fill(false);
    return FuelMapWrite::Written;
}

void PutBackKnownChunks(const LinkContext& state, QByteArray& map)
{
    const QByteArray ecuMap = fixedSize(state.map.LastEcuMap, FuelMapLength);
    // Bringing the map to full length first means each replacement below swaps equal lengths and
    // shifts no later chunk.
    map = fixedSize(map, FuelMapLength);
    for (int k = 0; k < FuelMapChunkCount; ++k) {
        const FuelMapChunk& chunk = FuelMapChunks[k];
        if (!state.map.EcuMapChunkUnknown[k])
            map.replace(chunk.first, chunk.length, ecuMap.mid(chunk.first, chunk.length));
    }
}

void CopyFuelMap(const QByteArray& source, QByteArray& target) { target = fixedSize(source, FuelMapLength); }

bool WriteMapDescriptor(LinkContext& state, QByteArray& source, QByteArray& target)
{
    // The padded 16 bytes are sent, but both arrays end up with the ECU's version, which may
    // differ from them.
    if (writeEcuFrame(state, CMD_WRITE_MAP_DESC, fixedSize(source, MapDescriptorLength)) != LINK_RESULT_OK)
        return false;
    QByteArray readBack;
    if (readDescriptor(state, readBack) != LINK_RESULT_OK)
        return false;
    source = readBack;
    target = readBack;
    return true;
}

void ClipCylinderMask(LinkContext& state)
{
    QByteArray& descriptor = state.map.MapDescriptor;
    if (descriptor.size() <= MapDescriptorCylinderMaskByte || descriptor[MapDescriptorCylinderMaskByte] == 0)
        return;
    const qint32 cylinders = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, 1);
    if (cylinders < 1 || cylinders > 7)
        return;
    // Sets one low bit per cylinder: 4 cylinders give 0x0F, so a mask byte of 0x3F becomes 0x0F.
    const quint8 mask = static_cast<quint8>((1u << cylinders) - 1u);
    descriptor[MapDescriptorCylinderMaskByte] =
        static_cast<char>(static_cast<quint8>(descriptor[MapDescriptorCylinderMaskByte]) & mask);
}

int WriteMapAxes(LinkContext& state, QByteArray& rpmVector, QByteArray& injTimeVector, int direction)
{
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    // If this fails the read is skipped and the caller's vectors still hold what it tried to
    // write, while the ECU may have taken some halves.
    if (direction == -1 && writeVectors(state, rpmVector, injTimeVector) != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    QByteArray rpm;
    QByteArray injTime;
    if (readVectors(state, rpm, injTime) != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    rpmVector = rpm;
    injTimeVector = injTime;
    return LINK_RESULT_OK;
}

bool PutBackMapAxes(LinkContext& state, const QByteArray& rpmVector, const QByteArray& injTimeVector)
{
    // Full-length copies are needed for the final comparison as well as for sending, since the
    // vectors read back have 128 and 180 bytes.
    const QByteArray rpm = fixedSize(rpmVector, RpmAxisVectorLength);
    const QByteArray injTime = fixedSize(injTimeVector, InjTimeAxisVectorLength);
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK)
        return false;
    for (const VectorHalf& half : kVectorHalves) {
        // The read-back below judges: a refused half may have been refused the first time too.
        writeEcuFrame(state, half.writeCommand, halfAddress(half) + (half.rpm ? rpm : injTime).mid(half.first, half.length));
    }
    QByteArray heldRpm;
    QByteArray heldInjTime;
    return readVectors(state, heldRpm, heldInjTime) == LINK_RESULT_OK && heldRpm == rpm && heldInjTime == injTime;
}

// None has no dictionary entry and gives -1, so callers must test for it before looking up a text.
int axisConversionErrorEntry(AxisConversionError error)
{
    switch (error) {
    case AxisConversionError::None:
        return -1;
    case AxisConversionError::RpmVector:
        return 66;
    case AxisConversionError::InjTimeVector:
        return 67;
    case AxisConversionError::RpmAxis:
        return 68;
    case AxisConversionError::InjTimeAxis:
        return 69;
    case AxisConversionError::Other:
        break;
    }
    return 70;
}

AxisConversionError vectorsToAxes(const QByteArray& rpmVector, const QByteArray& injTimeVector, QByteArray& rpmAxis,
                                  QByteArray& injTimeAxis)
{
    // Longer arrays pass and their surplus is ignored; only short ones would be read past their
    // end.
    if (rpmVector.size() < RpmAxisVectorLength || injTimeVector.size() < InjTimeAxisVectorLength)
        return AxisConversionError::Other;
    QByteArray rpm;
    QByteArray injTime;
    if (!vectorToAxis(rpmVector, RpmAxisVectorLength, RpmAxisLength, rpm))
        return AxisConversionError::RpmVector;
    if (!vectorToAxis(injTimeVector, InjTimeAxisVectorLength, InjTimeAxisLength, injTime))
        return AxisConversionError::InjTimeVector;
    // Both conversions have succeeded by now, so the two axes change together or not at all.
    injTimeAxis = injTime;
    rpmAxis = rpm;
    return AxisConversionError::None;
}

AxisConversionError axesToVectors(const QByteArray& rpmAxis, const QByteArray& injTimeAxis, QByteArray& rpmVector,
                                  QByteArray& injTimeVector)
{
    if (rpmAxis.size() < RpmAxisLength || injTimeAxis.size() < InjTimeAxisLength)
        return AxisConversionError::Other;
    QByteArray rpm;
    QByteArray injTime;
    if (!axisToVector(rpmAxis, RpmAxisLength, RpmAxisVectorLength, rpm))
        return AxisConversionError::RpmAxis;
    if (!axisToVector(injTimeAxis, InjTimeAxisLength, InjTimeAxisVectorLength, injTime))
        return AxisConversionError::InjTimeAxis;
    rpmVector = rpm;
    injTimeVector = injTime;
    return AxisConversionError::None;
}

bool ConvertAxisVectors(LinkContext& state, QByteArray& rpmVector, QByteArray& injTimeVector, QByteArray& rpmAxis,
                        QByteArray& injTimeAxis, int direction)
{
    // The direction also decides which pair is input and which is output; the input pair is never
    // changed.
    const AxisConversionError error = direction == -1
                                          ? vectorsToAxes(rpmVector, injTimeVector, rpmAxis, injTimeAxis)
                                          : axesToVectors(rpmAxis, injTimeAxis, rpmVector, injTimeVector);
    if (error == AxisConversionError::None)
        return true;
    state.prompts.showMessage(mainWindowCaption(state),
                              state.language.LanguageDictionary.currentText(axisConversionErrorEntry(error)),
                              UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    return false;
}
