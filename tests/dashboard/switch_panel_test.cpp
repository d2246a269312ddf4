/*
 * Covers the fuel switch panel in three parts: LED colours from a bit field, the blink phase
 * driven by a clock, and what a click requests. The blink state is advanced by stepSwitchBlink at
 * each refresh, and its phase is then passed to switchLedColours, which keeps no state. Clicks go
 * through the shared state, where they post one pending request and may stage a parameter patch
 * for it.
 */
#include "pages/dashboard/switch_panel.h"
#include "dashboard_fixture.h"
#include "forms/page_ids.h"

namespace B = EcuBlockIndex;

namespace {

constexpr RgbColor G = Rgb::Green;
constexpr RgbColor R = Rgb::Red;
constexpr RgbColor O {255, 128, 0};
constexpr RgbColor K = Rgb::Black;
using Leds = std::array<RgbColor, SwitchLedCount>;

TEST(SwitchLeds, SteadyBlinkingAndKeyGated)
{
    struct Case {
        qint32 bits, flags;
        quint8 phase;
        Leds leds;
    };
    for (const Case& c : {
             Case {0, 1, 3, {K, K, K, K, K, K, K}},
             Case {0x3FFF, 1, 0, {G, G, G, G, R, R, O}},
             Case {0x3FFF, 0, 0, {G, G, G, G, R, K, K}},
             Case {0xFFFF | 0x3FFF, 0xFE, 0, {G, G, G, G, R, K, K}}, // only bits 0..13 and the key bit count
             Case {0x0200, 1, 0, {K, K, K, K, K, K, K}}, Case {0x0200, 1, 1, {K, K, K, K, K, K, K}},
             Case {0x0200, 1, 2, {G, K, K, K, K, K, K}}, Case {0x0200, 1, 3, {G, K, K, K, K, K, K}},
             Case {0x0100, 1, 1, {G, K, K, K, K, K, K}}, Case {0x0100, 1, 2, {K, K, K, K, K, K, K}},
             Case {0x0800, 1, 2, {K, K, K, K, K, K, O}}, Case {0x0800, 1, 1, {K, K, K, K, K, K, K}},
             Case {0x0800, 0, 2, {K, K, K, K, K, K, K}},
         })
        EXPECT_EQ(switchLedColours(c.bits, c.flags, c.phase), c.leds) << std::hex << c.bits << " phase " << int(c.phase);
    // Unknown switch bits darken the whole panel.
    EXPECT_EQ(switchLedColours(std::nullopt, 1, 3), (Leds {K, K, K, K, K, K, K}));
}

TEST(SwitchBlink, StepsAtMostOncePerCallAgainstTheClock)
{
    FakeClock clock(0);
    SwitchBlinkState blink {SwitchBlinkPeriodUs, 0, 0};
    stepSwitchBlink(blink, clock); // NextBlinkTime 0: the first refresh steps
    EXPECT_EQ(blink.BlinkPhase, 1);
    // Two refreshes of 100 ms each are too early for the next step; the third, 300 ms after the
    // first step, is due.
    for (int tick = 0; tick < 2; ++tick) {
        clock.advance(100000);
        stepSwitchBlink(blink, clock);
    }
    EXPECT_EQ(blink.BlinkPhase, 1);
    clock.advance(100000);
    stepSwitchBlink(blink, clock);
    EXPECT_EQ(blink.BlinkPhase, 2);
    // A long pause is not caught up: each call moves on by one phase however much time has passed.
    // From 2 the phase goes to 3 and then wraps to 0.
    for (int i = 0; i < 2; ++i) {
        clock.advance(1e9);
        stepSwitchBlink(blink, clock);
    }
    EXPECT_EQ(blink.BlinkPhase, 0);
}

class ZeroClock final : public Clock {
public:
    double microseconds() override { return 0; }
    void pumpEvents(int) override {}
};

TEST(SwitchBlink, AClockThatReadsZeroNeverSteps)
{
    ZeroClock clock;
    SwitchBlinkState blink {SwitchBlinkPeriodUs, 0, 0};
    for (int i = 0; i < 10; ++i)
        stepSwitchBlink(blink, clock);
    // A reading of 0 does not count as past a NextBlinkTime of 0, so the phase stays at 0, where a
    // blinking LED is dark.
    EXPECT_EQ(blink.BlinkPhase, 0);
    EXPECT_EQ(switchLedColours(0x0A00, 1, blink.BlinkPhase)[0], K);
}

class SwitchClickTest : public DashboardTest {
protected:
    SwitchClickOutcome click(bool shift) { return switchPanelClick(state, shift, state.link.Connected); }
    QList<ParamPatch>& staged() { return state.requests.Block15Patches; }
};

TEST_F(SwitchClickTest, PlainClickTogglesOnlyWithTheKeyOn)
{
    // With the key off the button still looks pressed, but no request is posted.
    SwitchClickOutcome o = click(false);
    EXPECT_TRUE(o.pressedLook);
    EXPECT_EQ(o.postedRequest, 0);
    EXPECT_EQ(state.link.PendingRequest, 0);

    b(B::LiveData, 37) = 1;
    o = click(false);
    EXPECT_TRUE(o.pressedLook);
    EXPECT_EQ(o.postedRequest, RequestToggleSwitch);
    // The outcome and the pending request must agree, and a plain toggle stages no patch.
    EXPECT_EQ(state.link.PendingRequest, 12);
    EXPECT_EQ(staged(), emptyPatchList());
}

TEST_F(SwitchClickTest, ShiftClickStagesTheBlock15BitWhateverTheKey)
{
    for (qint32 key : {0, 1}) {
        // The first pass leaves a request pending, and a second click would be ignored without
        // this reset.
        state.link.PendingRequest = 0;
        staged() = emptyPatchList();
        b(B::LiveData, 37) = key;
        const SwitchClickOutcome o = click(true);
        EXPECT_FALSE(o.pressedLook);
        EXPECT_EQ(o.postedRequest, RequestWriteBlock15);
        EXPECT_EQ(state.link.PendingRequest, 54);
        EXPECT_EQ(staged(), (QList<ParamPatch> {ParamPatch {16, 5, 16}}));
    }
}

TEST_F(SwitchClickTest, ClickWhileARequestIsPendingChangesNothing)
{
    b(B::LiveData, 37) = 1;
    state.link.PendingRequest = 7;
    // On this page a click could also move the focus, so the test shows that a pending request
    // suppresses that too, along with any staged patch or change of request.
    state.shell.CurrentPage = Pages::SimplifiedMap;
    for (bool shift : {false, true}) {
        const SwitchClickOutcome o = click(shift);
        EXPECT_TRUE(o.ignored);
        EXPECT_FALSE(o.pressedLook);
        EXPECT_FALSE(o.focusSimplifiedMap);
        EXPECT_EQ(state.link.PendingRequest, 7);
    }
    EXPECT_EQ(staged(), emptyPatchList());
}

} // namespace
