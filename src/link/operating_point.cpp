/*
 * Derives the mean injection time and the adaptive-table cell from the decoded block values, all
 * fetched through tableValueOr. Column and row are found alike: a truncating division by the band
 * width, minus one, clamped to the table.
 */
#include "link/operating_point.h"

#include "base/numbers.h"
#include "link/link_context.h"

#include <algorithm>

namespace {

constexpr int CylinderCount = 1;
constexpr int LiveStatus = 37;
constexpr qint32 EngineRunning = 0x01;
constexpr qint32 RpmValid = 0x08;
constexpr int LiveRpm = 32;
constexpr int LiveLoad = 48;
constexpr int LiveMapColumn = 50;
constexpr int RpmPerColumn = 512;
constexpr int RpmAxisUnit = 64;
constexpr int LastColumn = 7;
constexpr int LastRow = 14;

constexpr int ObdFlags = 2;
constexpr qint32 ObdAdaptation = 0x04;
constexpr qint32 LoadFromObd = 0x04;
constexpr int ObdUnits = 0;
constexpr int ObdLoadSlot = 24;
constexpr int ObdLoad = 50;

qint32 value(const LinkContext& state, int block, int index)
{
    return tableValueOr(state.link.EcuBlocks, block, index);
}

qint32 live(const LinkContext& state, int index) { return value(state, EcuBlockIndex::LiveData, index); }

// Picks the load that decides the row. An OBD load of 128 gives 100 / 255 * 128 = 50.2, rounded to
// 50 and returned as 500, so this source moves in steps of 10. When the ECU takes the row from OBD
// but that data is not live, the load is 0, which leads to row 0.
qint32 rowLoad(const LinkContext& state)
{
    const bool obdRow = (value(state, EcuBlockIndex::ObdErrors, 0) & LoadFromObd) != 0
                        && state.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    if (!obdRow)
        return live(state, LiveLoad);
    const bool obdLive = (value(state, EcuBlockIndex::Settings, ObdFlags) & ObdAdaptation) != 0
                         && value(state, EcuBlockIndex::ObdData, ObdUnits) >= 1
                         && value(state, EcuBlockIndex::ObdData, ObdLoadSlot) >= 1;
    if (!obdLive)
        return 0;
    // The OBD load in tenths of a percent.
    return roundHalfEvenToInt(100.0 / 255.0 * value(state, EcuBlockIndex::ObdData, ObdLoad)) * 10;
}

} // namespace

qint32 GetAverageInjectionTime(const LinkContext& state)
{
    const qint32 n = value(state, EcuBlockIndex::GasParameters, CylinderCount);
    qint64 sum = 0;
    int counted = 0;
    for (int j = 0; j < n && j < 8; ++j) {
        // The enable flag at 16 - j belongs to the time at 15 - j: j = 0 pairs 16 with 15, j = 7
        // pairs 9 with 8.
        if (value(state, EcuBlockIndex::GasParameters, 16 - j) > 0) {
            sum += live(state, 15 - j);
            ++counted;
        }
    }
    if (counted == 0)
        return 0;
    return roundHalfEvenToInt(double(sum) / counted);
}

qint32 GetOperatingPointColumn(const LinkContext& state)
{
    const qint32 status = live(state, LiveStatus);
    const bool runningWithoutRpm = (status & EngineRunning) && (status & RpmValid) && live(state, LiveRpm) == 0;
    qint64 column = 0;
    if (runningWithoutRpm) {
        const qint32 mapColumn = live(state, LiveMapColumn);
        const QByteArray& axis = state.map.RpmAxis;
        // The cast keeps breakpoints of 128 and more positive where char is signed. A map column
        // outside the axis counts as 0 rpm and ends in column 0.
        const int axisRpm = mapColumn >= 0 && mapColumn < axis.size() ? static_cast<quint8>(axis[mapColumn]) * RpmAxisUnit : 0;
        column = axisRpm / RpmPerColumn - 1;
    } else {
        // 2000 rpm gives 3 - 1 = 2; below 1024 rpm the clamp yields column 0, from 4096 rpm column
        // 7.
        column = truncDiv(live(state, LiveRpm), RpmPerColumn) - 1;
    }
    return static_cast<qint32>(std::clamp<qint64>(column, 0, LastColumn));
}

qint32 GetOperatingPointRow(const LinkContext& state)
{
    // With a band width of 50, a load of 500 gives 10 - 1 = row 9.
    const qint64 row = std::clamp<qint64>(truncDiv(rowLoad(state), state.session.LoadBandWidth) - 1, 0, LastRow);
    return (live(state, LiveStatus) & EngineRunning) ? static_cast<qint32>(row) : 0;
}
