/*
 * Turns the adaptive map's numbers, sample tables and settings into cell colours, a fill
 * percentage, pointer places and lamp colours. The colouring functions write straight into the
 * grid with redraw held off until the last cell; the other functions return plain values for the
 * caller to apply. Grid row 0 and column 0 are headings, so the loops over cells start at 1 or add
 * 1. No state is kept between calls.
 */
#include "pages/adaptive/adaptive_display.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int SamplesForARow = 4;
constexpr int RowsForFull = 7;

// Blank, fractional or other unreadable text gives nothing, so callers can tell it from a cell
// that holds 0.
std::optional<qint64> cellNumber(const FlexGrid& grid, int row, int col)
{
    bool ok = false;
    const qint64 v = grid.TextMatrix(row, col).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

int half(int v) { return v / 2; }

} // namespace

void ColoraMatriceGradiente(FlexGrid& grid)
{
    grid.setRedraw(false);
    qint64 greatest = -1;
    qint64 smallest = 300;
    for (int r = 1; r <= AdaptiveRows; ++r)
        for (int c = 1; c <= AdaptiveColumns; ++c)
            if (const auto v = cellNumber(grid, r, c)) {
                greatest = std::max(greatest, *v);
                smallest = std::min(smallest, *v);
            }
    // With equal numbers everywhere the difference would be 0 and the division below would fail; a
    // difference of 1 paints all those cells white.
    if (greatest == smallest)
        greatest = smallest + 1;
    for (int r = 1; r <= AdaptiveRows; ++r)
        for (int c = 1; c <= AdaptiveColumns; ++c) {
            const auto v = cellNumber(grid, r, c);
            if (!v)
                continue;
            // With numbers from 0 to 10, a 5 gives 37.5, and 255 - 37.5 = 217.5 rounds to the even
            // 218, so the cell becomes RGB(218, 218, 255).
            const float x = static_cast<float>(*v - smallest) / static_cast<float>(greatest - smallest) * 75.0f;
            const int part = std::clamp(roundHalfEvenToInt(255.0 - x), 0, 255);
            grid.setCellColors(r, c, Rgb::Black, RgbColor {quint8(part), quint8(part), 255});
        }
    grid.setRedraw(true);
}

void ColoraMatricecCampioni(FlexGrid& grid, const QByteArray& petrol, const QByteArray& gas)
{
    grid.setRedraw(false);
    for (int n = 0; n < AdaptiveCells; ++n) {
        // tableByte reads 0 past the end, so a short or empty table counts as having no samples
        // there.
        const bool p = tableByte(petrol, n) > 0;
        const bool g = tableByte(gas, n) > 0;
        const RgbColor back = p && g ? RgbColor {0, 255, 0}
                              : p    ? RgbColor {255, 255, 0}
                              : g    ? RgbColor {0, 255, 255}
                                     : Rgb::White;
        grid.setCellColors(n / AdaptiveColumns + 1, n % AdaptiveColumns + 1, Rgb::Black, back);
    }
    grid.setRedraw(true);
}

QByteArray CopiaMappaInStringa(const FlexGrid& grid)
{
    QByteArray table;
    for (int r = 1; r <= AdaptiveRows; ++r)
        for (int c = 1; c <= AdaptiveColumns; ++c) {
            // A cell without a number is stored as 0. Negative values become their two's
            // complement byte, -3 as 253, which signedTableByte turns back into -3.
            const qint64 v = std::clamp<qint64>(cellNumber(grid, r, c).value_or(0), -128, 127);
            table.append(static_cast<char>(v < 0 ? v + 256 : v));
        }
    return table;
}

FillBar RiempiBarra(const QByteArray& samples)
{
    FillBar bar;
    int filledRows = 0;
    for (int r = 0; r < AdaptiveRows; ++r) {
        int inRow = 0;
        for (int c = 0; c < AdaptiveColumns; ++c)
            inRow += tableByte(samples, r * AdaptiveColumns + c) != 0 ? 1 : 0;
        bar.sampledCells += inRow;
        filledRows += inRow >= SamplesForARow ? 1 : 0;
    }
    // Three filled rows give 42.857, rounded to 42.9 and shown yellow; two give 28.6 and red, five
    // give 71.4 and green. More than seven rows pass 100, hence the clamp.
    const float pct = static_cast<float>(roundHalfEven(100.0 / RowsForFull * filledRows * 10.0) / 10.0);
    bar.percent = std::clamp(pct, 0.0f, 100.0f);
    bar.colour = bar.percent <= 30 ? RgbColor {255, 0, 0} : bar.percent <= 60 ? RgbColor {255, 255, 0}
                                                                             : RgbColor {0, 255, 0};
    return bar;
}

