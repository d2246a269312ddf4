/*
 * Moves the correction line between three forms: the float table indexed by petrol time, the
 * breakpoint model, and the bytes of the fuel map. Reading unpacks map bytes into the table and
 * then takes the model from it; writing rebuilds the table from the model and packs it back. The
 * table carries alpha and the breakpoint positions behind the curve itself, so the model can be
 * recovered from it, except for the offset, which comes from block 15. The functions on explicit
 * data do the work, and the LinkContext overloads at the end only hand them the program state.
 */
#include "link/correction_line.h"

#include "link/ecu_block.h"
#include "base/numbers.h"
#include "link/link_context.h"

#include <cmath>
#include <limits>
#include <optional>

// The table arithmetic is single precision as the ECU's line tables were
// computed; this file is built without contracting multiply-adds so that
// every rounding happens where it is written.

namespace {

// Nearest whole number, halves to even; nothing for NaN or a value outside
// 32 bits (the step that needs it is skipped).
std::optional<qint32> roundedLong(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);
    // The range is tested on the double, because casting a value outside 32 bits to an integer is
    // undefined behaviour.
    if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(r);
}

bool isTableIndex(qint64 k)
{
    return k >= 0 && k < CorrectionLineTableLength;
}

// The table entry a rounded value points at, when it points inside.
std::optional<qint32> tableIndexAt(const CorrectionLineTableArray& table, int entry)
{
    // The entry holds a position, not a correction: with 19.0 in entry 167 this gives 19, and the
    // caller then reads table[19].
    const std::optional<qint32> k = roundedLong(table[entry]);
    if (!k || !isTableIndex(*k))
        return std::nullopt;
    return k;
}

template <typename T>
T clampTo(T v, T low, T high)
{
    return v < low ? low : (v > high ? high : v);
}

// One segment from breakpoint a to b; false when its slope cannot be formed.
bool buildSegment(CorrectionLineTableArray& table, const CorrectionLinePoint& a, const CorrectionLinePoint& b)
{
    const qint32 p0 = a.position;
    const qint32 p1 = b.position;
    if (p1 == p0 || !isTableIndex(p0) || !isTableIndex(p1))
        return false;
    const double c0 = a.correction;
    const double c1 = b.correction;
    // Gas time, not the correction, runs straight between breakpoints. From (19, 128) to (38, 160)
    // it goes from 2.432 to 6.08 ms, while c0 alone would give 4.864 ms at the end, so the slope
    // is 1.216 / 19 = 0.064 ms per index. Index 28 then gets 3.584 + 0.576 = 4.16 ms, which is
    // 148.57 and is stored as 149.
    const double t1 = p1 * LineIndexMs;
    const float slope = float((t1 * c1 / 128.0 - t1 * c0 / 128.0) / double(p1 - p0));
    table[p0] = float(c0);
    // Starting after p0 keeps tj above zero for the division. The entry at p1 is left to the next
    // segment or, for the last one, to the caller.
    for (qint32 j = p0 + 1; j <= p1 - 1; ++j) {
        const double tj = j * LineIndexMs;
        const float sum = float(tj * c0 / 128.0 + double(slope) * double(j - p0));
        if (const std::optional<qint32> v = roundedLong(double(sum) * 128.0 / tj))
            table[j] = float(*v);
    }
    return true;
}

bool isLineTail(int index)
{
    return index > LineLastIndex && index <= LineTailEntryLast;
}

// Only entries that hold 0 change. Run it after the last breakpoint is stored, because they copy
// the value at LineLastIndex.
void continueLineTail(CorrectionLineTableArray& table)
{
    for (int k = LineLastIndex + 1; k <= LineTailEntryLast; ++k)
        table[k] = lineCorrectionAt(table, k);
}

bool pointsInside(const QByteArray& bytes, int count)
{
    return bytes.size() >= count;
}

}

// The index is not checked here, so it must already lie inside the table.
float lineCorrectionAt(const CorrectionLineTableArray& table, int index)
{
    if (isLineTail(index) && table[index] == 0.0f)
        return table[LineLastIndex];
    return table[index];
}

