/*
 * Converts the eight delay points of block 6 between stored values and grid texts, and does the
 * arithmetic for editing grid cells. delayGridTexts produces the texts, commonDelaySelection
 * derives a list selection from them, and delayBlockFromGrid turns them back into a block copy
 * that changeoverDelayFrame can encode. Nothing is kept between calls, and only
 * ShiftDelayTableTemperatures modifies the block it is handed.
 */
#include "pages/changeover/delay_table.h"

#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "pages/changeover/list_selection.h"
#include "session/block_writers.h"
#include "base/numbers.h"

#include <algorithm>

std::optional<DelayGridTexts> delayGridTexts(const EcuBlock& block6)
{
    if (block6.Values.size() < 2 * DelayPoints)
        return std::nullopt;
    DelayGridTexts g;
    for (int k = 0; k < DelayPoints; ++k) {
        g.temperatures[k] = QString::number(block6.Values[2 * k]);
        // Sub-second detail is lost here: 2500 ms shows as 2 and 3500 ms as 4, so writing an
        // untouched grid back stores 2000 and 4000.
        g.delays[k] = QString::number(qint64(roundHalfEven(double(block6.Values[2 * k + 1]) / 1000.0)));
    }
    return g;
}

std::optional<int> commonDelaySelection(const QStringList& items, const DelayGridTexts& grid, const QString& sep)
{
    // The rounded texts are compared, not the stored values, so 2000 ms and 2400 ms count as the
    // same delay.
    for (int k = 1; k < DelayPoints; ++k) {
        if (grid.delays[k] != grid.delays[k - 1])
            return -1;
    }
    const std::optional<qint32> common = listItemWholeNumber(grid.delays[0], sep);
    if (!common)
        return std::nullopt;
    const int pick = lastItemNotAbove(items, *common, sep);
    if (pick < 0)
        return std::nullopt;
    return pick;
}

std::optional<EcuBlock> delayBlockFromGrid(const EcuBlock& block6, const DelayGridTexts& grid, const QString& sep)
{
    if (block6.Values.size() < 2 * DelayPoints)
        return std::nullopt;
    EcuBlock copy = block6;
    for (int k = 0; k < DelayPoints; ++k) {
        const std::optional<qint32> t = listItemWholeNumber(grid.temperatures[k], sep);
        const std::optional<double> s = listItemNumber(grid.delays[k], sep);
        if (!t || !s)
            return std::nullopt;
        const double ms = roundHalfEven(*s * 1000.0);
        // The range is tested while the value is still a double, because casting one outside
        // qint32 is undefined.
        if (ms < 0 || ms > 2147483647.0)
            return std::nullopt;
        copy.Values[2 * k] = *t;
        copy.Values[2 * k + 1] = qint32(ms);
        if (!fieldHoldsValue(copy, 2 * k, copy.Values[2 * k]) || !fieldHoldsValue(copy, 2 * k + 1, copy.Values[2 * k + 1]))
            return std::nullopt;
    }
    return copy;
}

QByteArray changeoverDelayFrame(const EcuBlock& block6)
{
    return BuildEcuFrame(0x41, 0x02, 0x3D, EncodeBlockValues(block6));
}

bool ShiftDelayTableTemperatures(qint32 temperature, int anchorPoint, EcuBlock& block6)
{
    if (anchorPoint < 0 || 2 * anchorPoint >= block6.Values.size())
        return false;
    // With 40 at the anchor and 45 requested, every even value gains 5. The difference is taken in
    // 64 bits so that it cannot overflow.
    const qint64 delta = qint64(temperature) - block6.Values[2 * anchorPoint];
    for (qsizetype i = 0; i < block6.Values.size(); i += 2)
        block6.Values[i] = qint32(std::clamp<qint64>(block6.Values[i] + delta, INT32_MIN, INT32_MAX));
    return true;
}

qint32 delayRowMinimum(DelayRow row) { return row == DelayRow::Delay ? 0 : -20; }
qint32 delayRowMaximum(DelayRow row) { return row == DelayRow::Delay ? 180 : 120; }

qint32 stepDelayCell(qint32 value, bool plus, bool shift, DelayRow row)
{
    const qint64 step = shift ? 10 : 1;
    const qint64 next = qint64(value) + (plus ? step : -step);
    return qint32(std::clamp<qint64>(next, delayRowMinimum(row), delayRowMaximum(row)));
}

std::optional<qint32> enteredDelayCell(double cell, qint32 mode, double amount, DelayRow row)
{
    double v = 0;
    switch (mode) {
    case 1: v = cell + amount; break;
    // The amount is a relative change: 10 turns 50 into 55, and -10 turns it into 45.
    case 2: v = cell * (amount / 100.0 + 1.0); break;
    case 3: v = amount; break;
    default: return std::nullopt;
    }
    v = std::clamp(v, double(delayRowMinimum(row)), double(delayRowMaximum(row)));
    return roundHalfEvenToInt(v);
}

int fittedGridFontPoints(int currentPoints, const std::function<bool(int points)>& fits)
{
    constexpr int Smallest = 6, Largest = 20;
    int p = std::clamp(currentPoints, Smallest, Largest);
    if (fits(p)) {
        while (p < Largest && fits(p + 1))
            ++p;
        return p;
    }
    // Size 6 is returned even when fits(6) is false, so the result does not prove that the text
    // fits.
    while (p > Smallest) {
        --p;
        if (fits(p))
            break;
    }
    return p;
}
