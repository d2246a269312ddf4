/*
 * Turns ECU reply frames into block values and back. A decode walks the block's field list, picks
 * the raw bytes by type code and position, scales them, and then applies the conversions that
 * belong to the block's MessageId. Those for live data read the gas parameter block and the rpm
 * factor from the shared LinkData, so both must be current before the decode. DecodeBlockReply
 * also updates FilteredLive and hands a sample to the recorder, while the quiet variants do
 * neither. Encoding works from the same field list, and decodeWrittenValues and fieldHoldsValue
 * depend on its byte layout and rounding.
 */
#include "link/block_codec.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Live-data fields (block 1) the decoder converts.
constexpr int PetrolTimeFirst = 8;
constexpr int PetrolTimeLast = 15;
// These are 0-based indices into the block's Values, not byte positions in the reply.
constexpr int RpmField = 32;
constexpr int PressureField = 33;
constexpr int Lambda1Field = 35;
constexpr int Lambda2Field = 36;
constexpr int StatusFlagsField = 37;
constexpr int LambdaOut1Field = 38;
constexpr int LambdaOut2Field = 39;
constexpr int ManifoldPressureField = 48;
constexpr int MapColumnField = 50;
constexpr int MapRowField = 51;
// Block 3 fields the rpm conversion reads.
constexpr int RpmFromInjectorField = 33;
constexpr int InjectorSignalModeField = 42;
// Production data (block 5): the cylinder count.
constexpr int CylinderCountField = 6;

constexpr qint32 LiveDataId = 1;
constexpr qint32 ProductionDataId = 5;
constexpr qint32 ObdDataId = 12;

// Raw value of a field at its 1-based position, or nothing when the reply is
// too short for it or the type code is unknown.
Q_ALWAYS_INLINE std::optional<qint64> rawFieldValue(const QByteArray& reply, BlockFieldType type, qint64 pos)
{
    // Positions count from 1, so byte p sits at reply[p - 1]; the lower bound keeps a position of
    // 0 from indexing before the buffer.
    const auto has = [&](qint64 first, qint64 last) { return first >= 1 && last <= reply.size(); };
    const auto at = [&](qint64 p) { return static_cast<quint8>(reply[p - 1]); };
    switch (type) {
    case BlockFieldType::UB:
        if (!has(pos, pos))
            return std::nullopt;
        return at(pos);
    case BlockFieldType::SB:
        if (!has(pos, pos))
            return std::nullopt;
        return static_cast<qint8>(at(pos));
    case BlockFieldType::UW:
    case BlockFieldType::SW: {
        if (!has(pos, pos + 1))
            return std::nullopt;
        // Low byte first: 34 12 gives 0x1234 = 4660. SW reinterprets the same 16 bits, so FF FF is
        // -1 there and 65535 for UW.
        const quint16 w = static_cast<quint16>(at(pos) | (at(pos + 1) << 8));
        return type == BlockFieldType::UW ? qint64(w) : qint64(static_cast<qint16>(w));
    }
    case BlockFieldType::SL: {
        // Word-swapped: P+3 P+4 P+1 P+2 from high to low, byte P unread.
        if (!has(pos + 1, pos + 4))
            return std::nullopt;
        // With P = 10, bytes 11 to 14 holding 01 02 03 04 give 0x03040102: the low word comes
        // first, but each word has its high byte first.
        const quint32 v = (quint32(at(pos + 3)) << 24) | (quint32(at(pos + 4)) << 16) | (quint32(at(pos + 1)) << 8)
                          | quint32(at(pos + 2));
        return static_cast<qint32>(v);
    }
    case BlockFieldType::Unknown:
        break;
    }
    return std::nullopt;
}

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// Fields the reply cannot supply keep their previous value. typeOf(i) gives
// the type code of field i.
template <typename TypeOf>
void decodeFields(const QByteArray& reply, EcuBlock& block, TypeOf typeOf)
{
    // The pointers taken next are indexed up to n without checks, so the lists must have their
    // final length first and must not be resized while the loop runs.
    resizeBlockFields(block, block.FieldTypes.size());
    const qint32* positions = block.FieldPositions.constData();
    const qint32* scales = block.FieldScales.constData();
    qint32* values = block.Values.data();
    const qsizetype n = block.FieldTypes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto raw = rawFieldValue(reply, typeOf(i), positions[i]);
        if (!raw)
            continue;
        // The product of two 32-bit numbers fits in 64 bits. When it does not fit in 32, the
        // unscaled value is stored: raw 2,000,000,000 with scale 2 stays 2,000,000,000.
        const qint64 scaled = *raw * scales[i];
        values[i] = static_cast<qint32>(fitsInt32(scaled) ? scaled : *raw);
    }
}

