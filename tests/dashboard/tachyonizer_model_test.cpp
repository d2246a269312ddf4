/*
 * Verifies the geometry, colours, labels and fonts of a round gauge model whose dial spans -36 to
 * 216 degrees. Public properties hold the wanted settings, and Aggiorna_Parametri_Visuali copies
 * them into the look and the scale. The needle is separate: it moves only when setValOre is
 * called, using the limits in force then. Tests therefore set properties, update, resize and
 * finally set a value.
 */
#include "pages/dashboard/tachyonizer_model.h"

#include <gtest/gtest.h>

namespace {

TachyonizerModel sizedGauge(qint32 valMin, qint32 valMax, qint32 size = 6000)
{
    TachyonizerModel g;
    g.props.TK_ValMin = valMin;
    g.props.TK_ValMax = valMax;
    // Without this call the scale labels would still show the default limits.
    g.Aggiorna_Parametri_Visuali();
    g.resize(size, size);
    return g;
}

TEST(TachyonizerModel, DesignGaugeTicksAndNeedle)
{
    TachyonizerModel g = sizedGauge(0, 3000);
    EXPECT_EQ(g.centre(), (TwipPoint {3000, 3000}));
    // Ticks are 42 degrees apart, measured from the left and rising clockwise, between radius 2000
    // and 2200. The first, at -36, gives x = 3000 - 2000 * cos 36 = 1382 and y = 3000 + 2000 * sin
    // 36 = 4176; the fourth, at 90, points straight up.
    EXPECT_EQ(g.ticks()[0].inner, (TwipPoint {1382, 4176}));
    EXPECT_EQ(g.ticks()[0].outer, (TwipPoint {1220, 4293}));
    EXPECT_EQ(g.ticks()[3].inner, (TwipPoint {3000, 1000}));
    EXPECT_EQ(g.ticks()[3].outer, (TwipPoint {3000, 800}));
    EXPECT_EQ(g.needleLength(), 1800);

    struct Case {
        float value;
        TwipPoint tip;
    };
    for (const Case& c : {Case {1500, {3000, 1200}}, Case {0, {1544, 4058}}, Case {3000, {4456, 4058}}}) {
        g.setValOre(c.value);
        EXPECT_EQ(g.needleEnd(), c.tip) << c.value;
    }
}

TEST(TachyonizerModel, ZonesCompareWholeDegreeAnglesStrictly)
{
    TachyonizerModel g = sizedGauge(0, 60);
    g.props.TK_Val2ND = 40;
    g.props.TK_Val3RD = 50;
    struct Case {
        float value;
        qint32 angle;
        int zone;
    };
    // The value is turned into a whole angle before it is compared: 40 gives 40 / 60 * 252 - 36 =
    // 132, equal to the threshold's own angle and so still in the first zone. A value of 40.1 also
    // rounds to 132; 40.3 gives 133 and changes the zone.
    for (const Case& c : {Case {35, 111, 0}, Case {40, 132, 0}, Case {40.3f, 133, 1}, Case {50, 174, 1},
                          Case {50.3f, 175, 2}}) {
        g.setValOre(c.value);
        EXPECT_EQ(gaugeAngle(g.props.TK_ValOre, 0, 60), c.angle) << c.value;
        EXPECT_EQ(g.needleZone(), c.zone) << c.value;
    }
}

TEST(TachyonizerModel, ZoneThresholdsOutsideTheRange)
{
    TachyonizerModel g = sizedGauge(0, 60);
    g.props.TK_Colore1 = {1, 1, 1};
    g.props.TK_Colore2 = {2, 2, 2};
    g.props.TK_Colore3 = {3, 3, 3};
    // Thresholds are not held to the range: -10 maps to -78 degrees, below even the low end at
    // -36, and 70 maps to 258, beyond the high end at 216.
    g.props.TK_Val2ND = -10; // second colour from the low end
    g.props.TK_Val3RD = 70;  // never reached
    for (float v : {0.0f, 30.0f, 60.0f}) {
        g.setValOre(v);
        EXPECT_EQ(g.needleZone(), 1) << v;
        EXPECT_EQ(g.needleColour(), (RgbColor {2, 2, 2}));
    }
}

TEST(TachyonizerModel, ScaleLabels)
{
    struct Case {
        qint32 valMin, valMax;
        std::array<const char*, 7> labels;
    };
    for (const Case& c : {Case {0, 42, {"0", "7", "14", "21", "28", "35", "42"}},
                          Case {0, 120, {"0", "20", "40", "60", "80", "100", "120"}},
                          Case {0, 45, {"0", "8", "16", "24", "32", "40", "48"}},
                          Case {100, 400, {"100", "150", "200", "250", "300", "350", "400"}},
                          Case {-30, 30, {"-30", "-20", "-10", "0", "10", "20", "30"}}}) {
        const auto labels = gaugeScaleLabels(c.valMin, c.valMax);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(labels[k], QString::fromLatin1(c.labels[k])) << c.valMin << ".." << c.valMax << " k " << k;
    }
}

TEST(TachyonizerModel, ValuesOutsideTheRangeAreClampedOntoTheEndTicks)
{
    TachyonizerModel g = sizedGauge(100, 400);
    g.setValOre(100);
    EXPECT_EQ(g.needleEnd(), gaugeDialPoint(3000, 3000, -36, 1800));
    g.setValOre(50);
    // The stored value itself is clamped, not only the needle's angle.
    EXPECT_EQ(g.props.TK_ValOre, 100);
    EXPECT_EQ(g.needleEnd(), gaugeDialPoint(3000, 3000, -36, 1800));
    g.setValOre(4000);
    EXPECT_EQ(g.props.TK_ValOre, 400);
    EXPECT_EQ(g.needleEnd(), gaugeDialPoint(3000, 3000, 216, 1800));
}

TEST(TachyonizerModel, EmptyRangePutsTheNeedleOnTheLowEnd)
{
    TachyonizerModel g = sizedGauge(50, 50);
    g.setValOre(50);
    // A range of zero width would divide by zero, so the angle falls back to the low end. The
    // ticks do not depend on the limits and still span the dial.
    EXPECT_EQ(gaugeAngle(50, 50, 50), -36);
    EXPECT_EQ(g.needleEnd(), gaugeDialPoint(3000, 3000, -36, 1800));
    EXPECT_EQ(g.ticks()[6].outer, gaugeDialPoint(3000, 3000, 216, 2200));
    for (const QString& label : g.scaleLabels())
        EXPECT_EQ(label, QStringLiteral("50"));
}

TEST(TachyonizerModel, LimitsTakeEffectOnlyAtTheNextDraw)
{
    TachyonizerModel g = sizedGauge(0, 3000);
    g.setValOre(1500);
    const TwipPoint before = g.needleEnd();
    g.props.TK_ValMax = 6000;
    // Writing the property alone changes neither the needle nor the labels.
    EXPECT_EQ(g.needleEnd(), before);
    EXPECT_EQ(g.scaleLabels()[6], QStringLiteral("3000"));
    g.Aggiorna_Parametri_Visuali();
    EXPECT_EQ(g.scaleLabels()[6], QStringLiteral("6000"));
    EXPECT_EQ(g.needleEnd(), before); // the appearance update does not redraw the needle
    // The same value now stands at a quarter of the range, 0.25 * 252 - 36 = 27 degrees instead of
    // 90.
    g.setValOre(1500);
    EXPECT_NE(g.needleEnd(), before);
}

TEST(TachyonizerModel, AppearanceAppliesOnlyOnUpdate)
{
    TachyonizerModel g = sizedGauge(0, 3000);
    g.props.TK_Cerchio_ColoreInterno = {51, 51, 51};
    g.props.TK_Indicatore_Spessore = 4;
    // look() returns the settings as last applied, so the new property values are not visible yet.
    EXPECT_EQ(g.look().circleFill, Rgb::White);
    EXPECT_EQ(g.look().needleWidth, 3);
    g.Aggiorna_Parametri_Visuali();
    EXPECT_EQ(g.look().circleFill, (RgbColor {51, 51, 51}));
    EXPECT_EQ(g.look().needleWidth, 4);
}

TEST(TachyonizerModel, TextSettersWriteOnlyChangedTexts)
{
    TachyonizerModel g;
    EXPECT_EQ(g.caption1Text(), QStringLiteral("RPM (x100)"));
    EXPECT_EQ(g.valueText(), QStringLiteral("1500"));
    // A setter returns true when the text really changed, which lets a caller skip needless
    // repaints.
    EXPECT_TRUE(g.setDida2(QStringLiteral("Gas Press.")));
    EXPECT_EQ(g.caption2Text(), QStringLiteral("Gas Press."));
    EXPECT_FALSE(g.setDida2(QStringLiteral("Gas Press.")));
    EXPECT_FALSE(g.setValCha(QStringLiteral("1500")));
}

TEST(TachyonizerModel, FontsFollowTheWidthWithoutDrift)
{
    TachyonizerModel g;
    EXPECT_DOUBLE_EQ(g.scaleFontPoints(), 15.75);
    g.resize(3000, 3000);
    // 15.75 / 2 = 7.875, shown as 8. Sizes are scaled from the unrounded font: going back up from
    // the shown 8 would give 16 instead of 15.75.
    EXPECT_EQ(g.scaleFontPoints(), 8);
    EXPECT_EQ(g.captionFontPoints(), 7);
    EXPECT_EQ(g.valueFontPoints(), 16);
    for (int i = 0; i < 10; ++i) {
        g.resize(6000, 6000);
        g.resize(3000, 3000);
    }
    g.resize(6000, 6000);
    EXPECT_DOUBLE_EQ(g.unroundedScaleFont(), 15.75);
    EXPECT_EQ(g.valueFontPoints(), 32);
    EXPECT_EQ(g.valueRect(), (TwipRect {2130, 3660, 1635, 780}));
}

TEST(TachyonizerModel, CircleFillsTheControlInsideItsOutline)
{
    TachyonizerModel g = sizedGauge(0, 3000, 4095);
    // The circle starts 15 in from the top left and is 45 smaller than the control, which leaves
    // 30 free at the right and bottom.
    EXPECT_EQ(g.circleRect(), (TwipRect {15, 15, 4095 - 45, 4095 - 45}));
}

TEST(TachyonizerModel, LabelPlacesBesideTheTickEnds)
{
    const TwipPoint end {1000, 2000};
    // Labels keep a gap of 15 from the tick end and lie on its outer side. On the left, x = 1000 -
    // 300 - 15 = 685; the top label is centred, 1000 - 150 = 850, and sits above; the one on the
    // right starts at 1015 and is centred vertically, 2000 - 100 = 1900.
    EXPECT_EQ(gaugeLabelTopLeft(0, end, 300, 200), QPointF(685, 2015));
    EXPECT_EQ(gaugeLabelTopLeft(3, end, 300, 200), QPointF(850, 1785));
    EXPECT_EQ(gaugeLabelTopLeft(5, end, 300, 200), QPointF(1015, 1900));
}

} // namespace