QString FillBar::caption(qint32 accessLevel, const QString& sep) const
{
    // Four significant digits hide the float's rounding noise, so 42.9 stays 42.9 and 100 has no
    // decimals. The separator is swapped before any other text is added.
    QString text = QString::number(static_cast<double>(percent), 'g', 4);
    text.replace(QLatin1Char('.'), sep);
    text += QStringLiteral(" %");
    if (accessLevel >= 4420)
        text += QStringLiteral(" (%1/%2)").arg(sampledCells).arg(AdaptiveCells);
    return text;
}

TargetPlace ImpostaBarretta(int pointerWidth, const ScaleBox& scale, qint64 target, qint64 tolerance,
                            qint64 largestValue)
{
    TargetPlace place;
    if (largestValue == 0 || scale.width <= 0)
        return place;
    // Twips per unit, with 0 in the middle of the scale. For a scale at 100 of width 1000, a
    // largest value of 50, a pointer 40 wide, target 10 and tolerance 5, the unit is 10, the
    // pointer's left is 700 - 20 = 680, the band is 100 wide and its left is 650.
    const double unit = static_cast<float>(scale.width) / (2.0f * static_cast<float>(largestValue));
    const qint64 low = scale.left - half(pointerWidth);
    const qint64 high = static_cast<qint64>(scale.left) + scale.width - half(pointerWidth);
    const qint64 position =
        static_cast<qint64>(roundHalfEven(scale.left + half(scale.width) + unit * static_cast<double>(target)))
        - half(pointerWidth);
    place.moved = true;
    place.pointerLeft = static_cast<int>(std::clamp(position, std::min(low, high), std::max(low, high)));
    const double band = std::min<double>(std::fabs(roundHalfEven(unit * 2.0 * static_cast<double>(tolerance))),
                                         scale.width);
    place.bandWidth = static_cast<int>(band);
    place.bandLeft = place.pointerLeft + half(pointerWidth) - half(place.bandWidth);
    return place;
}

std::optional<int> ImpostaLepreELumaca(int pointerWidth, const ScaleBox& scale, qint64 value, qint64 lowest,
                                       qint64 highest)
{
    if (highest == lowest)
        return std::nullopt;
    // The axis runs backwards, with the highest value at the left end. On a scale at 0 of width
    // 1000 from 5 to 25, value 10 lies at 1000 / 20 x 15 = 750, and a pointer 40 wide gets left
    // 730.
    const double position =
        roundHalfEven(static_cast<double>(scale.width) / static_cast<double>(highest - lowest)
                          * static_cast<double>(highest - value)
                      + scale.left)
        - half(pointerWidth);
    const double low = scale.left - half(pointerWidth);
    const double high = static_cast<double>(scale.left) + scale.width - half(pointerWidth);
    // std::clamp needs ordered bounds; the min and max keep them so even if the width, which is
    // not checked here, were negative.
    return static_cast<int>(std::clamp(position, std::min(low, high), std::max(low, high)));
}

LearningLamps AggiornaFlag(qint32 p)
{
    LearningLamps lamps;
    for (int k = 0; k < 4; ++k)
        lamps.conditions[k] = (p >> k) & 1 ? Rgb::White : Rgb::Black;
    // Bit 0 clear is red whatever the other bits say; green needs bits 0, 1 and 2 together. Bit 3
    // changes only its own lamp. For example, 0x05 gives yellow, since bit 1 is missing.
    if (!(p & 0x01))
        lamps.stability = RgbColor {255, 0, 0};
    else if (!(p & 0x02) || !(p & 0x04))
        lamps.stability = RgbColor {255, 255, 0};
    else
        lamps.stability = RgbColor {0, 255, 0};
    return lamps;
}