void limitCylinderCount(EcuBlock& block)
{
    if (!hasBlockValue(block, CylinderCountField))
        return;
    qint32& v = block.Values[CylinderCountField];
    // Whatever is not 4 or 6 counts as 8, so 0, 3 and 5 become 8 too.
    if (v != 6 && v != 4)
        v = 8;
}

void roundScaled(EcuBlock& block, int field, double factor)
{
    // 0 stays 0; the rounding is dear where many fields are 0.
    if (hasBlockValue(block, field) && block.Values[field] != 0)
        block.Values[field] = roundHalfEvenToInt(block.Values[field] * factor);
}

// Replaces the period in RpmField by the rpm. Bit 0 of the gas parameter RpmFromInjectorField
// chooses the formula. Set: 15,000,000 / (period * signal mode), so period 5000 in mode 2 gives
// 1500. Clear: rpmFactor / period, so factor 15,000,000 and period 5000 give 3000.
void convertRpm(EcuBlock& block, const QList<EcuBlock>& blocks, float rpmFactor)
{
    if (!hasBlockValue(block, RpmField))
        return;
    qint32& period = block.Values[RpmField];
    qint64 dividend = 0;
    qint64 divisor = 0;
    if (tableValueOr(blocks, EcuBlockIndex::GasParameters, RpmFromInjectorField) & 1) {
        dividend = 15'000'000;
        // Widened before multiplying, because the product of two 32-bit values can exceed 32 bits.
        divisor = qint64(period) * tableValueOr(blocks, EcuBlockIndex::GasParameters, InjectorSignalModeField);
    } else {
        dividend = static_cast<qint64>(roundHalfEven(rpmFactor));
        divisor = period;
    }
    // A zero divisor leaves the raw period.
    if (divisor != 0)
        period = static_cast<qint32>(truncDiv(dividend, divisor));
}

void zeroField(EcuBlock& block, int field)
{
    if (hasBlockValue(block, field))
        block.Values[field] = 0;
}

void convertLiveData(EcuBlock& block, const QList<EcuBlock>& blocks, float rpmFactor, float injectionTimeOffset)
{
    // The offset goes only onto times of at least 1, so a 0 stays 0 instead of turning into the
    // bare offset. With offset -200, 3000 becomes 2800.
    for (int i = PetrolTimeLast; i >= PetrolTimeFirst; --i) {
        if (hasBlockValue(block, i) && block.Values[i] >= 1)
            block.Values[i] = roundHalfEvenToInt(double(block.Values[i]) + double(injectionTimeOffset));
    }
    // The factors map a full scale of 1024 or 255 to 5000: 512 becomes 2500 here, and 51 becomes
    // 1000 in the two LambdaOut fields.
    roundScaled(block, Lambda1Field, 5000.0 / 1024.0);
    roundScaled(block, Lambda2Field, 5000.0 / 1024.0);
    roundScaled(block, LambdaOut1Field, 5000.0 / 255.0);
    roundScaled(block, LambdaOut2Field, 5000.0 / 255.0);
    // Bit 0 of the status flags decides whether the rpm is converted. When it is clear, the rpm
    // and both map coordinates become 0, so the raw period is not left standing as an rpm.
    if (blockValueOr(block, StatusFlagsField) & 1) {
        convertRpm(block, blocks, rpmFactor);
    } else {
        zeroField(block, RpmField);
        zeroField(block, MapRowField);
        zeroField(block, MapColumnField);
    }
}

// w tenths of the new reading plus the rest of the previous smoothed value.
qint32 smoothed(qint32 reading, qint32 previous, qint32 weight)
{
    // Weight 10 takes the reading whole and weight 0 keeps the previous value. Weight 3 with
    // reading 200 and previous 100 gives 0.3 * 200 + 0.7 * 100 = 130.
    const double w = weight / 10.0;
    return roundHalfEvenToInt(w * reading + (1.0 - w) * previous);
}

