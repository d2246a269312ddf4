/*
 * Tests the calculations for a fuel level sensor: lamp states, threshold bars, calibration and the
 * patches written when a sensor type is chosen. Most of them read block 3, where field 25 is the
 * type, 26 the flags and 28 to 31 the four thresholds in rising order. Flag 0x20 marks an inverted
 * sensor, whose reading falls as the tank fills, and it reverses lamps, bar rows and parameter
 * numbers. Helpers build such a block and a type record, and results are compared as lists of
 * value, index and mask.
 */
#include "pages/changeover/level_sensor.h"

#include <gtest/gtest.h>

namespace {

EcuBlock block3With(std::array<qint32, 4> thresholds, qint32 flags = 0, qint32 type = 1)
{
    EcuBlock b;
    b.Values.resize(60, 0);
    b.Values[25] = type;
    b.Values[26] = flags;
    // Fields 27 and 32 frame the thresholds. Their distinct values 11 and 22 let the calibration
    // tests see that both are written back unchanged.
    b.Values[27] = 11;
    b.Values[32] = 22;
    for (int k = 0; k < 4; ++k)
        b.Values[28 + k] = thresholds[k];
    return b;
}

// The six parameters go to positions 1 to 6, with the code at 7 and the flags at 8, which is the
// layout the functions under test read.
TypeRecord levelType(qint32 code, qint32 flags, std::array<qint32, 6> params = {1, 2, 3, 4, 5, 6})
{
    TypeRecord r;
    r.Name = QStringLiteral("type %1").arg(code);
    r.Values[7] = code;
    r.Values[8] = flags;
    for (int k = 0; k < 6; ++k)
        r.Values[k + 1] = params[k];
    return r;
}

QList<qint32> valuesOf(const QList<ParamPatch>& records)
{
    QList<qint32> v;
    for (const ParamPatch& p : records)
        v.append(p.value);
    return v;
}

// Both texts are raw * 5 / 1024 with trailing zeros dropped, rounded to two decimals for a
// threshold and three for a live reading. A raw value of 300 is 1.4648 V and gives 1.46 and 1.465;
// 1023 is 4.995 V, which two decimals round up to 5.
TEST(LevelVolts, ThresholdsAndLiveReadings)
{
    struct Case {
        qint32 raw;
        const char* sep;
        const char* threshold;
        const char* live;
    };
    for (const Case c : {Case {512, ".", "2.5 (v)", "2.5"}, Case {1023, ".", "5 (v)", "4.995"},
                         Case {0, ".", "0 (v)", "0"}, Case {300, ",", "1,46 (v)", "1,465"}}) {
        EXPECT_EQ(thresholdVoltsText(c.raw, c.sep), c.threshold) << c.raw;
        EXPECT_EQ(liveVoltsText(c.raw, c.sep), c.live) << c.raw;
    }
}

// The last green lamp is the lowest band. A reading must pass a threshold to light its lamp:
// exactly 200, or exactly 800 on an inverted sensor, lights none and turns the reserve lamp on
// instead.
TEST(LevelLampsTest, BandsLightFromTheBottomAsTheTankFills)
{
    struct Case {
        qint32 flags;
        qint32 reading;
        std::array<bool, 4> green;
        bool reserve;
    };
    const Case cases[] {
        {0, 300, {false, false, false, true}, false},
        {0, 200, {false, false, false, false}, true},
        {0, 900, {true, true, true, true}, false},
        {0x20, 700, {false, false, false, true}, false},
        {0x20, 800, {false, false, false, false}, true},
        {0x20, 100, {true, true, true, true}, false},
    };
    for (const Case& c : cases) {
        const LevelLamps lamps = levelLamps(block3With({200, 400, 600, 800}, c.flags), c.reading);
        EXPECT_EQ(lamps.green, c.green) << c.flags << " " << c.reading;
        EXPECT_EQ(lamps.reserveLit, c.reserve) << c.flags << " " << c.reading;
    }
}

TEST(LevelThresholds, RowsFollowTheOrientationAndUnknownTypesLoadNothing)
{
    const QList<TypeRecord> types {levelType(1, 0), levelType(2, 0x20)};
    const auto normal = loadThresholds(types, block3With({200, 400, 600, 800}, 0, 1));
    ASSERT_TRUE(normal);
    EXPECT_FALSE(normal->inverted);
    // Row 0 is the top bar, so the rising thresholds of a normal sensor are turned round, while an
    // inverted sensor keeps the stored order.
    EXPECT_EQ(normal->bars, (std::array<qint32, 4> {800, 600, 400, 200}));
    // The type's flags decide, not block 3 value 26.
    const auto inverted = loadThresholds(types, block3With({200, 400, 600, 800}, 0, 2));
    ASSERT_TRUE(inverted);
    EXPECT_TRUE(inverted->inverted);
    EXPECT_EQ(inverted->bars, (std::array<qint32, 4> {200, 400, 600, 800}));
    EXPECT_FALSE(loadThresholds(types, block3With({200, 400, 600, 800}, 0, 9)));
    EXPECT_FALSE(loadThresholds(types, EcuBlock {}));
}

// The bars already contain the moved value, and the row says which one moved. It is held between
// the bars above and below, so 900 in row 1 becomes 800 and 300 becomes 400. The first and last
// rows have a neighbour on one side only. The parameter is 31 - row for a normal sensor and 28 +
// row for an inverted one.
TEST(LevelThresholds, AMovedBarStopsAtItsNeighbours)
{
    struct Case {
        std::array<qint32, 4> bars;
        int row;
        bool inverted;
        qint32 value;
        qint32 parameter;
    };
    const Case cases[] {
        {{800, 900, 400, 200}, 1, false, 800, 30},
        {{800, 300, 400, 200}, 1, false, 400, 30},
        {{800, 600, 400, 100}, 3, false, 100, 28},
        {{1023, 600, 400, 200}, 0, false, 1023, 31},
        {{200, 100, 600, 800}, 1, true, 200, 29},
        {{200, 700, 600, 800}, 1, true, 600, 29},
        {{200, 400, 600, 900}, 3, true, 900, 31},
    };
    for (const Case& c : cases) {
        const ThresholdMove m = moveThreshold(c.bars, c.row, c.inverted);
        EXPECT_EQ(m.value, c.value) << c.row;
        EXPECT_EQ(m.parameter, c.parameter) << c.row;
    }
}

// An empty reading spreads the thresholds up to the highest one, which stays put: from 100 to 800
// the step is 700 / 4 = 175, giving 275, 450, 625 and 800. A full reading starts from the lowest
// one: 200, 375, 550, 725. With 802 the step 175.5 rounds to 176, yet the top stays 802 and not
// 804. A reading at or beyond the far threshold leaves all four unchanged.
TEST(LevelCalibration, EmptyAndFullReadingsSpreadTheThresholds)
{
    struct Case {
        bool full;
        std::array<qint32, 4> thresholds;
        qint32 reading;
        QList<qint32> written; // parameters 27 to 32
    };
    const Case cases[] {
        {false, {200, 400, 600, 800}, 100, {11, 275, 450, 625, 800, 22}},
        {true, {200, 400, 600, 800}, 900, {11, 200, 375, 550, 725, 22}},
        {false, {200, 400, 600, 802}, 100, {11, 276, 452, 628, 802, 22}},
        {false, {200, 400, 600, 800}, 900, {11, 200, 400, 600, 800, 22}},
        {false, {200, 400, 600, 800}, 800, {11, 200, 400, 600, 800, 22}},
        {true, {200, 400, 600, 800}, 100, {11, 200, 400, 600, 800, 22}},
    };
    for (const Case& c : cases) {
        const EcuBlock b = block3With(c.thresholds);
        const QList<ParamPatch> records = c.full ? calibrateFull(b, c.reading) : calibrateEmpty(b, c.reading);
        EXPECT_EQ(valuesOf(records), c.written) << c.full << " " << c.reading;
        for (int k = 0; k < records.size(); ++k) {
            EXPECT_EQ(records[k].index, 27 + k);
            EXPECT_EQ(records[k].mask, 0);
        }
    }
}

TEST(LevelCalibration, ExtremeReadingsDoNotOverflow)
{
    // The span 2^32 - 1 fits no 32-bit number; its quarter rounds to 2^30.
    constexpr qint32 q = 1 << 30;
    const EcuBlock b = block3With({INT32_MIN, 0, 0, INT32_MAX});
    // From -2^31, steps of 2^30 lead to -2^30, 0 and 2^30. The top threshold is copied, not
    // computed, as a fourth step would reach 2^31 and no longer fit.
    EXPECT_EQ(valuesOf(calibrateEmpty(b, INT32_MIN)), (QList<qint32> {11, -q, 0, q, INT32_MAX, 22}));
    EXPECT_EQ(valuesOf(calibrateFull(b, INT32_MAX)), (QList<qint32> {11, INT32_MIN, -q, 0, q, 22}));
}

// Choosing a type writes its code and flags to parameters 25 and 26 and then its six values to 27
// to 32. Restoring the defaults writes the same last six, so the type and flags in the block stay
// untouched.
TEST(LevelTypes, TypePickAndDefaultsWriteTheEntrysParameters)
{
    const TypeRecord t = levelType(7, 0x20, {1023, 200, 400, 600, 800, 0});
    const QList<ParamPatch> pick = levelTypePatches(t);
    ASSERT_EQ(pick.size(), 8);
    EXPECT_EQ(pick[0], (ParamPatch {7, 25, 0}));
    EXPECT_EQ(pick[1], (ParamPatch {0x20, 26, 0}));
    EXPECT_EQ(pick[2], (ParamPatch {1023, 27, 0}));
    EXPECT_EQ(pick[7], (ParamPatch {0, 32, 0}));
    const QList<ParamPatch> defaults = levelDefaultPatches(t);
    EXPECT_EQ(defaults, pick.mid(2));
}

TEST(LevelLive, FilteredReadingOnlyAtTheFullLevel)
{
    EcuBlock b1;
    b1.Values.resize(50, 0);
    // Field 40 is the filtered reading and 41 the unfiltered one. The filtered text is shown at
    // 4420 but not at 4386, and it stays at dashes until field 37 is set. An empty block reads as
    // 0.
    b1.Values[40] = 512;
    b1.Values[41] = 1023;
    const LiveLevelTexts at4386 = liveLevelTexts(b1, 4386, ".");
    EXPECT_EQ(at4386.unfiltered, "4.995");
    EXPECT_FALSE(at4386.filteredShown);
    const LiveLevelTexts statusClear = liveLevelTexts(b1, 4420, ".");
    EXPECT_TRUE(statusClear.filteredShown);
    EXPECT_EQ(statusClear.filtered, "- - -");
    b1.Values[37] = 1;
    EXPECT_EQ(liveLevelTexts(b1, 4420, ".").filtered, "2.5");
    EXPECT_EQ(liveLevelTexts(EcuBlock {}, 4420, ".").unfiltered, "0");
}

// Codes count steps of five seconds starting at 5, so the code is seconds / 5 - 1 with the
// fraction dropped, and it does not go below 0: 12 gives 1 and 4 gives 0. The way back is (code +
// 1) * 5, held at the largest 32-bit number where it would overflow.
TEST(SlowingTime, CodesBothWays)
{
    for (const auto& [seconds, code] : {std::pair {15, 2}, {5, 0}, {10, 1}, {12, 1}, {4, 0}, {0, 0}})
        EXPECT_EQ(slowingTimeCode(seconds), code) << seconds;
    EXPECT_EQ(slowingTimeOfCode(2), 15);
    EXPECT_EQ(slowingTimeOfCode(0), 5);
    EXPECT_EQ(slowingTimeOfCode(INT32_MAX), INT32_MAX);
}

} // namespace
