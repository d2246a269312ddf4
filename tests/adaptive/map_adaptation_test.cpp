/*
 * Checks the software adaptation of the map in its single steps and as a whole. Petrol, gas and
 * result tables give pivots for the sampled cells, large steps between pivots are evened out, and
 * gaps are filled by interpolation along rows and columns. AdaptMapInSoftware runs on the three
 * tables and leaves its outcome as text in the grid.
 */
#include "pages/adaptive/map_adaptation.h"

#include <gtest/gtest.h>

namespace {

QByteArray table(std::initializer_list<std::pair<int, int>> cells)
{
    // Cells that are not named stay 0, which counts as no sample in the petrol and gas tables.
    QByteArray t(AdaptiveCells, '\0');
    for (auto [cell, value] : cells)
        t[cell] = char(value);
    return t;
}

PivotTable emptyPivots()
{
    PivotTable t;
    // 0 is a real correction, so an empty pivot needs a marker of its own.
    t.fill(PivotEmpty);
    return t;
}

TEST(MapAdaptation, PivotsFromTheGasDeviation)
{
    const struct {
        int gas;
        qint64 target;
        qint64 tolerance;
        qint64 expected; // against m = 20
    } cases[] {{110, 0, 3, 27}, {102, 0, 3, 20}, {90, 0, 3, 13}, {101, 5, 2, 14}};
    // With petrol at 100 the gas value gives the deviation directly: 110 is 10 %, less the
    // tolerance of 3 makes 20 + 7 = 27. 2 % lies within the tolerance and leaves 20, and -10 %
    // gives 20 - 7 = 13.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gas);
        PivotTable p;
        // The tolerance is passed before the target, the reverse of their order in the case
        // struct.
        DeterminaPivot({table({{5, 100}}), table({{5, c.gas}}), table({{5, 20}})}, p, c.tolerance, c.target);
        EXPECT_EQ(p[5], c.expected);
        EXPECT_EQ(p[6], PivotEmpty);
    }
    EXPECT_EQ(gasDeviationPercent(200, 201), 0); // 0.5 goes to the even 0
    EXPECT_EQ(gasDeviationPercent(200, 203), 2); // 1.5 goes to 2
}

TEST(MapAdaptation, RowStepsAloneThenTheInterpolation)
{
    PivotTable p = emptyPivots();
    p[0] = 0;
    p[2] = 20;
    // The cells are two columns apart, so a largest step of 4 allows 8 between them. Both ends
    // move by the same amount, from 0 and 20 to 6 and 14. The 1 reports a change; the later call
    // finds nothing left to do and returns 0.
    EXPECT_EQ(RegolaDeltaRiga(p, 0, 4), 1);
    EXPECT_EQ(p[0], 6);
    EXPECT_EQ(p[2], 14);
    InterpolaPivotRiga(p, 0);
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(RegolaDeltaRiga(p, 0, 4), 0);

    PivotTable q = emptyPivots();
    q[16] = 10;
    q[17] = -10;
    EXPECT_EQ(RegolaDeltaRiga(q, 1, 4), 1);
    EXPECT_EQ(q[16], 2);
    EXPECT_EQ(q[17], -2);
    // A largest step of 0 counts as 1 and ends.
    PivotTable z = emptyPivots();
    z[0] = 100;
    z[1] = -100;
    EXPECT_EQ(RegolaDeltaRiga(z, 0, 0), 1);
    EXPECT_LE(std::llabs(z[0] - z[1]), 1);
}

TEST(MapAdaptation, ARowSpanningBothEndsIsNotFilledAlongTheRow)
{
    PivotTable p = emptyPivots();
    p[0] = 0;
    p[15] = 30;
    InterpolaPivotRiga(p, 0);
    EXPECT_EQ(p[7], PivotEmpty);
    InterpolaPivotColonna(p, 0); // one value in the column: nothing between
    EXPECT_EQ(p[16], PivotEmpty);
}

TEST(MapAdaptation, WithoutSamplesTheFirstAndLastRowsHoldAndTheColumnsAreFilled)
{
    QByteArray result(AdaptiveCells, '\0');
    // The 100 lies between the two end rows and gives way to the interpolation. From 0 to 28 over
    // 14 rows the step is 2, so grid row 8 shows 14 and grid row 2 shows 2.
    for (int c = 0; c < AdaptiveColumns; ++c) {
        result[c] = char(0);
        result[14 * AdaptiveColumns + c] = char(28);
        result[7 * AdaptiveColumns + c] = char(100); // replaced
    }
    GridModel grid(AdaptiveRows + 1, AdaptiveColumns + 1);
    AdaptMapInSoftware(grid, {QByteArray(), QByteArray(), result}, 4, 3, 0);
    EXPECT_EQ(grid.TextMatrix(1, 1), "0");
    EXPECT_EQ(grid.TextMatrix(15, 1), "28");
    EXPECT_EQ(grid.TextMatrix(8, 1), "14");
    EXPECT_EQ(grid.TextMatrix(2, 16), "2");
}

TEST(MapAdaptation, ValuesBeyondAByteAreShownAsTheyAre)
{
    QByteArray result(AdaptiveCells, char(120));
    GridModel grid(AdaptiveRows + 1, AdaptiveColumns + 1);
    // 250 has to count as an unsigned sample: against 10 it is 2400 % more, while as -6 it would
    // lower the cell.
    AdaptMapInSoftware(grid, {table({{0, 10}}), table({{0, 250}}), result}, 20, 0, 0);
    EXPECT_GT(grid.TextMatrix(1, 1).toInt(), 127);
}

} // namespace

namespace {

TEST(MapAdaptation, AnyTablesEndWithWholeNumbersInEveryCell)
{
    // A fixed seed repeats the same sequence of numbers, and unsigned arithmetic may wrap.
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int run = 0; run < 200; ++run) {
        QByteArray petrol, gas, result;
        // 0 to 299 bytes gives tables both shorter and longer than the 240 cells.
        const int length = int(next() % 300);
        for (int i = 0; i < length; ++i) {
            // The top byte is taken because the low bits of such a generator repeat after a short
            // period.
            petrol.append(char(next() >> 24));
            gas.append(char(next() >> 24));
            result.append(char(next() >> 24));
        }
        GridModel grid(AdaptiveRows + 1, AdaptiveColumns + 1);
        AdaptMapInSoftware(grid, {petrol, gas, result}, qint64(next() % 21), qint64(next() % 256),
                           qint64(qint8(next() >> 24)));
        for (int r = 1; r <= AdaptiveRows; ++r)
            for (int c = 1; c <= AdaptiveColumns; ++c) {
                bool ok = false;
                // An empty text or a fraction clears ok, so a cell left unfilled fails here.
                grid.TextMatrix(r, c).toLongLong(&ok);
                ASSERT_TRUE(ok) << run << " " << r << " " << c;
            }
    }
}

} // namespace