void updateFilteredLive(const EcuBlock& decoded, LinkData& link, const LiveDecodeSettings& settings)
{
    const struct {
        int field;
        qint32 weight;
    } smoothedFields[] = {
        {PressureField, settings.PressureSmoothing},  {Lambda1Field, settings.LambdaSmoothing},
        {Lambda2Field, settings.LambdaSmoothing},     {LambdaOut1Field, settings.LambdaSmoothing},
        {LambdaOut2Field, settings.LambdaSmoothing},  {ManifoldPressureField, settings.PressureSmoothing},
    };
    // Starting from a full copy lets the fields outside the list pass through unsmoothed.
    EcuBlock next = decoded;
    for (const auto& s : smoothedFields) {
        if (hasBlockValue(next, s.field))
            next.Values[s.field] = smoothed(decoded.Values[s.field], blockValueOr(link.FilteredLive, s.field), s.weight);
    }
    // Replaced last, because the loop still reads the previous smoothed values from it.
    link.FilteredLive = std::move(next);
}

// Null when the table has no such block; the recorder then gets the sample without its partner.
const EcuBlock* tableBlock(const QList<EcuBlock>& blocks, int index)
{
    return index >= 0 && index < blocks.size() ? &blocks[index] : nullptr;
}

// The block's own conversions after its fields are decoded.
void convertBlock(EcuBlock& block, const LinkData& link, float injectionTimeOffset)
{
    // Blocks with other message ids keep their plain scaled values.
    if (block.MessageId == ProductionDataId)
        limitCylinderCount(block);
    else if (block.MessageId == LiveDataId)
        convertLiveData(block, link.EcuBlocks, link.RpmFactor, injectionTimeOffset);
}

// Field decoding plus the block's own conversions. Without type codes read
// for this block's field list (or with codes of another length) they are
// read from its FieldTypes.
void decodeWithConversions(const QByteArray& reply, EcuBlock& block, const QList<BlockFieldType>* types,
                           const LinkData& link, float injectionTimeOffset)
{
    block.SampleTime = 0;
    if (types != nullptr && types->size() == block.FieldTypes.size())
        decodeFields(reply, block, [codes = types->constData()](qsizetype i) { return codes[i]; });
    else
        decodeFields(reply, block, [&block](qsizetype i) { return blockFieldTypeOf(block.FieldTypes[i]); });
    convertBlock(block, link, injectionTimeOffset);
}

// Whole-number conversion of an encoder quotient; outside the 64-bit range
// it saturates, so every field still gets its bytes.
qint64 wholeQuotient(double q)
{
    // Casting a NaN or an out-of-range double to an integer is undefined in C++, so both are
    // caught before the cast. The limit 9.2e18 lies just below 2^63, about 9.22e18.
    if (std::isnan(q))
        return 0;
    if (q >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (q <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(q);
}

// Writes the lowest byte first and drops the bits above the width: 4660 (0x1234) in two bytes
// gives 34 12, and 300 (0x12C) in one byte gives 2C.
void appendLittleEndian(QByteArray& out, qint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((static_cast<quint64>(v) >> (8 * i)) & 0xFF));
}

bool inRange(double v, double low, double high) { return v >= low && v <= high; }

} // namespace

// The match is exact and case-sensitive: "uw" is Unknown, and so is "UL", since a long field
// exists only as signed.
BlockFieldType blockFieldTypeOf(const QString& type)
{
    if (type.size() != 2)
        return BlockFieldType::Unknown;
    const char16_t a = type[0].unicode();
    const char16_t b = type[1].unicode();
    if (b == u'B')
        return a == u'U' ? BlockFieldType::UB : a == u'S' ? BlockFieldType::SB : BlockFieldType::Unknown;
    if (b == u'W')
        return a == u'U' ? BlockFieldType::UW : a == u'S' ? BlockFieldType::SW : BlockFieldType::Unknown;
    return a == u'S' && b == u'L' ? BlockFieldType::SL : BlockFieldType::Unknown;
}

