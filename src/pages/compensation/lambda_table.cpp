/*
 * Does the arithmetic behind the emulation table, its two axes and the level boxes. The grids hold
 * the state as text: an edit parses a cell, works in whole millivolts (or thousandths of an
 * offset), and writes text back. The patch builders later parse that same text again, so what a
 * cell shows is what gets encoded. Volt cells move in counts of 19.6 mV, and the result must fit a
 * byte. Axis edits go through an AxisHold, which keeps its own running value between key repeats.
 */
#include "pages/compensation/lambda_table.h"

#include "pages/changeover/list_selection.h"
#include "pages/compensation/lambda_settings.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MillivoltsPerCount = 19.6;
constexpr qint32 RpmAxisTop = 6000;
constexpr qint32 PressureAxisTop = 5000;

std::int64_t whole(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

qint32 wholeCell(const FlexGrid& grid, int row, int col, qint32 fallback)
{
    return listItemWholeNumber(grid.TextMatrix(row, col), QStringLiteral(".")).value_or(fallback);
}

double cellNumber(const FlexGrid& grid, int row, int col, const QString& sep)
{
    return listItemNumber(grid.TextMatrix(row, col), sep).value_or(0.0);
}

// Millivolts to the nearest count and back: what a count can show.
qint32 quantised(qint32 millivolts)
{
    // Half-to-even rounding is applied twice: 500 mV is 25.51 counts, so 26, and 26 counts read
    // back as 509.6, so 510 mV.
    const qint32 n = roundHalfEvenToInt(millivolts / MillivoltsPerCount);
    return roundHalfEvenToInt(n * MillivoltsPerCount);
}

template <typename F>
void forSelectedCells(FlexGrid& grid, F&& f)
{
    // The range is taken once, before the first write; f gets a cell's old text and returns the
    // new one.
    const GridRange r = selectedRange(grid);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            grid.setTextMatrix(row, col, f(grid.TextMatrix(row, col)));
}

} // namespace

EmulationGridPlaces PlaceEmulationGrids(const TwipsRect& t)
{
    EmulationGridPlaces g;
    // Integer division drops the remainder, so widths are multiples of 15 twips: 440 becomes 435.
    const auto cutTo15 = [](std::int64_t v) { return int(15 * (v / 15)); };
    g.axisColumnWidth = cutTo15(whole(roundHalfEven(t.width * 11) / 100));
    // For a width of 6000 the axis column gets 660; 88 percent is 5280, a twelfth of that is 440,
    // cut to 435.
    g.columnWidth = cutTo15(whole(double(whole(roundHalfEven(t.width * 88) / 100)) / EmulTableColumns));
    const double m = t.height / 6;
    g.rowHeight = roundHalfEvenToInt(m);
    g.pressure.width = g.axisColumnWidth + 30;
    // Built from the cut column width, not from the frame, so the twelve columns fill the grid
    // exactly apart from the fixed 30 twips. The cells grid shares this width and left edge, which
    // keeps its columns under the rpm points.
    g.rpm.width = g.columnWidth * EmulTableColumns + 30;
    g.cells.width = g.rpm.width;
    g.pressure.left = t.left + 30;
    g.cells.left = g.pressure.left + g.pressure.width;
    g.rpm.left = g.cells.left;
    g.rpm.height = g.rowHeight + 30;
    g.cells.height = g.rowHeight * EmulTableRows + 30;
    g.pressure.height = g.cells.height;
    g.rpm.top = t.top + 2 * m / 3;
    g.cells.top = g.rpm.top + g.rpm.height;
    g.pressure.top = g.cells.top;
    g.title = {g.pressure.left, g.rpm.top, g.pressure.width, g.rpm.height};
    return g;
}

qint32 AxisHold::next(int direction)
{
    // The moved value is stored, so repeated calls accumulate: 950 with step 100 and upper limit
    // 1000 gives 1000, and stays there. The lower limit is tested last and therefore wins if the
    // two limits cross.
    value += direction * step;
    if (value > upper)
        value = upper;
    if (value < lower)
        value = lower;
    return value;
}

AxisHold rpmAxisHold(const FlexGrid& rpm, bool shiftOnly)
{
    const int e = rpm.ColSel();
    const int last = rpm.Cols() - 1;
    // The neighbouring points are the limits, so between 1000 and 2000 a point can reach either
    // but pass neither. The first point is bounded by 0 and the last by RpmAxisTop; an unreadable
    // neighbour gives the same bounds.
    return {wholeCell(rpm, rpm.Row(), rpm.Col(), 0), e == 0 ? 0 : wholeCell(rpm, 0, e - 1, 0),
            e >= last ? RpmAxisTop : wholeCell(rpm, 0, e + 1, RpmAxisTop), shiftOnly ? 1000 : 100};
}

