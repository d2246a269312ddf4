/*
 * Builds a corrected map from petrol and gas samples and writes it as text into the grid, leaving
 * the sample tables as they are. AdaptMapInSoftware runs the steps on one local PivotTable, where
 * PivotEmpty marks a cell that has no value yet. DeterminaPivot must come before AnchorRowEnds,
 * which treats a row differently once it holds a pivot. Rows and columns share limitSteps and
 * interpolate, which reach the table through Line and change it in place.
 */
#include "pages/adaptive/map_adaptation.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// One line of the table: a row (16 cells) or a column (15 cells).
struct Line {
    // A reference, so writing through at() changes the caller's table even on a const Line. Column
    // 3 has start 3 and stride 16 and visits cells 3, 19, 35 and so on.
    PivotTable& t;
    int start;
    int stride;
    int length;
    qint64& at(int i) const { return t[start + i * stride]; }
};

Line rowLine(PivotTable& t, int row) { return {t, row * AdaptiveColumns, 1, AdaptiveColumns}; }
Line columnLine(PivotTable& t, int column) { return {t, column, AdaptiveColumns, AdaptiveRows}; }

int sign(qint64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Repeatedly flattens the steepest step between neighbouring filled cells until none exceeds the
// limit. What one cell loses the other gains, so the sum of the line stays the same; anchored ends
// can move too.
int limitSteps(const Line& line, qint64 largestStep)
{
    const qint64 m = std::max<qint64>(1, largestStep);
    bool adjusted = false;
    for (;;) {
        int bestB = -1;
        int bestD = -1;
        float bestSlope = -1.0f;
        int previous = -1;
        for (int i = 0; i < line.length; ++i) {
            if (line.at(i) == PivotEmpty)
                continue;
            if (previous >= 0) {
                // The slope is per cell, so a gap of empty cells allows a larger difference: 20
                // over 2 cells is a slope of 10.
                const float slope = static_cast<float>(std::llabs(line.at(i) - line.at(previous)))
                                    / static_cast<float>(i - previous);
                if (slope > bestSlope) {
                    bestSlope = slope;
                    bestB = previous;
                    bestD = i;
                }
            }
            previous = i;
        }
        // With fewer than two filled cells there is no pair, and the line stays as it is.
        if (bestB < 0 || bestSlope <= static_cast<float>(m))
            return adjusted ? 1 : 0;
        const qint64 rise = line.at(bestD) - line.at(bestB);
        const int s = sign(rise);
        // The excess is split between both cells: with m 5, values 0 and 20 two cells apart have
        // 10 beyond the limit and become 5 and 15.
        const qint64 beyond = rise - s * (bestD - bestB) * m;
        qint64 e = beyond / 2;
        // An excess of 1 halves to 0; moving by one instead keeps the loop from repeating without
        // change.
        if (e == 0)
            e = s;
        line.at(bestD) -= e;
        line.at(bestB) += e;
        adjusted = true;
    }
}

void interpolate(const Line& line, bool skipWholeSpan)
{
    int previous = -1;
    for (int i = 0; i < line.length; ++i) {
        if (line.at(i) == PivotEmpty)
            continue;
        // A row filled only at its two ends is left open, so that the column pass can fill it from
        // the rows above and below.
        const bool wholeSpan = previous == 0 && i == line.length - 1;
        if (previous >= 0 && i > previous + 1 && !(skipWholeSpan && wholeSpan)) {
            const float x = static_cast<float>(line.at(i) - line.at(previous)) / static_cast<float>(i - previous);
            // Offsets are cut towards zero: between 10 and 5 three cells apart the slope is about
            // -1.67, giving 9 and 7.
            for (int j = previous + 1; j < i; ++j)
                line.at(j) = line.at(previous) + static_cast<qint64>(std::trunc(x * static_cast<float>(j - previous)));
        }
        previous = i;
    }
}

} // namespace

qint64 gasDeviationPercent(int petrol, int gas)
{
    // Petrol must not be 0 here; DeterminaPivot skips such cells before calling.
    return static_cast<qint64>(roundHalfEven((static_cast<double>(gas) - petrol) / petrol * 100.0));
}

