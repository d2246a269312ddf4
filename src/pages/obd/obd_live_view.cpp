/*
 * Turns ECU block values into texts, positions and colours for the OBD page, without drawing or
 * keeping state between calls. ComputeObdLiveView fills the live fields and the correction gauge,
 * ComputeObdChart the fifteen bars of one column range, and both use the same rounding and
 * signed-byte helpers. Their scales are linear around a centre, and a maximum correction of 0 or
 * less gives a factor of 0, so it is never divided by.
 */
#include "pages/obd/obd_live_view.h"

#include "pages/obd/obd_protocol.h"
#include "base/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

qint32 value(const QList<EcuBlock>& blocks, int block, int index) { return tableValueOr(blocks, block, index); }

// Whole tenths as text: no trailing zero, the user's separator.
QString tenthsText(qint64 tenths, const QString& separator)
{
    // The sign is written apart because whole division loses it: -5 tenths must read -0.5, not
    // 0.5. 120 tenths give 12.
    const qint64 a = std::llabs(tenths);
    QString text = (tenths < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10);
    if (a % 10 != 0)
        text += separator + QString::number(a % 10);
    return text;
}

// The mask keeps a negative value to two digits: -1 gives FF, and 10 gives 0A.
QString hex2(qint32 v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundEven(double v) { return std::nearbyint(v); }

} // namespace

qint32 ObdSignedByte(qint32 byte)
{
    // Higher bits are dropped first; then 254 gives -2 and 127 stays 127.
    const qint32 b = byte & 0xFF;
    return b > 127 ? b - 256 : b;
}

QString ObdFuelStatusText(qint32 statusByte, const std::array<QString, 6>& texts)
{
    // The lowest set bit wins, so 0x06 gives texts[1]. Bits above 0x10 are ignored.
    for (int bit = 0; bit < 5; ++bit) {
        if (statusByte & (1 << bit))
            return texts[bit];
    }
    return texts[5];
}

QString ObdTrimText(qint32 byteA, const QString& decimalSeparator)
{
    // 128 stands for no correction. 140 gives 9.375, which rounds to 94 tenths and reads 9.4.
    const float percent = float(byteA) / 128.0f * 100.0f - 100.0f;
    const float tenths = std::nearbyint(percent * 10.0f);
    if (!std::isfinite(tenths))
        return ObdNoData;
    return tenthsText(qint64(tenths), decimalSeparator);
}

ObdLiveView ComputeObdLiveView(const QList<EcuBlock>& blocks, const QByteArray& descriptor, const ObdLiveTexts& texts,
                               const ObdGaugeGeometry& gauge)
{
    ObdLiveView v;
    const qint32 code = value(blocks, 12, 1);
    const QString name = code >= 1 && code <= 11 ? ObdProtocolName(quint8(code)) : QString();
    v.technicalText = QStringLiteral("NUM ECU: ") + QString::number(value(blocks, 12, 0)) + QStringLiteral("\r\nINIT: ")
                    + name + QStringLiteral("\r\nADR: ");
    for (int i = 14; i <= 17; ++i)
        v.technicalText += hex2(value(blocks, 12, i));
    const qint32 flags = value(blocks, 2, 2);
    v.shown = (flags & 0x04) && value(blocks, 12, 0) >= 1;
    if (v.shown) {
        for (int bank = 0; bank < 2; ++bank) {
            if (value(blocks, 12, 18) < 0) {
                v.status[bank] = ObdNoData;
                v.statusTip[bank] = QString();
            } else {
                v.status[bank] = ObdFuelStatusText(value(blocks, 12, 26 + bank), texts.status);
                v.statusTip[bank] = v.status[bank];
            }
        }
        for (int t = 0; t < 4; ++t) {
            if (value(blocks, 12, 19 + t) < 1) {
                v.trims[t] = ObdNoData;
                v.trimTipCleared[t] = true;
            } else {
                v.trims[t] = ObdTrimText(value(blocks, 12, 30 + 4 * t) & 0xFF, texts.decimalSeparator);
            }
        }
        v.average = QString::number(ObdSignedByte(value(blocks, 12, 32)));
    } else {
        v.status = {ObdNoData, ObdNoData};
        v.trims = {ObdNoData, ObdNoData, ObdNoData, ObdNoData};
        v.average = ObdNoData;
        v.technicalText = texts.heading + ObdNoData;
    }

    const qint32 target = descriptor.size() > 13 ? ObdSignedByte(quint8(descriptor[13])) : 0;
    const qint32 m = value(blocks, 3, 49);
    const qint32 d = value(blocks, 3, 51);
    v.scaleLabels = {QString::number(qint64(target) - m), QString::number(target), QString::number(qint64(target) + m)};
    // A maximum correction of 0 leaves the scale without units: no band,
    // the marker on the centre line.
    const float k = m > 0 ? float(gauge.scaleHeight) / (2.0f * float(m)) : 0.0f;
    // The band reaches d units to both sides of the centre, at most over the whole scale. With a
    // scale 1000 high, m 25 and d 10, k is 20, h is 400 and the band starts 300 below the scale's
    // top. A negative d gives no band.
    const qint64 h = qint64(roundEven(double(k) * 2 * double(std::min(m, d))));
    const qint64 half = qint64(roundEven(gauge.scaleHeight)) / 2;
    v.bandHeight = double(std::max<qint64>(0, h));
    v.bandTop = gauge.scaleTop + double(half) - double(std::max<qint64>(0, h) / 2);

    v.markerVisible = v.average != ObdNoData;
    if (v.markerVisible) {
        const qint32 avg = ObdSignedByte(value(blocks, 12, 32));
        // A positive average lies above the centre, hence the minus sign. In the same example an
        // average of 5 and a marker 60 high give 500 - 100 - 30 = 370 below the top. The limits
        // that follow keep the marker inside the scale.
        const double y = roundEven(gauge.scaleTop + double(half) - double(k) * avg)
                       - double(qint64(roundEven(gauge.markerHeight)) / 2);
        const double lowest = gauge.scaleTop + gauge.scaleHeight - gauge.markerHeight;
        if (y < gauge.scaleTop)
            v.markerTop = roundEven(gauge.scaleTop);
        else if (y > lowest)
            v.markerTop = roundEven(lowest);
        else
            v.markerTop = y;
    }

    const bool obdOn = flags & 0x04;
    v.stopVisible = obdOn;
    v.scanEnabled = obdOn;
    // Needs OBD off and bit 0x10 clear, so run and stop are never visible together.
    v.runVisible = !obdOn && !(flags & 0x10);
    return v;
}

