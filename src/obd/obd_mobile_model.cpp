/*
 * Works out texts, sample marks and bar geometry for an OBD correction table without touching any
 * widget. The rpm columns are split at SogliaRpmL and SogliaRpmH into a left, middle and right
 * group; groupOfColumn, firstColumn and endColumn must agree on that split, because marks and
 * averages are both kept by group. Tables and program state come in as arguments, and nothing is
 * kept between calls.
 */
#include "obd/obd_mobile_model.h"

#include "dashboard/number_text.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "obd/obd_table_cells.h"
#include "startup/number_format.h"
#include "startup/numbers.h"
#include "startup/program_state.h"

#include <cmath>

namespace ObdMobile {

namespace {

constexpr int SampleTableLength = 127;

bool obdLoadReported(const ProgramState& state)
{
    const QList<EcuBlock>& b = state.link.EcuBlocks;
    // Every one of these tests has to hold before loadCursorText shows the live load from OBD data
    // 50; otherwise it falls back to the threshold of the band.
    return (tableValueOr(b, EcuBlockIndex::ObdErrors, 0) & 0x04) && state.tables.FirmwareFeatures[FirmwareFeatureEuro6]
           && (tableValueOr(b, EcuBlockIndex::Settings, 2) & 0x04) && tableValueOr(b, EcuBlockIndex::ObdData, 0) > 0
           && tableValueOr(b, EcuBlockIndex::ObdData, 24) > 0;
}

float groupAverage(const QByteArray& table, int band, int group)
{
    const int first = firstColumn(group);
    const int end = endColumn(group);
    // An empty group would divide by zero below, so its average is 0.
    if (end <= first)
        return 0.0f;
    int sum = 0;
    for (int c = first; c < end; ++c)
        sum += obdTableSigned(table, band, c);
    const float mean = static_cast<float>(sum) / static_cast<float>(end - first);
    return static_cast<float>(roundToDecimals(mean, 1));
}

} // namespace

int groupOfColumn(int column)
{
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
    // Threshold 3 gives 4 x 512 = 2048, which rounds to 20 hundreds, so the label reads 2000
    // (RPM).
    const int hundreds = roundHalfEvenToInt((threshold + 1) * 512 / 100.0);
    return QString::number(hundreds * 100) + QStringLiteral(" (RPM)");
}

std::optional<int> markSampledCells(const QByteArray& petrolSamples, SampleMarks& marks)
{
    // Nothing is returned for a short table, while 0 means a full table without samples. Marks are
    // only set here, never cleared, so a fresh picture needs cleared marks from the caller.
    if (petrolSamples.size() < SampleTableLength)
        return std::nullopt;
    int sampled = 0;
    for (int b = 0; b < Bands; ++b)
        for (int c = 0; c < ObdTableColumns; ++c) {
            if (obdTableByte(petrolSamples, b, c) == 0)
                continue;
            ++sampled;
            marks.black[std::size_t(groupOfColumn(c))][std::size_t(b)] = true;
        }
    return sampled;
}

QString loadCursorText(const ProgramState& state, int band, const QStringList& loadThresholds)
{
    if (band < 0 || band >= loadThresholds.size())
        return QStringLiteral("---");
    if (!obdLoadReported(state))
        return loadThresholds[band] + QLatin1Char('%');
    const float load
        = 100.0f / 255.0f * static_cast<float>(tableValueOr(state.link.EcuBlocks, EcuBlockIndex::ObdData, 50));
    return FormatFixedPoint(load, 0, 1, state.startup.DecimalSeparator) + QLatin1Char('%');
}

CorrectionBar correctionBar(const QByteArray& resultMap, int band, int group, int maxCorrection,
                            double referenceLeft, double referenceWidth, const QString& decimalSeparator)
{
    CorrectionBar bar;
    const float average = groupAverage(resultMap, band, group);
    bar.text = (average >= 0 ? QStringLiteral("+") : QString()) + SingleText(average, decimalSeparator);
    const double m = std::max(maxCorrection, 0);
    // Only the bar is limited; the text keeps the full average. With a limit of 10, a reference
    // width of 200 and an average of -5, the scale is 10, the bar is 50 wide and ends at the
    // centre, and its colour is 255, 127, 0. A limit of 0 or less gives width 0 instead of a
    // division by zero.
    const double limited = std::clamp(static_cast<double>(average), -m, m);
    const double scale = m > 0 ? referenceWidth / (2.0 * m) : 0.0;
    const double centre = roundHalfEven(referenceLeft) + roundHalfEven(referenceWidth / 2.0);
    const int c = m > 0 ? std::clamp(roundHalfEvenToInt(std::abs(limited) * 255.0 / m), 0, 255) : 0;
    bar.width = std::abs(limited) * scale;
    if (limited < 0) {
        bar.colour = RgbColor {255, static_cast<quint8>(255 - c), 0};
        bar.left = centre - bar.width;
    } else {
        bar.colour = RgbColor {static_cast<quint8>(255 - c), 255, 0};
        bar.left = centre;
    }
    return bar;
}

} // namespace ObdMobile