void DeterminaPivot(const AdaptiveSamples& samples, PivotTable& pivots, qint64 tolerance, qint64 target)
{
    pivots.fill(PivotEmpty);
    for (int n = 0; n < AdaptiveCells; ++n) {
        const int p = tableByte(samples.petrol, n);
        const int g = tableByte(samples.gas, n);
        if (p == 0 || g == 0)
            continue;
        const qint64 m = signedTableByte(samples.result, n);
        const qint64 u = gasDeviationPercent(p, g);
        // With target 0, tolerance 3, petrol 100, gas 110 and a current value of 5, the deviation
        // is 10 and the pivot 12.
        pivots[n] = std::llabs(u - target) > tolerance ? m + u - target - sign(u) * tolerance : m;
    }
}

void AnchorRowEnds(PivotTable& pivots, int firstRow, int lastRow, const QByteArray& result)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        const Line line = rowLine(pivots, row);
        bool any = false;
        for (int c = 0; c < line.length; ++c)
            any = any || line.at(c) != PivotEmpty;
        const int base = row * AdaptiveColumns;
        // An outer row without pivots is copied whole, giving the columns a value at that edge; an
        // inner one stays empty.
        if (!any && (row == firstRow || row == lastRow)) {
            for (int c = 0; c < line.length; ++c)
                line.at(c) = signedTableByte(result, base + c);
        } else if (any) {
            if (line.at(0) == PivotEmpty)
                line.at(0) = signedTableByte(result, base);
            if (line.at(line.length - 1) == PivotEmpty)
                line.at(line.length - 1) = signedTableByte(result, base + line.length - 1);
        }
    }
}

int RegolaDeltaRiga(PivotTable& pivots, int row, qint64 largestStep)
{
    return limitSteps(rowLine(pivots, row), largestStep);
}

int RegolaDeltaColonna(PivotTable& pivots, int column, qint64 largestStep)
{
    return limitSteps(columnLine(pivots, column), largestStep);
}

void InterpolaPivotRiga(PivotTable& pivots, int row) { interpolate(rowLine(pivots, row), true); }

void InterpolaPivotColonna(PivotTable& pivots, int column) { interpolate(columnLine(pivots, column), false); }

void ShowPivotTable(const PivotTable& pivots, FlexGrid& grid, bool blank, const QByteArray& result)
{
    for (int n = 0; n < AdaptiveCells; ++n) {
        const qint64 v = pivots[n];
        const QString text = v != PivotEmpty ? QString::number(v)
                             : blank         ? QString()
                                             : QString::number(signedTableByte(result, n));
        // Row 0 and column 0 hold the axis captions, hence the offset of 1.
        grid.setTextMatrix(n / AdaptiveColumns + 1, n % AdaptiveColumns + 1, text);
    }
}

void AdaptMapInSoftware(FlexGrid& grid, const AdaptiveSamples& samples, qint64 largestStep, qint64 tolerance,
                        qint64 target)
{
    PivotTable pivots;
    DeterminaPivot(samples, pivots, tolerance, target);
    AnchorRowEnds(pivots, 0, AdaptiveRows - 1, samples.result);
    bool limited = true;
    while (limited) {
        limited = false;
        // The call stands before "|| limited" so that each row is still processed after one has
        // reported a change.
        for (int r = 0; r < AdaptiveRows; ++r)
            limited = RegolaDeltaRiga(pivots, r, largestStep) == 1 || limited;
        for (int r = 0; r < AdaptiveRows; ++r)
            InterpolaPivotRiga(pivots, r);
        for (int c = 0; c < AdaptiveColumns; ++c)
            limited = RegolaDeltaColonna(pivots, c, largestStep) == 1 || limited;
        for (int c = 0; c < AdaptiveColumns; ++c)
            InterpolaPivotColonna(pivots, c);
    }
    // Cells still empty after the last pass show the current map value.
    ShowPivotTable(pivots, grid, false, samples.result);
}
