/*
 * Tests the controls of the correction line page: how fast a held button repeats, what one step
 * does to the model, which preset a reset reads, and how a write is delayed. Steps change a plain
 * model and can be checked alone. The LineWrite tests use the shared state, where an edit sets a
 * deadline and a later tick posts the request once the link is free. The switch back to the map
 * also goes through that single pending request.
 */
#include "map_fixture.h"

#include "link/correction_line.h"
#include "pages/map/line_page.h"
#include "session/request_codes.h"

#include <cmath>

namespace {

CorrectionLineModelData defaultModel()
{
    CorrectionLineModelData model;
    DisponiMatriceModDefault(model);
    return model;
}

} // namespace

// Each wait is the last one divided by 1.2. The limit of 1/80 s is checked before dividing, so the
// 16th wait, 0.0130, is still shortened to 0.0108, and only then does the delay stay constant.
TEST(LineRepeat, DelaysShrinkByAFifthDownToTheShortestStep)
{
    std::vector<double> waits {LineFirstRepeatDelay};
    for (int k = 1; k < 20; ++k)
        waits.push_back(nextLineRepeatDelay(waits.back()));
    EXPECT_DOUBLE_EQ(waits[0], 0.2);
    EXPECT_NEAR(waits[1], 0.1667, 1e-4);
    EXPECT_NEAR(waits[2], 0.1389, 1e-4);
    EXPECT_GT(waits[15], 1.0 / 80.0);
    EXPECT_NEAR(waits[16], 0.0108, 1e-4); // the 17th wait
    EXPECT_DOUBLE_EQ(waits[19], waits[16]);
}

// Point 0 takes no correction step and point 8 no position step, because the line's end is fixed.
// The alpha buttons work on the whole line and need no selection, written as -1.
TEST(LineRepeat, ArrowsNeedAFittingSelection)
{
    EXPECT_FALSE(lineButtonAcceptsSelection(LineButton::Up, 0));
    EXPECT_TRUE(lineButtonAcceptsSelection(LineButton::Up, 8));
    EXPECT_FALSE(lineButtonAcceptsSelection(LineButton::Left, 8));
    EXPECT_FALSE(lineButtonAcceptsSelection(LineButton::Right, -1));
    EXPECT_TRUE(lineButtonAcceptsSelection(LineButton::AlfaUp, -1));
}

// The step returns true although 250 did not change, so the result does not tell whether the model
// was altered.
TEST(LineSteps, ACorrectionStopsAtItsLimit)
{
    CorrectionLineModelData model = defaultModel();
    model.points[2].correction = 250;
    EXPECT_TRUE(applyLineStep(LineButton::Up, 2, model));
    EXPECT_EQ(model.points[2].correction, 250);
    model.points[2].correction = 5;
    applyLineStep(LineButton::Down, 2, model);
    EXPECT_EQ(model.points[2].correction, 5);
}

// Left raises the position and Right lowers it: 39 becomes 40 on Left. With a neighbour at 42, 40
// is the highest allowed, and with one at 38 it is also the lowest.
TEST(LineSteps, APositionKeepsTwoStepsFromItsNeighbours)
{
    CorrectionLineModelData model = defaultModel();
    model.points[3].position = 40;
    model.points[4].position = 42;
    applyLineStep(LineButton::Left, 3, model);
    EXPECT_EQ(model.points[3].position, 40);
    model.points[3].position = 39;
    applyLineStep(LineButton::Left, 3, model);
    EXPECT_EQ(model.points[3].position, 40);
    applyLineStep(LineButton::Left, 3, model);
    EXPECT_EQ(model.points[3].position, 40);
    applyLineStep(LineButton::Right, 3, model); // point 2 sits at 38
    EXPECT_EQ(model.points[3].position, 40);
    model.points[2].position = 37;
    applyLineStep(LineButton::Right, 3, model);
    EXPECT_EQ(model.points[3].position, 39);
}

// At the last position, 19.968 ms * 192 / 128 is 29.952 ms, the highest that still fits. The step
// returns false at either end, and the counters only keep the loops from running forever.
TEST(LineSteps, AlphaTopsWhereTheLineMeetsThePlotTop)
{
    CorrectionLineModelData model = defaultModel();
    for (int k = 0; k < 200 && applyLineStep(LineButton::AlfaUp, 0, model); ++k) {
    }
    EXPECT_EQ(model.alpha, 192);
    EXPECT_EQ(model.points[4].correction, 192); // the corrections followed alpha
    for (int k = 0; k < 300 && applyLineStep(LineButton::AlfaDown, 0, model); ++k) {
    }
    EXPECT_EQ(model.alpha, 5);
}