// The list must be built again when FieldTypes changes: the decoder compares only the lengths and
// would not notice a code replaced in place.
QList<BlockFieldType> blockFieldTypesOf(const EcuBlock& block)
{
    QList<BlockFieldType> types;
    types.reserve(block.FieldTypes.size());
    for (const QString& type : block.FieldTypes)
        types.append(blockFieldTypeOf(type));
    return types;
}

void DecodeBlockReply(const QByteArray& reply, EcuBlock& block, BlockDecodeContext& context)
{
    decodeWithConversions(reply, block, nullptr, context.link, context.settings.InjectionTimeOffset);
    if (block.MessageId == ObdDataId) {
        // The third argument is the OBD record just decoded; the live block beside it is whatever
        // the table last held.
        context.samples.recordSample(LoggerSampleKind::ObdData,
                                     tableBlock(context.link.EcuBlocks, EcuBlockIndex::LiveData), &block);
        return;
    }
    if (block.MessageId != LiveDataId)
        return;
    // Runs after the conversions, so it smooths converted values, and before the sample, so
    // FilteredLive already belongs to this record when the recorder is called.
    updateFilteredLive(block, context.link, context.settings);
    context.samples.recordSample(LoggerSampleKind::LiveData, &block,
                                 tableBlock(context.link.EcuBlocks, EcuBlockIndex::ObdData));
}

void decodeBlockReplyQuietly(const QByteArray& reply, EcuBlock& block, const LinkData& link,
                             float injectionTimeOffset)
{
    decodeWithConversions(reply, block, nullptr, link, injectionTimeOffset);
}

void decodeBlockReplyQuietly(const QByteArray& reply, EcuBlock& block, const QList<BlockFieldType>& types,
                             const LinkData& link, float injectionTimeOffset)
{
    decodeWithConversions(reply, block, &types, link, injectionTimeOffset);
}

// An rpm read needs StatusFlagsField in the list as well, since the conversion tests its bit 0 in
// the block to choose between converting the rpm and zeroing it.
void decodeBlockFieldsQuietly(const QByteArray& reply, EcuBlock& block, const QList<BlockFieldRead>& fields,
                              const LinkData& link, float injectionTimeOffset)
{
    block.SampleTime = 0;
    const qsizetype n = block.FieldTypes.size();
    // Called once a record for a whole trace: the lists are mostly in shape already.
    if (block.FieldPositions.size() != n || block.FieldScales.size() != n || block.Values.size() != n)
        resizeBlockFields(block, n);
    const qint32* positions = block.FieldPositions.constData();
    const qint32* scales = block.FieldScales.constData();
    qint32* values = block.Values.data();
    for (const BlockFieldRead& f : fields) {
        if (f.index < 0 || f.index >= n)
            continue;
        const auto raw = rawFieldValue(reply, f.type, positions[f.index]);
        if (!raw)
            continue;
        const qint64 scaled = *raw * scales[f.index];
        values[f.index] = static_cast<qint32>(fitsInt32(scaled) ? scaled : *raw);
    }
    convertBlock(block, link, injectionTimeOffset);
}

// Undoes the field scale only; the conversions made by convertBlock are not reversed. Bytes follow
// each other in list order, without regard to FieldPositions.
QByteArray EncodeBlockValues(const EcuBlock& block)
{
    QByteArray out;
    // The shortest list bounds the loop, so a partly filled block gives fewer bytes instead of a
    // read past the end of a list.
    const qsizetype n = std::min({block.FieldTypes.size(), block.FieldScales.size(), block.Values.size()});
    for (qsizetype i = 0; i < n; ++i) {
        const BlockFieldType type = blockFieldTypeOf(block.FieldTypes[i]);
        const qint32 scale = block.FieldScales[i];
        // A scale of 0 cannot divide: the field is written as 0.
        const double q = scale == 0 ? 0.0 : double(block.Values[i]) / double(scale);
        if (type == BlockFieldType::UB) {
            // Ties go to the even number: value 5 with scale 2 is 2.5 and is written as 2, value 7
            // is 3.5 and is written as 4.
            appendLittleEndian(out, wholeQuotient(roundHalfEven(q)), 1);
        } else if (type == BlockFieldType::SB) {
            // SB alone rounds down and clamps: -5 with scale 2 is -2.5 and is written as -3, and
            // 300 with scale 1 is written as 127.
            const qint64 v = std::clamp<qint64>(wholeQuotient(std::floor(q)), -128, 127);
            appendLittleEndian(out, v, 1);
        } else if (type == BlockFieldType::UW || type == BlockFieldType::SW) {
            appendLittleEndian(out, wholeQuotient(roundHalfEven(q)), 2);
        } else if (type == BlockFieldType::SL) {
            appendLittleEndian(out, wholeQuotient(roundHalfEven(q)), 4);
        }
        // An unknown type code (such as the empty field of a trailing ";") adds nothing.
    }
    return out;
}