AxisHold pressureAxisHold(const FlexGrid& pressure, bool shiftOnly)
{
    const int e = pressure.RowSel();
    const int last = pressure.Rows() - 1;
    return {wholeCell(pressure, pressure.Row(), pressure.Col(), 0), e == 0 ? 0 : wholeCell(pressure, e - 1, 0, 0),
            e >= last ? PressureAxisTop : wholeCell(pressure, e + 1, 0, PressureAxisTop), shiftOnly ? 100 : 10};
}

LambdaCellRange lambdaCellRange(int typePosition)
{
    if (typePosition == 1)
        return {0, 1000};
    if (typePosition == 4)
        return {800, 1600};
    return {0, 4990};
}

QString stepEmulationCell(const QString& cell, int direction, bool shiftOnly, bool offsets, int typePosition,
                          const QString& sep)
{
    // A cell that is no number (a short block left it empty) is skipped.
    const std::optional<double> read = listItemNumber(cell, sep);
    if (!read)
        return cell;
    const double number = *read;
    if (offsets) {
        // A fraction in the text is rounded away before the step, half away from zero.
        const std::int64_t v = std::llround(number) + direction * (shiftOnly ? 10 : 1);
        // 128 is the top of the scale: emulationTablePatches adds 127, so -127..128 fills 0..255.
        // A step of 10 from 120 lands here as well.
        if (v > 127)
            return QStringLiteral("128");
        if (v < -127)
            return QStringLiteral("-127");
        return QString::number(v);
    }
    qint32 m = roundHalfEvenToInt(number * 1000);
    // With shiftOnly the step is 98 mV, five counts. A single step up from 0.5 V gives 519.6, so
    // 520 mV, which is nearest to count 27 and ends as 529 mV.
    m = roundHalfEvenToInt(m + direction * (shiftOnly ? 98.0 : MillivoltsPerCount));
    m = quantised(m);
    const LambdaCellRange range = lambdaCellRange(typePosition);
    // Clamping comes after the rounding to counts, so a cell at its limit shows the limit itself,
    // such as 4990 mV, and further steps leave it there.
    m = std::clamp(m, range.lowestMillivolts, range.highestMillivolts);
    return lambdaVoltsTextOfMillivolts(m, sep);
}

void stepEmulationCells(FlexGrid& cells, int direction, bool shiftOnly, bool offsets, int typePosition,
                        const QString& sep)
{
    forSelectedCells(cells, [&](const QString& text) {
        return stepEmulationCell(text, direction, shiftOnly, offsets, typePosition, sep);
    });
}

QString applyEnteredValue(const QString& cell, float amount, qint32 mode, bool offsets, int typePosition,
                          const QString& sep)
{
    const double a = amount;
    const std::optional<double> read = listItemNumber(cell, sep);
    // This holds for the absolute mode too: a cell without a number stays as it is, even though
    // its old value would not be needed.
    if (!read)
        return cell;
    qint32 v = roundHalfEvenToInt(*read * 1000);
    // Adding 0.1 to 0.5 gives 600; -10 percent of 500 gives 450, which then shows as 451 mV, the
    // value of count 23. An unknown mode returns the cell untouched.
    if (mode == 1)
        v = roundHalfEvenToInt(v + a * 1000);
    else if (mode == 3)
        v = roundHalfEvenToInt(a * 1000);
    else if (mode == 2)
        v = roundHalfEvenToInt((a / 100 + 1) * v);
    else
        return cell;
    // The clamp acts on thousandths and keeps the later +127 inside a byte. Halves go to the even
    // number: 2.5 becomes 2.
    if (offsets)
        return QString::number(roundHalfEvenToInt(std::clamp(v, -127000, 127000) / 1000.0));
    const LambdaCellRange range = lambdaCellRange(typePosition);
    return lambdaVoltsTextOfMillivolts(quantised(std::clamp(v, range.lowestMillivolts, range.highestMillivolts)),
                                       sep);
}

void ApplyEnteredValueToCells(FlexGrid& cells, float amount, qint32 mode, bool offsets, int typePosition,
                              const QString& sep)
{
    forSelectedCells(cells, [&](const QString& text) {
        return applyEnteredValue(text, amount, mode, offsets, typePosition, sep);
    });
}

