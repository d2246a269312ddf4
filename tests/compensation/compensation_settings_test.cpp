/*
 * Checks the calculations behind the compensation page: filling a table between its end points,
 * encoding thresholds and finding them again in a list, laying out the frames of each view, and
 * forming the live markers, colours and texts. Nearly all of it is plain functions fed with
 * literal inputs. One test derives the view inputs from the program state, where the access level,
 * firmware features and block bits come together.
 */
#include "compensation_fixture.h"

#include "pages/compensation/compensation_settings.h"

namespace {

using T = CompTable;

// Column 0 is left out, so a row of a full grid gives 15 texts: the two end points and the 13
// between them.
QStringList row(const GridModel& g, int r)
{
    QStringList texts;
    for (int c = 1; c < g.Cols(); ++c)
        texts << g.TextMatrix(r, c);
    return texts;
}

// The end points are 14 steps apart. From 0 to 5, column 3 is 2 * 5 / 14 = 0.71 and becomes 0,
// column 4 is 1.07 and becomes 1. Towards -5 the same cut gives 0 for -0.71, where rounding down
// would give -1.
TEST(CompensationInterpolation, PercentagesTruncateTowardZero)
{
    const struct {
        const char* first;
        const char* last;
        QStringList inner;
    } cases[] {{"-10", "18", {"-8", "-6", "-4", "-2", "0", "2", "4", "6", "8", "10", "12", "14", "16"}},
               {"0", "5", {"0", "0", "1", "1", "1", "2", "2", "2", "3", "3", "3", "4", "4"}},
               {"0", "-5", {"0", "0", "-1", "-1", "-1", "-2", "-2", "-2", "-3", "-3", "-3", "-4", "-4"}}};
    for (const auto& c : cases) {
        GridModel g(2, CompGridColumns);
        g.setTextMatrix(1, 1, c.first);
        g.setTextMatrix(1, 15, c.last);
        interpolateCompPercentages(g, ".");
        EXPECT_EQ(row(g, 1), QStringList {c.first} + c.inner + QStringList {c.last});
    }
}

TEST(CompensationInterpolation, AxisThroughAWholeMicrosecondStep)
{
    GridModel g(2, CompGridColumns);
    // From 2 to 9 there are 7000 µs over 14 steps, 500 each, so no remainder is lost.
    g.setTextMatrix(0, 1, "2");
    g.setTextMatrix(0, 15, "9");
    interpolateCompAccelerationAxis(g, ".");
    EXPECT_EQ(g.TextMatrix(0, 2), "2.5");
    EXPECT_EQ(g.TextMatrix(0, 3), "3");
    EXPECT_EQ(g.TextMatrix(0, 14), "8.5");
    // 1000 / 14 is cut to 71 before it is multiplied: column 4 is 1000 + 3 * 71 = 1213, shown as
    // 1.2, and column 14 is 1000 + 13 * 71 = 1923, shown as 1.9.
    g.setTextMatrix(0, 1, "1");
    g.setTextMatrix(0, 15, "2");
    interpolateCompAccelerationAxis(g, ".");
    // Step 71 µs.
    EXPECT_EQ(g.TextMatrix(0, 2), "1.1");
    EXPECT_EQ(g.TextMatrix(0, 4), "1.2");
    EXPECT_EQ(g.TextMatrix(0, 14), "1.9");
    EXPECT_EQ(g.TextMatrix(0, 15), "2");
}

TEST(CompensationThresholds, ItemsEncodedDownToTheirMultiples)
{
    // Engine speed goes down to a multiple of 16 (93 * 16 = 1488). Vacuum is taken in thousandths
    // and goes down to a multiple of 8 (300 becomes 37 * 8 = 296).
    EXPECT_EQ(compRpmThreshold(1500), 1488);
    EXPECT_EQ(compRpmThreshold(1600), 1600);
    EXPECT_EQ(compVacuumThreshold(0.3), 296);
    EXPECT_EQ(compVacuumThreshold(0.6), 600);
    // Encoding may have lowered the value, so an exact search for 1488 would miss the item 1500 it
    // came from. The first item at or above it is the right one; -1 means there is none.
    EXPECT_EQ(firstCompItemAtLeast({"1000", "1500", "2000"}, 1488, 1, "."), 1);
    EXPECT_EQ(firstCompItemAtLeast({"0,2", "0,3"}, 296, 1000, ","), 1);
    EXPECT_EQ(firstCompItemAtLeast({"1", "2"}, 3, 1, "."), -1);
    // With equal items the first one is taken.
    EXPECT_EQ(firstCompItemEqual({"1", "5", "5"}, 5, "."), 1);
    EXPECT_EQ(firstCompItemEqual({"1", "5"}, 33, "."), -1);
}

TEST(CompensationViews, ViewsFramesAndOutline)
{
    // View 0 is kept at level 4420 but becomes view 1 at 4386.
    EXPECT_EQ(compEffectiveView(0, 4386), 1);
    EXPECT_EQ(compEffectiveView(0, 4420), 0);
    EXPECT_EQ(compEffectiveView(2, 4369), 2);

    // Frames are stacked 1800 apart from 420 on, and outlineExtra is the top of the last one plus
    // 200: 7620 + 200 = 7820.
    const CompLayout all = compLayout({0, 4420, false, false, true});
    EXPECT_EQ(all.gasTemperature.top, 420);
    EXPECT_EQ(all.reducerTemperature.top, 2220);
    EXPECT_TRUE(all.pressure.shown);
    EXPECT_FALSE(all.multiAir.shown);
    EXPECT_EQ(all.acceleration.top, 5820);
    EXPECT_EQ(all.badBitFilter.top, 7620);
    EXPECT_TRUE(all.allTablesControls);
    EXPECT_TRUE(all.widePanelControls);
    EXPECT_EQ(all.outlineExtra, 7820);

    const CompLayout multiAir = compLayout({0, 4420, true, false, true});
    EXPECT_FALSE(multiAir.pressure.shown);
    EXPECT_TRUE(multiAir.multiAir.shown);
    // MultiAir takes the place between the reducer and acceleration frames, the one left for
    // pressure in the layout above.
    EXPECT_EQ(multiAir.multiAir.top, 4020);

    // With two frames the last top is 2220 and the extra 2420; a third frame, pressure or
    // MultiAir, makes it 4020 + 200 = 4220.
    const struct {
        CompViewInputs in;
        bool pressure;
        bool multiAirShown;
        int extra;
    } views1[] {{{1, 4369, false, false, false}, false, false, 2420},
                {{1, 4369, false, true, false}, true, false, 4220},
                {{1, 4386, false, false, false}, true, false, 4220},
                {{1, 4386, true, true, false}, false, false, 2420},
                {{1, 4420, true, false, true}, false, true, 4220}};
    for (const auto& v : views1) {
        const CompLayout l = compLayout(v.in);
        // View 1 has the first two frames the other way round from view 0.
        EXPECT_EQ(l.gasTemperature.top, 2220);
        EXPECT_EQ(l.reducerTemperature.top, 420);
        EXPECT_EQ(l.pressure.shown, v.pressure);
        EXPECT_EQ(l.multiAir.shown, v.multiAirShown);
        EXPECT_FALSE(l.acceleration.shown);
        EXPECT_EQ(l.outlineExtra, v.extra);
    }

    const CompLayout sliders = compLayout({2, 4369, false, false, false});
    EXPECT_EQ(sliders.acceleration.top, 420);
    EXPECT_TRUE(sliders.sliderPanel);
    EXPECT_FALSE(sliders.accelerationMarker);
    EXPECT_EQ(sliders.outlineExtra, 620);
    const CompLayout filter = compLayout({3, 4369, false, false, false});
    EXPECT_EQ(filter.badBitFilter.top, 420);
    EXPECT_TRUE(filter.narrowCaption);
    EXPECT_FALSE(filter.widePanelControls);
}

// The settings pile up: each check runs with the earlier feature and bits still in place.
TEST_F(CompensationState, ViewInputsFromTheBlocks)
{
    state.shell.AccessLevel = 4386;
    EXPECT_FALSE(compViewInputs(state, 0).wideFilterPanel);
    state.tables.FirmwareFeatures[0] = true;
    EXPECT_TRUE(compViewInputs(state, 0).wideFilterPanel);
    b(15, 5) = 0x40;
    EXPECT_TRUE(compViewInputs(state, 0).multiAirMode);
    b(3, 33) = 0x20;
    EXPECT_TRUE(compViewInputs(state, 0).cng);
}

TEST(CompensationLive, MarkerColumnsAndMonitorBar)
{
    // Markers are clamped to the grid: -3 goes to the first column and 40 to the last of 16.
    EXPECT_EQ(compMarkerColumn(-3, 16), 0);
    EXPECT_EQ(compMarkerColumn(40, 16), 15);
    EXPECT_EQ(compMarkerColumn(7, 16), 7);
    // The acceleration column comes from the low four bits, so 0x23 gives 3, where clamping would
    // give 15.
    EXPECT_EQ(compAccelerationColumn(0x23, 16), 3);
    EXPECT_EQ(compAccelerationColumn(0xFF, 16), 15);
    // Each column adds 480 to the bar: 465 + 14 * 480 = 7185.
    EXPECT_EQ(compMonitorWidth(7260, 16, 0), 465);
    EXPECT_EQ(compMonitorWidth(7260, 16, 14), 7185);
    // The first argument picks green or red, the second the bright shade, or the dark one when it
    // is 0.
    EXPECT_EQ(compMonitorColor(true, 1), (RgbColor {0, 255, 0}));
    EXPECT_EQ(compMonitorColor(true, 0), (RgbColor {0, 96, 0}));
    EXPECT_EQ(compMonitorColor(false, 2), (RgbColor {255, 0, 0}));
    EXPECT_EQ(compMonitorColor(false, 0), (RgbColor {96, 0, 0}));
}

TEST(CompensationTexts, CorrectionAndSliderTexts)
{
    EXPECT_EQ(compCorrectionText(-7), "-7 %");
    // Zero counts as positive. A plus sign is followed by a space, a minus sign is not.
    EXPECT_EQ(compCorrectionText(0), "+ 0 %");
    EXPECT_EQ(compCorrectionText(12), "+ 12 %");
    EXPECT_EQ(compSliderText(1, ","), "0,1");
    EXPECT_EQ(compSliderText(25, "."), "2.5");
}

} // namespace