void ReadCorrectionLineModel(const CorrectionLineTableArray& table, CorrectionLineModelData& model, qint32 offset)
{
    // Alpha is converted before anything is stored, so an unusable alpha leaves the whole model as
    // it was, offset included.
    const std::optional<qint32> alpha = roundedLong(table[LineAlphaEntry]);
    if (!alpha)
        return;
    model.alpha = *alpha;
    model.offset = offset;
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        const std::optional<qint32> position = roundedLong(table[LinePositionEntry + i]);
        if (!position)
            return;
        model.points[i].position = *position;
    }
    // Corrections are looked up through the positions. A position such as 200 converts and is kept
    // by the loop above, but ends the read here because it points outside the table.
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        const std::optional<qint32> at = tableIndexAt(table, LinePositionEntry + i);
        if (!at)
            return;
        const std::optional<qint32> correction = roundedLong(table[*at]);
        if (!correction)
            return;
        model.points[i].correction = *correction;
    }
}

bool BuildCorrectionLineTable(CorrectionLineTableArray& table, CorrectionLineModelData& model,
                              QList<ParamPatch>& block15Patches)
{
    auto& points = model.points;
    // Makes the first segment constant: equal corrections give slope 0, and its entries come out
    // as that same correction. The model keeps this change even when a later segment fails.
    points[0].correction = points[1].correction;
    for (int i = 1; i < CorrectionLinePointCount; ++i) {
        if (!buildSegment(table, points[i - 1], points[i]))
            return false;
    }
    const CorrectionLinePoint& last = points[CorrectionLinePointCount - 1];
    if (!isTableIndex(last.position))
        return false;
    // Segments write their start but not their end, so the final breakpoint needs its own store,
    // and it must come before the tail is continued.
    table[last.position] = float(last.correction);
    continueLineTail(table);
    model.alpha = clampTo(model.alpha, LineMinCorrection, LineMaxCorrection);
    table[LineAlphaEntry] = float(model.alpha);
    for (int i = 0; i < CorrectionLinePointCount; ++i)
        table[LinePositionEntry + i] = float(points[i].position);
    model.offset = clampTo(model.offset, qint32(0), LineMaxOffset);
    // The assignment replaces whatever patches the list held.
    block15Patches = {ParamPatch {model.offset, LineOffsetParameter, 0}};
    return true;
}

void PackCorrectionLineIntoMap(QByteArray& map, const CorrectionLineTableArray& table)
{
    if (map.size() < FuelMapLength)
        map.resize(FuelMapLength, '\0');
    for (int k = 0; k < CorrectionLineTableLength; ++k) {
        const std::optional<qint32> a = roundedLong(table[k]);
        if (!a)
            continue;
        // Low byte first. Up to index 156 the high byte is written as 0; later entries keep 16
        // bits, so 300 becomes 2C 01 and -2 becomes FE FF.
        map[2 * k] = static_cast<char>(*a & 0xFF);
        map[2 * k + 1] = static_cast<char>(k <= LineLastIndex ? 0 : (*a & 0xFF00) >> 8);
    }
    for (int n = LineMapBytes; n < map.size(); ++n)
        map[n] = '\0';
}

void UnpackCorrectionLineFromMap(const QByteArray& map, CorrectionLineTableArray& table)
{
    // The loop needs only the low byte of an entry. From entry 157 on the high byte is added when
    // the map has it; otherwise the entry keeps the low byte alone.
    for (int k = 0; k < CorrectionLineTableLength && pointsInside(map, 2 * k + 1); ++k) {
        table[k] = float(static_cast<quint8>(map[2 * k]));
        if (k < LineSignedEntryFirst || !pointsInside(map, 2 * k + 2))
            continue;
        const qint32 v = qint32(table[k]) + 256 * static_cast<quint8>(map[2 * k + 1]);
        // Restores the sign of a 16-bit entry: FE FF reads as 65534 and becomes -2.
        table[k] = float(v > 32767 ? v - 65536 : v);
    }
}

