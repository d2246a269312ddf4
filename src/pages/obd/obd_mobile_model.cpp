/*
 * Splits the 8 columns of the OBD tables into three rpm groups and derives from that split the
 * sample marks and chart ranges of the correction mini-window, along with its rpm labels and load
 * cursor text. The two column limits are shared by groupOfColumn, firstColumn and endColumn, so a
 * column's group and a group's range agree.
 */
#include "pages/obd/obd_mobile_model.h"

#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "pages/obd/obd_table_cells.h"
#include "base/numbers.h"
#include "config/core_context.h"


namespace ObdMobile {

namespace {

constexpr int SampleTableLength = 127;

} // namespace

int groupOfColumn(int column)
{
    // Columns 0 to 2 are Left, 3 and 4 Middle, and 5 upwards Right.
    if (column < SogliaRpmL)
        return Left;
    return column < SogliaRpmH ? Middle : Right;
}

int firstColumn(int group)
{
    static constexpr std::array<int, Groups> first {0, SogliaRpmL, SogliaRpmH};
    return first[std::size_t(group)];
}

int endColumn(int group)
{
    static constexpr std::array<int, Groups> end {SogliaRpmL, SogliaRpmH, ObdTableColumns};
    return end[std::size_t(group)];
}

QString rpmLabelText(int threshold)
{
    // Threshold 3 gives 4 x 512 / 100 = 20.48, rounded to 20, so the label reads "2000 (RPM)".
    const int hundreds = roundHalfEvenToInt((threshold + 1) * 512 / 100.0);
    return QString::number(hundreds * 100) + QStringLiteral(" (RPM)");
}

std::optional<int> markSampledCells(const QByteArray& petrolSamples, SampleMarks& marks)
{
    if (petrolSamples.size() < SampleTableLength)
        return std::nullopt;
    int sampled = 0;
    for (int b = 0; b < Bands; ++b)
        for (int c = 0; c < ObdTableColumns; ++c) {
            if (obdTableByte(petrolSamples, b, c) == 0)
                continue;
            // This counts cells, not bars: two sampled columns of one group in the same band add 2
            // but blacken one bar.
            ++sampled;
            marks.black[std::size_t(groupOfColumn(c))][std::size_t(b)] = true;
        }
    return sampled;
}

QString loadCursorText(const CoreContext& state, int band, const QStringList& loadThresholds)
{
    const QList<EcuBlock>& b = state.link.EcuBlocks;
    return ObdLoadCursorText(band, loadThresholds, ObdLoadFromObd(b, state.tables.FirmwareFeatures[FirmwareFeatureEuro6]),
                             tableValueOr(b, EcuBlockIndex::ObdData, 50), state.startup.DecimalSeparator);
}

ObdChartInput groupChart(int group)
{
    ObdChartInput in;
    in.first = firstColumn(group);
    in.end = endColumn(group);
    in.range = group == Left ? ObdChartRange::Low : group == Middle ? ObdChartRange::Middle : ObdChartRange::High;
    return in;
}

} // namespace ObdMobile
