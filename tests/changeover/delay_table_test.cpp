/*
 * Checks the path of the changeover delay table from the ECU block to grid texts and back, and on
 * to the frame that writes it. The block interleaves eight points, with a temperature at each even
 * index and its delay in milliseconds after it, while the grid shows seconds. Shifts, steps and
 * typed entries are checked against the limits of their rows, and a grid that cannot be converted
 * produces no block at all.
 */
#include "changeover_fixture.h"

#include "pages/changeover/delay_table.h"

#include <gtest/gtest.h>

namespace {

// Each delay is different, so a point that was swapped or moved shows up in the comparison.
EcuBlock sampleBlock6()
{
    EcuBlock b = sampleBlocks()[6];
    const qint32 temps[] {-10, 0, 10, 20, 40, 60, 80, 100};
    for (int k = 0; k < 8; ++k) {
        b.Values[2 * k] = temps[k];
        b.Values[2 * k + 1] = 1000 * k;
    }
    return b;
}

TEST(DelayTable, GridTextsRoundDelaysHalfToEven)
{
    EcuBlock b = sampleBlock6();
    b.Values[1] = 2500;
    b.Values[3] = 3500;
    const std::optional<DelayGridTexts> g = delayGridTexts(b);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->temperatures[0], "-10");
    EXPECT_EQ(g->delays[0], "2");
    EXPECT_EQ(g->delays[1], "4");
    // The trip through the grid is lossy: 2500 ms is shown as "2" and comes back as 2000, and 3500
    // comes back as 4000.
    const std::optional<EcuBlock> back = delayBlockFromGrid(b, *g, ".");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Values[1], 2000);
    EXPECT_EQ(back->Values[3], 4000);
    EXPECT_EQ(back->Values[0], -10);
    EXPECT_FALSE(delayGridTexts(EcuBlock {}));
}

TEST(DelayTable, TheWriteFrameCarriesThirtyTwoDataBytes)
{
    const EcuBlock b = sampleBlock6();
    const QByteArray f = changeoverDelayFrame(b);
    // Four header bytes, 16 words of two bytes and one check byte make 37.
    ASSERT_EQ(f.size(), 37);
    EXPECT_EQ(quint8(f[0]), 0x41);
    EXPECT_EQ(quint8(f[1]), 0x02);
    EXPECT_EQ(quint8(f[2]), 35);
    EXPECT_EQ(quint8(f[3]), 0x3D);
    quint8 x = 0;
    // The check byte is the XOR of the 36 bytes before it, header included.
    for (int i = 0; i < 36; ++i)
        x ^= quint8(f[i]);
    EXPECT_EQ(quint8(f[36]), x);
    // Point 1: -10 as a signed word, low byte first.
    EXPECT_EQ(quint8(f[4]), 0xF6);
    EXPECT_EQ(quint8(f[5]), 0xFF);
}

TEST(DelayTable, TheShiftMovesEveryTemperatureToTheAnchor)
{
    EcuBlock b = sampleBlock6();
    // Point 2 holds 10 and has to become 40, so 30 is added to all eight temperatures. Their
    // spacing and the delays stay as they were.
    ASSERT_TRUE(ShiftDelayTableTemperatures(40, 2, b));
    const qint32 expected[] {20, 30, 40, 50, 70, 90, 110, 130};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(b.Values[2 * k], expected[k]) << k;
        EXPECT_EQ(b.Values[2 * k + 1], 1000 * k) << k;
    }
    EcuBlock shortBlock;
    EXPECT_FALSE(ShiftDelayTableTemperatures(40, 2, shortBlock));
}

TEST(DelayTable, AGridThatDoesNotFitItsFieldsIsNotWritten)
{
    const EcuBlock b = sampleBlock6();
    DelayGridTexts g = *delayGridTexts(b);
    g.delays[3] = "7000"; // 7000 s beyond a word of tens of ms
    EXPECT_FALSE(delayBlockFromGrid(b, g, "."));
    g = *delayGridTexts(b);
    g.temperatures[0] = "cold";
    EXPECT_FALSE(delayBlockFromGrid(b, g, "."));
}

TEST(DelayTable, StepsAndEntriesStayWithinTheirRows)
{
    using R = DelayRow;
    // A plain step is 1, and shift takes 175 to 180 and -15 to -20. The delay row stops at 0 and
    // 180, the temperature row at 120.
    const struct {
        qint32 value;
        bool plus, shift;
        R row;
        qint32 result;
    } steps[] {{175, true, true, R::Delay, 180}, {-15, false, true, R::Temperature, -20},
               {180, true, false, R::Delay, 180},  {0, false, false, R::Delay, 0},
               {10, true, false, R::Temperature, 11}, {119, true, true, R::Temperature, 120}};
    for (const auto& s : steps)
        EXPECT_EQ(stepDelayCell(s.value, s.plus, s.shift, s.row), s.result) << s.value;

    // Mode 1 adds the amount and mode 2 adds it as a percentage: 20 plus 10 % is 22, and 5 plus 50
    // % is 7.5, rounded to 8. Mode 0 changes nothing and returns no value. The result is then
    // limited to the row: -30 becomes -20, 127 becomes 120 and 220 becomes 180.
    const struct {
        double cell;
        qint32 mode;
        double amount;
        R row;
        std::optional<qint32> result;
    } entries[] {{20, 2, 10, R::Delay, 22},      {0, 1, -30, R::Temperature, -20},
                 {100, 3, 127, R::Temperature, 120}, {5, 0, 3, R::Delay, std::nullopt},
                 {170, 1, 50, R::Delay, 180},     {5, 2, 50, R::Delay, 8}};
    for (const auto& e : entries)
        EXPECT_EQ(enteredDelayCell(e.cell, e.mode, e.amount, e.row), e.result) << e.cell;
}

} // namespace