void ConvertCorrectionLineToMap(const QByteArray& injTimeAxis, QByteArray& map, const CorrectionLineTableArray& table,
                                qint32 offset)
{
    if (map.size() < FuelMapLength)
        map.resize(FuelMapLength, '\0');
    const int rows = std::min<int>(FuelMapRows, int(injTimeAxis.size()));
    for (int r = 0; r < rows; ++r) {
        const int p = static_cast<quint8>(injTimeAxis[r]);
        if (!isTableIndex(p))
            continue;
        // Petrol time in microseconds, one index being 128. A row at time 0 borrows the next row's
        // time, since the offset is spread by dividing by t; if that is 0 too, the offset itself
        // becomes the value.
        float t = float(p * 128);
        if (t == 0.0f && r + 1 < injTimeAxis.size())
            t = float(static_cast<quint8>(injTimeAxis[r + 1]) * 128);
        std::optional<qint32> v;
        if (t == 0.0f)
            v = roundedLong(double(offset));
        else
            v = roundedLong(double((t * lineCorrectionAt(table, p) / 128.0f + float(offset)) * 128.0f / t));
        if (!v)
            continue;
        const char cell = static_cast<char>(clampTo<qint32>(*v, 1, 255));
        for (int column = 0; column < FuelMapColumns; ++column)
            map[fuelMapIndex(r, column)] = cell;
    }
}

void ConvertMapToCorrectionLine(const QByteArray& injTimeAxis, const QByteArray& map, CorrectionLineTableArray& table)
{
    const int rows = std::min<int>(FuelMapRows, int(injTimeAxis.size()));
    // Row r supplies its cell in column r. Each row fills from its own petrol time to entry 163
    // and later rows overwrite from theirs: times 10 and 20 with cells 120 and 130 leave 120 in
    // 10..19 and 130 from 20 on.
    for (int r = 0; r < rows && pointsInside(map, fuelMapIndex(r, r) + 1); ++r) {
        const int x = clampTo<int>(static_cast<quint8>(map[fuelMapIndex(r, r)]), 1, 255);
        for (int j = static_cast<quint8>(injTimeAxis[r]); j <= LineStepEntryLast; ++j)
            table[j] = float(x);
    }
}

int adaptiveMapColumn(qint32 rpm, bool keyOn)
{
    if (!keyOn)
        return 0;
    // Columns are 256 rpm wide below 2816 and 512 above. The two formulas meet: 2815 gives 10 - 2
    // = 8 and 2816 gives 5 + 3 = 8. Below 768 rpm the column is 0, from 6144 on it is 15.
    const qint32 column = rpm >= 2816 ? rpm / 512 + 3 : rpm / 256 - 2;
    return clampTo<qint32>(column, 0, 15);
}

// Changes the model only; the table follows when BuildCorrectionLineTable runs.
void DisponiMatriceModDefault(CorrectionLineModelData& model)
{
    static constexpr qint32 Positions[CorrectionLinePointCount] {0, 19, 38, 57, 76, 95, 114, 133, 156};
    model.alpha = LineDefaultCorrection;
    for (int i = 0; i < CorrectionLinePointCount; ++i)
        model.points[i] = {Positions[i], LineDefaultCorrection};
}

void CalcolaPuntiDaTabellaCorrezioni(CorrectionLineTableArray& table, CorrectionLineModelData& model,
                                     qint32 offsetParameter)
{
    constexpr int first = LinePositionEntry;
    constexpr int last = LinePositionEntry + CorrectionLinePointCount - 1;
    // The ends are pinned to 0 and 156 whatever the table held. The inner positions are then
    // limited from below by the first and from above by the last inner one, which is why that one
    // is raised to the minimum first.
    table[first] = 0.0f;
    table[last] = float(LineLastIndex);
    for (int k = first + 1; k <= last - 1; ++k) {
        if (table[k] < table[first])
            table[k] = table[first];
    }
    for (int k = first + 1; k <= last - 2; ++k) {
        if (table[k] > table[last - 1])
            table[k] = table[last - 1];
    }
    for (int k = first + 1; k <= last - 2; ++k) {
        if (table[k] > table[k + 1])
            table[k] = table[k + 1];
    }
    model.offset = clampTo(offsetParameter, qint32(0), LineMaxOffset);
    if (table[LineAlphaEntry] < float(LineMinCorrection))
        table[LineAlphaEntry] = float(LineMinCorrection);
    if (table[LineAlphaEntry] > float(LineMaxCorrection))
        table[LineAlphaEntry] = float(LineMaxCorrection);
    if (const std::optional<qint32> alpha = roundedLong(table[LineAlphaEntry]))
        model.alpha = *alpha;
    // Unlike ReadCorrectionLineModel, an unusable entry skips only its own value, and the
    // remaining points are still read.
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        if (const std::optional<qint32> position = roundedLong(table[first + i]))
            model.points[i].position = *position;
        const std::optional<qint32> at = tableIndexAt(table, first + i);
        if (!at)
            continue;
        if (const std::optional<qint32> correction = roundedLong(table[*at]))
            model.points[i].correction = *correction;
    }
}

