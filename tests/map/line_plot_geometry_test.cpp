/*
 * Tests the arithmetic behind the line plot: scales, the placing of dots and labels, and the trail
 * of live markers. InizVarMod turns a frame size into an origin and twips per millisecond, and the
 * other functions place their points through that geometry. Live values pass from the state's
 * blocks into a sample and then into the trail, whose place 0 is the newest.
 */
#include "map_fixture.h"

#include "link/correction_line.h"
#include "pages/map/line_plot_geometry.h"

// The vertical axis counts downwards in twips, so gas time is subtracted from the origin: 1 ms
// lies at 6435 - 202.
TEST(LinePlotGeometry, ScalesAndOriginFollowTheFrameSize)
{
    const LinePlotGeometry g = InizVarMod(8055, 6795);
    EXPECT_EQ(g.twipsPerMsX, 372);
    EXPECT_EQ(g.twipsPerMsY, 202);
    EXPECT_EQ(g.x0, 330);
    EXPECT_EQ(g.y0, 6435);
    EXPECT_EQ(g.place(2.0, 1.0), (TwipsPoint {330 + 744, 6435 - 202}));
}

// The model's offset of 1000 and the 500 passed in are both microseconds and add up to the 1.5 ms
// that lifts the whole line.
TEST(LinePlotGeometry, LinePiecesSitAtTheirGasTimes)
{
    const LinePlotGeometry g = InizVarMod(8055, 6795);
    CorrectionLineModelData model;
    DisponiMatriceModDefault(model);
    model.offset = 1000;
    CorrectionLineTableArray table {};
    table.fill(128.0f);
    const LinePlotPlacement p = placeLinePlot(g, table, model, 500);
    // Index 156 at factor 1: 19.968 ms of petrol, 19.968 + 1.5 ms of gas.
    EXPECT_EQ(p.dots[156], g.place(19.968, 21.468));
    EXPECT_EQ(p.labels[8], p.dots[156]);
    EXPECT_EQ(p.labels[0], g.place(0.0, 1.5));
    EXPECT_EQ(p.referenceFrom, g.place(0.0, 1.5));
    EXPECT_EQ(p.referenceTo, g.place(19.968, 21.468));
}

// 2500 microseconds are 2.5 ms, and 2.5 * 202 gives the height of 505.
TEST(LinePlotGeometry, TheMinimumOpeningBandStandsOnTheBackground)
{
    const LinePlotGeometry g = InizVarMod(8055, 6795);
    const TwipsBand band = minimumOpeningBand(g, 2500);
    EXPECT_EQ(band.height, 505);
    EXPECT_EQ(band.top + band.height, g.y0 + 15);
    EXPECT_EQ(band.left, g.x0 - 15);
}

class LivePlot : public MapStateTest {
protected:
    LinePlotGeometry g = InizVarMod(8055, 6795);
    LivePlotTrail trail;
};

// 25 ms of petrol and 40 ms of gas exceed both scales, so the marker is held at the ends of the
// axes instead of leaving the plot.
TEST_F(LivePlot, MarkersBeyondTheFullScalesSitOnTheBorders)
{
    b(EcuBlockIndex::LiveData, 37) = 1;
    b(EcuBlockIndex::Settings, 1) = 3;
    b(EcuBlockIndex::LiveData, 15) = 25000;
    b(EcuBlockIndex::LiveData, 7) = 40000;
    advanceLivePlot(trail, g, liveSampleOf(state));
    const TwipsPoint marker = liveMarkerCentre(g, trail, 0);
    EXPECT_EQ(marker.x, g.petrolAxisEnd());
    EXPECT_EQ(marker.y, g.gasAxisTop());
}

// With the key off the gas time counts as 0 even though parameter 7 holds 5000. Samples are stored
// in milliseconds, and each tick moves the older ones one place back.
TEST_F(LivePlot, TheTrailMovesOnePlacePerTickAndTheKeyOffHidesTheReference)
{
    b(EcuBlockIndex::LiveData, 15) = 4000;
    b(EcuBlockIndex::LiveData, 7) = 5000;
    b(EcuBlockIndex::Settings, 1) = 3;
    advanceLivePlot(trail, g, liveSampleOf(state)); // key off: no gas
    EXPECT_EQ(trail.gas[0], 0.0f);
    EXPECT_FALSE(trail.referenceVisible);
    b(EcuBlockIndex::LiveData, 15) = 6000;
    advanceLivePlot(trail, g, liveSampleOf(state));
    EXPECT_EQ(trail.petrol[0], 6.0f);
    EXPECT_EQ(trail.petrol[1], 4.0f);
}

// Before the changeover the reference follows the newest petrol time, 6 ms. Afterwards it comes
// from four ticks back: the trail reads 9, 6, 5, 4, 3, so it stands at 3 ms.
TEST_F(LivePlot, TheReferenceKeepsThePetrolTimeFromBeforeTheChangeover)
{
    b(EcuBlockIndex::LiveData, 37) = 1;
    for (int ms : {3, 4, 5, 6}) {
        b(EcuBlockIndex::LiveData, 15) = ms * 1000;
        advanceLivePlot(trail, g, liveSampleOf(state));
    }
    EXPECT_TRUE(trail.referenceVisible);
    EXPECT_EQ(trail.referenceLeft, g.place(6.0, 0).x);
    b(EcuBlockIndex::Settings, 1) = 3; // changeover
    b(EcuBlockIndex::LiveData, 15) = 9000;
    advanceLivePlot(trail, g, liveSampleOf(state));
    EXPECT_EQ(trail.referenceLeft, g.place(3.0, 0).x);
}