// A step is 32. Only alpha is raised here while the points keep 128, so the limit is judged from
// alpha. An undone step still returns true. False comes only at the ends of the range, 0 and 5120,
// which is what ends the loop below.
TEST(LineSteps, AnOffsetStepAboveTheTopIsUndone)
{
    CorrectionLineModelData model = defaultModel();
    model.alpha = 192;
    EXPECT_TRUE(applyLineStep(LineButton::OffsetUp, 0, model));
    EXPECT_EQ(model.offset, 32);
    EXPECT_TRUE(applyLineStep(LineButton::OffsetUp, 0, model));
    EXPECT_EQ(model.offset, 32); // 64 gave 31.016 ms
    model.alpha = 128;
    while (applyLineStep(LineButton::OffsetUp, 0, model)) {
    }
    EXPECT_EQ(model.offset, 5120);
    model.offset = 0;
    EXPECT_FALSE(applyLineStep(LineButton::OffsetDown, 0, model));
}

// The suffix is added to the file name only if the name does not already end in it, and the
// extension becomes xzq. A folder name containing the suffix must not count. The second edition
// uses its path unchanged.
TEST(LineResetPreset, TheFirstEditionReadsTheLineFileOfItsPreset)
{
    const Edition first = makeFirstEdition();
    EXPECT_EQ(lineResetPresetPath(first, QStringLiteral("/r/lng/06 LPG_STL14.xmx")),
              QStringLiteral("/r/lng/06 LPG_STL14_RETTA.xzq"));
    EXPECT_EQ(lineResetPresetPath(first, QStringLiteral("/r/lng/name_RETTA.xmx")),
              QStringLiteral("/r/lng/name_RETTA.xzq"));
    EXPECT_EQ(lineResetPresetPath(first, QStringLiteral("/Shop_RETTA/lng/06 LPG_STL14.xmx")),
              QStringLiteral("/Shop_RETTA/lng/06 LPG_STL14_RETTA.xzq"));
    const Edition second = makeSecondEdition();
    EXPECT_EQ(lineResetPresetPath(second, QStringLiteral("/r/lng/x.xzq")), QStringLiteral("/r/lng/x.xzq"));
}

class LineWrite : public MapStateTest {
protected:
    LineWriteSchedule schedule;
};

// Times are in microseconds. A deadline of 0 means that no write is waiting, so posting has to
// reset it or each later tick would write again.
TEST_F(LineWrite, TheWriteGoesOutAfterTheDeadline)
{
    schedule.deadline = 1000.0 + LineWriteDelayUs;
    EXPECT_FALSE(lineWriteTick(schedule, state, 1000.0 + 200000.0));
    EXPECT_TRUE(lineWriteTick(schedule, state, 1000.0 + 400000.0));
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
    EXPECT_EQ(schedule.deadline, 0.0);
}

// The deadline is cleared only when the request is really posted. Otherwise an edit made during
// another transfer would never reach the ECU.
TEST_F(LineWrite, ADeadlinePassedWhileARequestIsPendingIsKept)
{
    schedule.deadline = 5000.0;
    state.link.PendingRequest = 11;
    EXPECT_FALSE(lineWriteTick(schedule, state, 900000.0));
    EXPECT_EQ(schedule.deadline, 5000.0);
    state.link.PendingRequest = 0;
    EXPECT_TRUE(lineWriteTick(schedule, state, 1100000.0));
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_CORRECTION_LINE);
}

// With the offset folded in, entry 128 at time 16 becomes 128 + 256 / 16 = 144. The patch then
// sets the stored offset to 0, since it would otherwise count twice. Byte 15 goes from 0x04 to
// 0x08.
TEST_F(LineWrite, TheSwitchToTheMapFoldsTheOffsetAndAsksForThe50Write)
{
    state.map.MapDescriptor[15] = 0x04;
    b(EcuBlockIndex::ExtendedSettings, 73) = 256;
    for (int r = 0; r < FuelMapRows; ++r)
        state.map.InjTimeAxis[r] = static_cast<char>(16 + r);
    state.map.CorrectionLineTable.fill(128.0f);
    ASSERT_TRUE(switchCorrectionLineToMap(state, state.link.Connected));
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_FUEL_MAP_BLK15);
    EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptorEdit[15]), 0x08);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0, 73, 0}}));
    EXPECT_EQ(static_cast<quint8>(state.map.FuelMap[fuelMapIndex(0, 7)]), 144);

    const QByteArray map = state.map.FuelMap;
    EXPECT_FALSE(switchCorrectionLineToMap(state, state.link.Connected)); // pending: nothing
    EXPECT_EQ(state.map.FuelMap, map);
}