QList<ParamPatch> emulationTablePatches(const FlexGrid& cells, bool offsets, const QString& sep)
{
    QList<ParamPatch> list;
    for (int c = 0; c < EmulTableColumns; ++c)
        for (int r = 0; r < EmulTableRows; ++r) {
            const double x = cellNumber(cells, r, c, sep);
            // An offset of 0 is sent as 127, and 0.529 V as 26.99 counts, so 27. A cell without a
            // number counts as 0, so the list has a record for every cell. Records run down one
            // column before the next.
            const qint32 count = offsets ? roundHalfEvenToInt(x + 127) : roundHalfEvenToInt(x * 1000 / MillivoltsPerCount);
            list.append({std::clamp(count, 0, 255), emulCellParameter(c, r), 0});
        }
    return list;
}

QList<ParamPatch> rpmAxisPatches(const FlexGrid& rpm)
{
    QList<ParamPatch> list;
    for (int c = 0; c < EmulTableColumns; ++c)
        list.append({wholeCell(rpm, 0, c, 0), c, 0});
    return list;
}

QList<ParamPatch> pressureAxisPatches(const FlexGrid& pressure)
{
    QList<ParamPatch> list;
    // Pressure points follow the rpm points in the same parameter numbering, so the first one is
    // parameter 12.
    for (int r = 0; r < EmulTableRows; ++r)
        list.append({wholeCell(pressure, r, 0, 0), EmulTableColumns + r, 0});
    return list;
}

QString normaliseLevelSeparator(const QString& text, const QString& sep)
{
    QString t = text;
    if (sep == QStringLiteral("."))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (sep == QStringLiteral(","))
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

double highestLevelVolts(int typePosition)
{
    if (typePosition == 1)
        return 1.0;
    if (typePosition == 4)
        return 1.6;
    if (typePosition == OffsetProbePosition)
        return 255.0;
    return 5.0;
}

std::optional<QString> validatedLevelText(const QString& text, int typePosition, const QString& sep)
{
    const QString t = normaliseLevelSeparator(text, sep);
    const std::optional<double> value = t.trimmed().isEmpty() ? std::nullopt : listItemNumber(t, sep);
    if (!value)
        return std::nullopt;
    const qint32 highest = roundHalfEvenToInt(highestLevelVolts(typePosition) * 1000);
    // Negative levels become 0, and the clamp in millivolts comes before the cut to hundredths.
    const qint32 v = std::clamp(roundHalfEvenToInt(*value * 1000), 0, highest);
    // 1234 mV becomes 123.4, then 123, then 1.23; a tie goes to the even hundredth, so 1225 mV
    // gives 1.22.
    return listNumberText(roundHalfEven(v / 10.0) / 100, sep);
}

QString coupledLevelText(const QString& text, const QString& partner, bool highBox, const QString& sep)
{
    const std::optional<double> own = listItemNumber(text, sep);
    const std::optional<double> other = listItemNumber(partner, sep);
    if (!own || !other)
        return text;
    // A high box at 0.30 with a low level of 0.50 takes 0.50. The numbers are compared but the
    // partner's text is returned as written; equal levels change nothing.
    const bool takes = highBox ? *other > *own : *other < *own;
    return takes ? partner : text;
}

std::optional<qint32> levelCount(const QString& text, const QString& sep)
{
    const std::optional<double> value = listItemNumber(text, sep);
    if (!value)
        return std::nullopt;
    // 0.50 V is 25.51 counts, so 26. 5.00 V is 255.1 and still fits as 255, while 5.01 V rounds to
    // 256 and gives nothing.
    const qint32 count = roundHalfEvenToInt(roundHalfEven(*value * 1000) / MillivoltsPerCount);
    if (count < 0 || count > 255)
        return std::nullopt;
    return count;
}

int liveAxisIndex(const QList<QString>& axis, qint32 live, const QString& sep)
{
    // Starting at the size makes a value that no point exceeds select the last point.
    int first = int(axis.size());
    for (int i = 0; i < axis.size(); ++i) {
        const std::optional<double> v = listItemNumber(axis[i], sep);
        if (v && *v > live) {
            first = i;
            break;
        }
    }
    // With points 1000, 2000, 3000 a live 2000 stops at index 2 and returns 1. The max keeps the
    // result at 0 for a value below the first point and for an empty axis. The search relies on
    // ascending points and skips unreadable ones.
    return std::max(first, 1) - 1;
}
