/*
 * Checks the calibration page's display rules as plain function calls with fixed numbers, and its
 * start button on a connected fixture. The start tests change values in the program's state, call
 * CmdCalStartClick and compare its result with what it left behind: the start flag, the pending
 * request with its patches, and the prompts.
 */
#include "calibration_test_support.h"

#include "pages/calibration/calibration_page.h"
#include "pages/calibration/calibration_steps.h"
#include "session/request_codes.h"

namespace {

using namespace EcuBlockIndex;

TEST(CalibrationPageRules, SamplingBarsAndLabels)
{
    struct Case {
        qint32 us;
        int petrol;
        std::optional<int> gas;
        const char* label;
    };
    // Bars count in steps of 100 µs and halves go to the even number: 4250 is 42.5 and gives 42,
    // 4350 is 43.5 and gives 44. Out of range the bars differ: 12500 would be 125, which petrol
    // holds at 100 while gas has no value; -300 does the same at the lower end.
    const Case cases[] = {{12500, 100, std::nullopt, "T 12.5"},
                          {-300, 0, std::nullopt, "T -0.3"},
                          {4250, 42, 42, "T 4.25"},
                          {4350, 44, 44, "T 4.35"},
                          {0, 0, 0, "T 0"},
                          {1234, 12, 12, "T 1.234"}};
    for (const Case& c : cases) {
        EXPECT_EQ(petrolBarValue(c.us), c.petrol) << c.us;
        EXPECT_EQ(gasBarValue(c.us), c.gas) << c.us;
        EXPECT_EQ(samplingLabelText(QStringLiteral("T"), c.us, QLatin1Char('.')), QString::fromLatin1(c.label));
    }
    EXPECT_EQ(samplingLabelText(QStringLiteral("T"), 12500, QLatin1Char(',')), QStringLiteral("T 12,5"));
    EXPECT_EQ(petrolBarColor(true), (RgbColor {255, 0, 0}));
    EXPECT_EQ(petrolBarColor(false), (RgbColor {192, 0, 0}));
    EXPECT_EQ(gasBarColor(true), (RgbColor {0, 255, 255}));
    EXPECT_EQ(gasBarColor(false), (RgbColor {0, 192, 192}));
}

TEST(CalibrationPageRules, TheLampChangesEvery250To300Milliseconds)
{
    LampState lamp;
    double next = 0;
    QList<double> changes;
    // Time is in microseconds and moves 50 ms a step. A change can show up one step late, which is
    // why gaps of both 250 and 300 ms pass.
    for (double now = 1'000'000; now < 3'000'000; now += 50'000) {
        const bool before = lamp.filled;
        lampStep(lamp, false, now, next);
        EXPECT_TRUE(lamp.visible);
        if (lamp.filled != before)
            changes.append(now);
    }
    ASSERT_GE(changes.size(), 6);
    for (int i = 1; i < changes.size(); ++i) {
        EXPECT_GE(changes[i] - changes[i - 1], 250'000);
        EXPECT_LE(changes[i] - changes[i - 1], 300'000);
    }
    const bool filled = lamp.filled;
    // By 9 s a change would be long due, yet hiding the lamp must leave its fill alone.
    lampStep(lamp, true, 9'000'000, next);
    EXPECT_FALSE(lamp.visible);
    EXPECT_EQ(lamp.filled, filled);
}

TEST(CalibrationPageRules, GaugesAndPreselection)
{
    // The pressure is rounded in two ways: 1155 is 11.55 and gives 12 for the needle, but 1.155
    // and so 1.16 for the digits.
    const TuneGaugeValues v = tuneGaugeValues(3550, 85, 1155);
    EXPECT_DOUBLE_EQ(v.rpmNeedle, 35.5);
    EXPECT_EQ(v.rpmDigital, 3550);
    EXPECT_DOUBLE_EQ(v.temperatureNeedle, 85);
    EXPECT_DOUBLE_EQ(v.pressureNeedle, 12);
    EXPECT_DOUBLE_EQ(v.pressureDigital, 1.16);
    // With duplicates the first match wins; without a match the third argument comes back, also
    // for an empty list.
    EXPECT_EQ(preselectedInjectorEntry({3, 7, 7}, 7, 0), 1);
    EXPECT_EQ(preselectedInjectorEntry({3, 7}, 9, 0), 0);
    EXPECT_EQ(preselectedInjectorEntry({}, 9, -1), -1);
}

class StartButton : public CalibrationFixture {
protected:
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        connectOnline();
    }
};

TEST_F(StartButton, OfflineNothingHappens)
{
    state->session.SessionState = SessionStates::Offline;
    EXPECT_EQ(CmdCalStartClick(*state, state->link.Connected), CalibrationStart::Ignored);
    EXPECT_EQ(state->session.AutoCalStartRequested, 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(StartButton, AnAdvancedSequenceIsRefusedThenACorrectedOneStarts)
{
    setBlockValue(*state, GasParameters, 1, 4);
    setBlockValue(*state, ExtendedSettings, 77, 0);
    // Values 6 to 9 become 0, 1, 3, 2. This order stays for the whole test; the second click
    // succeeds because value 77 changes.
    for (int i = 0; i < 4; ++i)
        setBlockValue(*state, ExtendedSettings, 6 + i, i == 2 ? 3 : i == 3 ? 2 : i);
    EXPECT_EQ(CmdCalStartClick(*state, state->link.Connected), CalibrationStart::AdvancedSequence);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("E147"));
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
    EXPECT_EQ(state->session.AutoCalStartRequested, 0);

    setBlockValue(*state, ExtendedSettings, 77, 2); // mode 2 counts as in order
    EXPECT_EQ(CmdCalStartClick(*state, state->link.Connected), CalibrationStart::Started);
    EXPECT_EQ(state->session.AutoCalStartRequested, 1);
}

TEST_F(StartButton, TheRunsDefaultsAndTheBlock15RequestOnlyOnPetrolWithTheSwitchAtGas)
{
    struct Case {
        qint32 fuel, switchPosition;
        bool request;
    };
    for (const Case c : {Case {0, 3, true}, Case {3, 3, false}, Case {0, 0, false}}) {
        // Each case must start with no request pending, since a pending one keeps the click from
        // adding its own.
        state->link.PendingRequest = 0;
        state->session.AutoCalStartRequested = 0;
        CalibrationData& cal = state->calibration;
        cal.AutoCalCancel = true;
        cal.AutoCalPhase = 4;
        cal.IdlePetrolTime = 3000;
        cal.FirstCalibrationFactor = 90;
        setBlockValue(*state, Settings, 1, c.fuel);
        setBlockValue(*state, Settings, 0, c.switchPosition);
        const double start = clock.microseconds();
        EXPECT_EQ(CmdCalStartClick(*state, state->link.Connected), CalibrationStart::Started);
        EXPECT_EQ(state->link.PendingRequest == REQ_WRITE_BLK15, c.request);
        // Making the request holds the click up for at least 500 ms of the fixture's clock;
        // otherwise it returns sooner.
        EXPECT_EQ(clock.microseconds() - start >= 500'000, c.request);
        // The patches are compared just for the case that asks for them: the list is not emptied
        // between cases, so later ones may still hold the first one's entry.
        if (c.request) {
            EXPECT_EQ(state->requests.Block15Patches, (QList<ParamPatch> {ParamPatch {16, 5, 16}}));
        }
        EXPECT_EQ(state->session.AutoCalStartRequested, 1);
        EXPECT_FALSE(cal.AutoCalCancel);
        EXPECT_EQ(cal.AutoCalPhase, 0);
        EXPECT_EQ(cal.IdlePetrolTime, 0);
        EXPECT_EQ(cal.FirstCalibrationFactor, 110);
        EXPECT_EQ(cal.Settings.RpmMinimi, 200);
        EXPECT_EQ(cal.Settings.TempTaratura, 50);
        EXPECT_EQ(page.ugelliText, QStringLiteral("---"));
    }
}

TEST_F(StartButton, ARequestAlreadyPendingLeavesItsPatchesAndTheStartGoesOn)
{
    // Fuel 0 with the switch at 3 would normally bring a block 15 request; here the number and
    // patches already waiting must survive.
    state->link.PendingRequest = 12;
    state->requests.Block15Patches = {ParamPatch {1, 2, 3}};
    setBlockValue(*state, Settings, 1, 0);
    setBlockValue(*state, Settings, 0, 3);
    EXPECT_EQ(CmdCalStartClick(*state, state->link.Connected), CalibrationStart::Started);
    EXPECT_EQ(state->link.PendingRequest, 12);
    EXPECT_EQ(state->requests.Block15Patches, (QList<ParamPatch> {ParamPatch {1, 2, 3}}));
    EXPECT_EQ(state->session.AutoCalStartRequested, 1);
}

} // namespace