// Each field starts where the one before it ended, so the widths here must match those in
// EncodeBlockValues. SL is plain little-endian in this data, unlike the word-swapped form in
// replies.
void decodeWrittenValues(const QByteArray& data, EcuBlock& block)
{
    const qsizetype n = std::min({block.FieldTypes.size(), block.FieldScales.size(), block.Values.size()});
    qsizetype at = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const BlockFieldType type = blockFieldTypeOf(block.FieldTypes[i]);
        const int bytes = type == BlockFieldType::UB || type == BlockFieldType::SB   ? 1
                          : type == BlockFieldType::UW || type == BlockFieldType::SW ? 2
                          : type == BlockFieldType::SL                               ? 4
                                                                                     : 0;
        // The first field that does not fit ends the walk, even if a narrower one follows, because
        // later offsets depend on this one.
        if (at + bytes > data.size())
            return;
        quint64 raw = 0;
        for (int b = 0; b < bytes; ++b)
            raw |= quint64(quint8(data[at + b])) << (8 * b);
        at += bytes;
        if (bytes == 0)
            continue;
        const bool signedField = type == BlockFieldType::SB || type == BlockFieldType::SW || type == BlockFieldType::SL;
        // A set top bit marks a negative number, and 2 to the field's bit width is subtracted: SB
        // byte FE is 254 - 256 = -2, SW 0xFF38 is 65336 - 65536 = -200.
        const qint64 value = signedField && (raw >> (8 * bytes - 1)) ? qint64(raw) - (qint64(1) << (8 * bytes)) : qint64(raw);
        const qint64 scaled = value * block.FieldScales[i];
        block.Values[i] = static_cast<qint32>(fitsInt32(scaled) ? scaled : value);
    }
}

bool fieldHoldsValue(const EcuBlock& block, qsizetype index, qint32 value)
{
    if (index < 0 || index >= block.FieldTypes.size() || index >= block.FieldScales.size())
        return false;
    const QString& type = block.FieldTypes[index];
    const qint32 scale = block.FieldScales[index];
    if (scale == 0)
        return true; // the encoder writes such a field as 0 whatever it holds
    // The rounding per type must stay the same as in EncodeBlockValues. A UB with scale 10 holds
    // 2554, as 255.4 rounds to 255, but not 2556, which rounds to 256.
    const double q = double(value) / double(scale);
    if (type == QLatin1String("UB"))
        return inRange(roundHalfEven(q), 0, 255);
    if (type == QLatin1String("SB"))
        return inRange(std::floor(q), -128, 127);
    if (type == QLatin1String("UW"))
        return inRange(roundHalfEven(q), 0, 65535);
    if (type == QLatin1String("SW"))
        return inRange(roundHalfEven(q), -32768, 32767);
    if (type == QLatin1String("SL"))
        return inRange(roundHalfEven(q), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return true; // a field the encoder does not write
}

float ComputeRpmFactor(qint32 cylinders, qint32 coils)
{
    if (coils > 8 || cylinders > 8 || cylinders == 0)
        return 1.0f;
    // 240,000,000 / 16 is 15,000,000, so 4 cylinders give 3,750,000 with 1 coil and 15,000,000
    // with 4 coils.
    return static_cast<float>((double(coils) * 240'000'000.0) / (double(cylinders) * 16.0));
}

qint32 GetRpmPeriodConstant(qint32 signalMode)
{
    // Half the constant stands for a division by mode 2: 7,500,000 / 5000 and 15,000,000 / (5000 *
    // 2) are both 1500.
    return signalMode == 2 ? 7'500'000 : 15'000'000;
}