ObdChart ComputeObdChart(const ObdChartInput& in)
{
    ObdChart chart;
    // The outer ranges are open: Low ignores first and High ignores end.
    switch (in.range) {
    case ObdChartRange::Low: chart.current = in.column < in.end; break;
    case ObdChartRange::Middle: chart.current = in.first <= in.column && in.column < in.end; break;
    case ObdChartRange::High: chart.current = in.column >= in.first; break;
    }
    const qint32 m = in.maxCorrection;
    const float k = m > 0 ? float(in.stripWidth) / (2.0f * float(m)) : 0.0f;
    const double centre = roundEven(in.stripLeft) + roundEven(in.stripWidth / 2);
    const qint32 count = in.end - in.first;
    for (int band = 0; band < 15; ++band) {
        qint64 sum = 0;
        for (qint32 col = in.first; col < in.end; ++col) {
            // Eight columns make a row, so band 2, column 3 is byte 6 + 16 + 3 = 25. A byte beyond
            // a short map adds nothing, while the average still divides by the full count.
            const qsizetype at = 6 + qsizetype(band) * 8 + col; // characters 1..6 are the header
            if (col >= 0 && col < 8 && at < in.resultMap.size())
                sum += ObdSignedByte(quint8(in.resultMap[at]));
        }
        const float average = count > 0 ? float(sum) / float(count) : 0.0f;
        // Bytes 3, 254 and 4 sum to 5, average 1.67 and become 17 tenths, labelled +1.7.
        const qint64 tenths = qint64(std::nearbyint(average * 10.0f));
        ObdChartBar& bar = chart.bars[band];
        bar.label = (tenths >= 0 ? QStringLiteral("+") : QString()) + tenthsText(tenths, in.decimalSeparator);
        const double kept = double(tenths) / 10.0;
        // Only the bar is limited to m; the label keeps the full average. std::clamp needs a lower
        // limit no higher than the upper one, hence the test for a positive m.
        const double clamped = m > 0 ? std::clamp(kept, -double(m), double(m)) : 0.0;
        const double size = std::abs(clamped);
        // The colour follows the size: with m 10, an average of 1.7 gives c = 43 and the fill
        // {212, 255, 0}. Bars start yellow at zero and reach red on the left or green on the right
        // at m.
        const int c = m > 0 ? int(std::clamp(roundEven(size * 255 / m), 0.0, 255.0)) : 0;
        bar.width = double(k) * size;
        if (clamped < 0) {
            bar.fill = {255, quint8(255 - c), 0};
            bar.left = centre - bar.width;
        } else {
            bar.fill = {quint8(255 - c), 255, 0};
            bar.left = centre;
        }
        bar.current = chart.current && band == in.row;
    }
    return chart;
}

RgbColor ObdNextFrameColour(RgbColor current) { return current == Rgb::Black ? Rgb::Yellow : Rgb::Black; }

bool ObdLoadFromObd(const QList<EcuBlock>& blocks, bool euro6Feature)
{
    return (value(blocks, 20, 0) & 0x04) && euro6Feature && value(blocks, 12, 24) > 0 && value(blocks, 12, 0) > 0
        && (value(blocks, 2, 2) & 0x04);
}

QString ObdLoadCursorText(qint32 row, const QStringList& loadItems, bool loadFromObd, qint32 obdLoadByte,
                          const QString& decimalSeparator)
{
    // The row is tested before the source of the load, so a row outside the list shows dashes in
    // both cases. An OBD byte of 255 means 100 per cent, 51 means 20.
    if (row < 0 || row >= loadItems.size())
        return QStringLiteral("---");
    if (loadFromObd)
        return FormatFixedPoint(double(100.0f / 255.0f * float(obdLoadByte)), 0, 1, decimalSeparator)
             + QStringLiteral("%");
    return loadItems[row] + QStringLiteral("%");
}
