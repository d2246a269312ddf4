/*
 * Checks the functions that turn adaptive-map bytes and numbers into what the page shows: cell
 * colours, the fill bar, pointer positions and lamp colours. Grid tests start from a fresh grid
 * made by adaptiveGrid and read back its colours or text; the others pass plain values and compare
 * what is returned. No state passes from one test to the next.
 */
#include "pages/adaptive/adaptive_display.h"

#include <gtest/gtest.h>

namespace {

GridModel adaptiveGrid()
{
    // The extra row and column are for the axes, so byte 0 of a table belongs to grid cell (1, 1)
    // and byte 1 to (1, 2).
    GridModel g(AdaptiveRows + 1, AdaptiveColumns + 1);
    g.setFixed(1, 1);
    return g;
}

TEST(AdaptiveDisplay, HistogramBytesShowSigned) { EXPECT_EQ(signedTableByte(QByteArray(1, char(200)), 0), -56); }

TEST(AdaptiveDisplay, GradientFromWhiteToLightBlue)
{
    GridModel g = adaptiveGrid();
    g.setTextMatrix(1, 1, "-5");
    g.setTextMatrix(2, 2, "10");
    g.setTextMatrix(3, 3, "x");
    g.setCellColors(3, 3, Rgb::Black, Rgb::Red);
    // The colours run between the smallest and the largest number found, here -5 and 10, so these
    // two cells get the end colours.
    ColoraMatriceGradiente(g);
    EXPECT_EQ(g.cellBackColor(1, 1), Rgb::White);
    EXPECT_EQ(g.cellBackColor(2, 2), (RgbColor {180, 180, 255}));
    EXPECT_EQ(g.cellBackColor(3, 3), Rgb::Red); // no number: left alone
    EXPECT_TRUE(g.redraw());
}

TEST(AdaptiveDisplay, SampleColours)
{
    GridModel g = adaptiveGrid();
    QByteArray petrol(AdaptiveCells, '\0');
    QByteArray gas(AdaptiveCells, '\0');
    petrol[0] = gas[0] = 1;
    petrol[1] = 1;
    gas[2] = 1;
    ColoraMatricecCampioni(g, petrol, gas);
    EXPECT_EQ(g.cellBackColor(1, 1), (RgbColor {0, 255, 0}));
    EXPECT_EQ(g.cellBackColor(1, 2), (RgbColor {255, 255, 0}));
    EXPECT_EQ(g.cellBackColor(1, 3), (RgbColor {0, 255, 255}));
    EXPECT_EQ(g.cellBackColor(1, 4), Rgb::White);
}

TEST(AdaptiveDisplay, CopiedMapIsLimitedToBytes)
{
    GridModel g = adaptiveGrid();
    g.setTextMatrix(1, 1, "-1");
    g.setTextMatrix(1, 2, "300");
    g.setTextMatrix(1, 3, "-200");
    g.setTextMatrix(1, 4, "-128");
    // Numbers are held to -128..127 and then stored as two's complement bytes: 300 becomes 127,
    // and -200 becomes -128, which is 128 as a byte.
    const QByteArray t = CopiaMappaInStringa(g);
    ASSERT_EQ(t.size(), AdaptiveCells);
    EXPECT_EQ(quint8(t[0]), 255);
    EXPECT_EQ(quint8(t[1]), 127);
    EXPECT_EQ(quint8(t[2]), 128);
    EXPECT_EQ(quint8(t[3]), 128);
    EXPECT_EQ(g.TextMatrix(1, 2), "300"); // the grid keeps what it shows
}

TEST(AdaptiveDisplay, FillBarByRowsOfFourSamples)
{
    // Seven rows with four samples count as full: 2 / 7 gives 28.6 % and 5 / 7 gives 71.4 %, while
    // 9 rows stay at 100 %.
    const struct {
        int rows;
        const char* caption;
        RgbColor colour;
    } cases[] {{2, "28.6 %", {255, 0, 0}}, {3, "42.9 %", {255, 255, 0}}, {5, "71.4 %", {0, 255, 0}},
               {7, "100 %", {0, 255, 0}}, {9, "100 %", {0, 255, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        QByteArray samples(AdaptiveCells, '\0');
        for (int r = 0; r < c.rows; ++r)
            for (int k = 0; k < 4; ++k)
                samples[r * AdaptiveColumns + k] = 1;
        samples[14 * AdaptiveColumns] = 1; // a row of one sample does not count
        const FillBar bar = RiempiBarra(samples);
        EXPECT_EQ(bar.caption(4386, "."), QString::fromLatin1(c.caption));
        EXPECT_EQ(bar.colour, c.colour);
        // The cell count does include the lone sample: 2 rows give 2 * 4 + 1 = 9.
        EXPECT_EQ(bar.sampledCells, c.rows * 4 + (c.rows >= 15 ? 0 : 1));
    }
    QByteArray five(AdaptiveCells, '\0');
    for (int k = 0; k < 20; ++k)
        five[(k / 4) * AdaptiveColumns + k % 4] = 1;
    EXPECT_EQ(RiempiBarra(five).caption(4420, ","), "71,4 % (20/240)");
}

TEST(AdaptiveDisplay, PointersWithoutDivisionByZero)
{
    const ScaleBox scale {1000, 200, 3000};
    // The scale spans -10..10, from 1000 over a width of 3000. Value 0 falls at 2500, and half the
    // pointer's 150 taken off gives 2425. A tolerance of 2 on either side covers 4 of 20 units, so
    // the band is 600 wide.
    const TargetPlace centre = ImpostaBarretta(150, scale, 0, 2, 10);
    EXPECT_TRUE(centre.moved);
    EXPECT_EQ(centre.pointerLeft, 1000 + 1500 - 75);
    EXPECT_EQ(centre.bandWidth, 600);
    EXPECT_EQ(centre.bandLeft, 1000 + 1500 - 300);
    EXPECT_EQ(ImpostaBarretta(150, scale, 50, 2, 10).pointerLeft, 1000 + 3000 - 75); // held at the end
    // A range of 0 would become the divisor, so the call reports that nothing moved.
    EXPECT_FALSE(ImpostaBarretta(150, scale, 5, 2, 0).moved);
    EXPECT_EQ(ImpostaLepreELumaca(150, scale, 10, 0, 10), 1000 - 75); // the highest at the snail
    EXPECT_EQ(ImpostaLepreELumaca(150, scale, 0, 0, 10), 1000 + 3000 - 75);
    EXPECT_FALSE(ImpostaLepreELumaca(150, scale, 5, 7, 7).has_value());
}

TEST(AdaptiveDisplay, LampsFromParameter52)
{
    const struct {
        qint32 p;
        RgbColor stability;
    } cases[] {{0x07, {0, 255, 0}}, {0x05, {255, 255, 0}}, {0x06, {255, 0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(AggiornaFlag(c.p).stability, c.stability) << c.p;
    // 0x09 sets bits 0 and 3, so conditions 0 and 3 turn white and condition 1 stays black.
    const LearningLamps l = AggiornaFlag(0x09);
    EXPECT_EQ(l.conditions[0], Rgb::White);
    EXPECT_EQ(l.conditions[1], Rgb::Black);
    EXPECT_EQ(l.conditions[3], Rgb::White);
}

} // namespace
