/*
 * Exercises the model of a fifteen-LED slide bar with a cursor, without any drawing. A range is
 * set first, and setValOre then works out the lit LEDs, the cursor's LED, its colours and its
 * place in one go. Until that call, changes to the range or the colour mode have no visible
 * effect, so tests that alter them set the value again. Lit LEDs always include the centre LED, 7,
 * and reach from there towards the value.
 */
#include "pages/dashboard/slide_indicatore_model.h"

#include <gtest/gtest.h>

namespace {

constexpr LedLook LitGreen {{0, 192, 0}, {0, 255, 0}};
constexpr LedLook UnlitGreen {{0, 64, 0}, {0, 128, 0}};
constexpr LedLook LitRed {{192, 0, 0}, {255, 0, 0}};
constexpr LedLook LitYellow {{192, 192, 0}, {255, 255, 0}};

SlideIndicatoreModel bar(qint32 valMin, qint32 valMax)
{
    SlideIndicatoreModel m;
    m.setValMin(valMin);
    m.setValMax(valMax);
    return m;
}

std::vector<int> litLeds(const SlideIndicatoreModel& m)
{
    std::vector<int> lit;
    for (int k = 0; k < SlideIndicatoreModel::LedCount; ++k)
        if (m.isLedLit(k))
            lit.push_back(k);
    return lit;
}

// Both ends are included.
std::vector<int> span(int from, int to)
{
    std::vector<int> v;
    for (int k = from; k <= to; ++k)
        v.push_back(k);
    return v;
}

struct LedCase {
    qint32 valMin, valMax;
    float value;
    int litFrom, litTo;
    int cursorLed;
    LedLook cursorLook;
};

class LedBarCases : public ::testing::TestWithParam<LedCase> {};

TEST_P(LedBarCases, LightsAndCursor)
{
    const LedCase& c = GetParam();
    SlideIndicatoreModel m = bar(c.valMin, c.valMax);
    m.setValOre(c.value);
    EXPECT_EQ(litLeds(m), span(c.litFrom, c.litTo));
    EXPECT_EQ(m.cursorLed(), c.cursorLed);
    EXPECT_EQ(m.cursorLook(), c.cursorLook);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LedBarCases,
    ::testing::Values(LedCase {0, 15, 3.5f, 3, 7, 3, LitGreen}, LedCase {0, 15, 3.0f, 3, 7, 2, UnlitGreen},
                      LedCase {0, 15, 12.0f, 7, 12, 11, LitRed}, LedCase {0, 5, 2.5f, 7, 7, 7, LitYellow},
                      LedCase {0, 5, 0.0f, 0, 7, 0, LitGreen}, LedCase {0, 5, 5.0f, 7, 14, 14, LitRed},
                      LedCase {0, 5, -1.0f, 0, 7, 0, LitGreen}, LedCase {0, 5, 9.0f, 7, 14, 14, LitRed}));

TEST(SlideIndicatoreModel, CursorIsCentredOnItsLed)
{
    SlideIndicatoreModel m = bar(0, 15);
    m.setValOre(3.5f);
    // LED 3 at 1560, 480, 375 x 375; the cursor 150 x 495 keeps its size.
    EXPECT_EQ(m.cursorRect(), (TwipRect {1560 + 112, 420, 150, 495}));
}

TEST(SlideIndicatoreModel, ColourBarModeUsesTheWhiteCursorOverTheHiddenLedPlace)
{
    SlideIndicatoreModel m = bar(-2500, 2500);
    m.SL_LambTy = false;
    m.setValOre(0);
    EXPECT_EQ(m.cursorLed(), 7);
    EXPECT_EQ(m.cursorLook(), (LedLook {{192, 192, 192}, {255, 255, 255}}));
    m.setValOre(-2500);
    EXPECT_EQ(m.cursorLed(), 0);
}

TEST(SlideIndicatoreModel, ModeSwitchRecoloursTheCursorOnlyAtTheNextValue)
{
    SlideIndicatoreModel m = bar(0, 15);
    m.setValOre(3.5f);
    m.SL_LambTy = false;
    EXPECT_EQ(m.cursorLook(), LitGreen);
    m.setValOre(3.5f);
    EXPECT_EQ(m.cursorLook(), (LedLook {{192, 192, 192}, {255, 255, 255}}));
}

TEST(SlideIndicatoreModel, RangeChangesShowNothingUntilTheNextValue)
{
    SlideIndicatoreModel m = bar(0, 15);
    m.setValOre(3.5f);
    m.setValMax(5);
    EXPECT_EQ(litLeds(m), span(3, 7));
    m.setValOre(3.5f);
    // The same 3.5 is now 3.5 / (5 / 15) = 10.5 steps from the low end, so the run goes up to LED
    // 10.
    EXPECT_EQ(litLeds(m), span(7, 10));
}

TEST(SlideIndicatoreModel, TopOfARangeWhoseThresholdsRoundBelowTheValueKeepsTheCursor)
{
    // A step here is 35 / 15, which has no exact binary form, so the last computed threshold can
    // end just below -15. No LED then claims the cursor, and it keeps its earlier place, while the
    // lit run still reaches LED 14.
    SlideIndicatoreModel m = bar(-50, -15);
    m.setValOre(-40);
    const int before = m.cursorLed();
    const TwipRect place = m.cursorRect();
    m.setValOre(-15);
    EXPECT_EQ(m.cursorLed(), before);
    EXPECT_EQ(m.cursorRect(), place);
    EXPECT_EQ(litLeds(m), span(7, 14));
}

TEST(SlideIndicatoreModel, BeforeTheFirstValue)
{
    SlideIndicatoreModel m;
    EXPECT_TRUE(litLeds(m).empty());
    EXPECT_EQ(m.cursorLook(), (LedLook {Rgb::Black, Rgb::Blue}));
    EXPECT_EQ(m.cursorRect(), (TwipRect {3600, 360, 150, 495}));
    EXPECT_EQ(m.titleShown(), QStringLiteral("TITOLO"));
}

TEST(SlideIndicatoreModel, EndsAreHeldAsWholeNumbers)
{
    SlideIndicatoreModel m = bar(0, 1);
    EXPECT_EQ(m.valMax(), 1);
    // Only the ends are whole numbers; the value keeps its fraction, otherwise 0.3 would become 0.
    m.setValOre(0.3f);
    EXPECT_FLOAT_EQ(m.valOre(), 0.3f);
}

TEST(SlideIndicatoreModel, TextSettersAndFonts)
{
    SlideIndicatoreModel m;
    EXPECT_TRUE(m.setValueText(QStringLiteral("0.455 V")));
    EXPECT_FALSE(m.setValueText(QStringLiteral("0.455 V")));
    m.resize(3690, 690);
    // Half the width halves the 13.5 point title to 6.75, shown as 7.
    EXPECT_EQ(m.titleFontPoints(), 7);
    EXPECT_EQ(m.otherFontPoints(), 7);
    m.resize(7380, 1380);
    EXPECT_EQ(m.titleFontPoints(), 14); // 13.5 restored, shown rounded to even
    EXPECT_EQ(m.ledRect(14), (TwipRect {120 + 480 * 14, 480, 375, 375}));
}

} // namespace