double lineFitGasMs(qint32 index, qint32 correction, qint32 offset)
{
    return index * LineIndexMs * correction / 128.0 + 1.0 + offset / 1000.0;
}

// Equals lineFitGasMs at index 156 with alpha as the correction, because 156 * 0.128 is 19.968.
double lineEndGasMs(qint32 alpha, qint32 offset)
{
    return alpha * LineEndMs / 128.0 + 1.0 + offset / 1000.0;
}

void ControllaScavalcamentoPunti(CorrectionLineModelData& model)
{
    auto& points = model.points;
    // Moving one point can upset its neighbours, so passes repeat until none asks for another; the
    // limit ends the loop when the positions cannot settle.
    constexpr int passes = 101;
    for (int pass = 0; pass < passes; ++pass) {
        bool changed = false;
        // The first and last points are not moved, only the ones between them.
        for (int i = 1; i <= CorrectionLinePointCount - 2; ++i) {
            if (points[i].position < points[i - 1].position + 2) {
                points[i].position = points[i - 1].position + 2;
            } else if (points[i].position > points[i + 1].position - 2) {
                points[i].position = points[i + 1].position - 2;
                changed = true;
            }
        }
        for (CorrectionLinePoint& point : points) {
            const qint32 clamped = clampTo(point.correction, LineMinCorrection, LineMaxCorrection);
            changed = changed || clamped != point.correction;
            point.correction = clamped;
        }
        for (CorrectionLinePoint& point : points) {
            if (lineFitGasMs(point.position, point.correction, model.offset) <= LineTopGasMs)
                continue;
            // Takes the largest correction that fits. At index 156 with offset 0, 250 would give
            // 40 ms and is lowered to 192, which gives 30.952 ms. If not even 5 fits, the
            // correction stays.
            for (qint32 v = point.correction; v >= LineMinCorrection; --v) {
                if (lineFitGasMs(point.position, v, model.offset) <= LineTopGasMs) {
                    point.correction = v;
                    break;
                }
            }
        }
        if (!changed)
            return;
    }
}

qint32 lineOffsetParameter(const LinkContext& state)
{
    return tableValueOr(state.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, LineOffsetParameter);
}

// A block or value that is absent reads as 0, which counts as key off and so leads to adaptive
// column 0.
bool ignitionKeyOn(const LinkContext& state)
{
    return (tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, 37) & 1) != 0;
}

void ReadCorrectionLineModel(LinkContext& state)
{
    ReadCorrectionLineModel(state.map.CorrectionLineTable, state.map.CorrectionLineModel, lineOffsetParameter(state));
}

// On false, Block15Patches keeps what it held before.
bool BuildCorrectionLineTable(LinkContext& state)
{
    return BuildCorrectionLineTable(state.map.CorrectionLineTable, state.map.CorrectionLineModel,
                                    state.requests.Block15Patches);
}

void CalcolaPuntiDaTabellaCorrezioni(LinkContext& state)
{
    CalcolaPuntiDaTabellaCorrezioni(state.map.CorrectionLineTable, state.map.CorrectionLineModel,
                                    lineOffsetParameter(state));
}

int AdaptiveMapRpmColumn(const LinkContext& state)
{
    return adaptiveMapColumn(tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, 32), ignitionKeyOn(state));
}
