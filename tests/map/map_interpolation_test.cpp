/*
 * Checks how the small grid of texts is turned into the full map and how a map is turned into such
 * texts. A small grid cell (r, c) stands for map cell (2r, 2c), the cells between are midpoints,
 * and the last map column is a copy of the one before it. The tests build a grid, pass it through
 * the fixture's rebuild and compare single map bytes. A text that can't be converted must leave
 * the map alone and show one message box.
 */
#include "pages/map/map_interpolation.h"

#include "link/map_data.h"
#include "support/recording_prompts.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

SmallGridTexts flatGrid(const QString& text)
{
    SmallGridTexts grid;
    for (auto& row : grid)
        row.fill(text);
    return grid;
}

// The bytes are stored as char, so without the cast a value above 127 could read as negative.
quint8 cell(const QByteArray& map, int row, int column) { return static_cast<quint8>(map[fuelMapIndex(row, column)]); }

class SmallGridRebuild : public ::testing::Test {
protected:
    // Returns the map and leaves the success flag in ok, so a test has to check ok after the call
    // it belongs to.
    QByteArray rebuild(const SmallGridTexts& grid)
    {
        // The filler 7 shows whether the map was written: a refused grid must hand it back
        // unchanged.
        QByteArray map(FuelMapLength, '\x07');
        ok = CaricaGrigliaInMatrice(grid, map, 1, prompts, QStringLiteral("Torvin"));
        return map;
    }
    RecordingPrompts prompts;
    bool ok = false;
};

} // namespace

TEST_F(SmallGridRebuild, AFlatGridGivesAFlatMap)
{
    const QByteArray map = rebuild(flatGrid(QStringLiteral("145")));
    ASSERT_TRUE(ok);
    EXPECT_EQ(map, QByteArray(FuelMapLength, char(145)));
    EXPECT_EQ(rebuild(flatGrid(QString())), QByteArray(FuelMapLength, char(128))); // empty cells
}

// The two midpoint forms differ when the difference is odd. For 103 and 100, the first gives 103 +
// R(-1.5) = 101, the second R(101.5) = 102.
struct MidpointCase {
    int a;
    int b;
    int injMid;  // steps 3 and 4: a + R((b - a) / 2)
    int row21;   // step 5: R((a + b) / 2)
};

TEST_F(SmallGridRebuild, MidpointsRoundHalvesToEvenByTheirOwnForm)
{
    const MidpointCase cases[] {{100, 103, 102, 102}, {100, 105, 102, 102}, {103, 100, 101, 102}, {100, 101, 100, 100},
                                {101, 102, 101, 102}};
    for (const MidpointCase& c : cases) {
        SmallGridTexts grid = flatGrid(QString::number(c.a));
        for (int col = 0; col < SmallGridSize; ++col) {
            // Small rows 1 and 11 set map rows 2 and 22. Their neighbours keep a, so map rows 1
            // and 21 lie between an a and a b.
            grid[1][col] = QString::number(c.b);  // map row 2 against row 0
            grid[11][col] = QString::number(c.b); // map row 22 against row 20
        }
        grid[0][1] = QString::number(c.b); // map column 2 against column 0, row 0
        const QByteArray map = rebuild(grid);
        ASSERT_TRUE(ok);
        EXPECT_EQ(cell(map, 1, 0), c.injMid) << c.a << "/" << c.b;
        EXPECT_EQ(cell(map, 0, 1), c.injMid) << c.a << "/" << c.b;
        EXPECT_EQ(cell(map, 21, 4), c.row21) << c.a << "/" << c.b;
    }
}

// The source pattern varies from cell to cell, so a wrong row or column shows up. Odd cells of the
// source are lost on the way, which is why just the even ones are compared with it.
TEST_F(SmallGridRebuild, LoadedGridRebuildsEvenCellsAndMidpointsWithTheLastColumnCopied)
{
    QByteArray source(FuelMapLength, '\0');
    for (int n = 0; n < FuelMapLength; ++n)
        source[n] = static_cast<char>((n * 37) % 251);
    SmallGridTexts grid;
    CaricaMatriceInGriglia(grid, source, 1);
    EXPECT_EQ(grid[3][5], QString::number(cell(source, 6, 10)));
    const QByteArray map = rebuild(grid);
    ASSERT_TRUE(ok);
    for (int t = 0; t < FuelMapRows; t += 2) {
        for (int p = 0; p < 23; p += 2)
            ASSERT_EQ(cell(map, t, p), cell(source, t, p));
    }
    for (int t = 0; t < FuelMapRows; ++t)
        ASSERT_EQ(cell(map, t, 23), cell(map, t, 22));
}

// Midpoints use the unlimited values. Between -20 and 40 lies 10, where limiting first would give
// 20; between 300 and 200 lies 250, where limiting first would give 227.
TEST_F(SmallGridRebuild, OutOfRangeValuesAreClampedOnlyAtTheEnd)
{
    SmallGridTexts grid = flatGrid(QStringLiteral("40"));
    grid[0][0] = QStringLiteral("-20");
    grid[5][5] = QStringLiteral("300");
    grid[5][6] = QStringLiteral("200");
    const QByteArray map = rebuild(grid);
    ASSERT_TRUE(ok);
    EXPECT_EQ(cell(map, 0, 0), 0);
    EXPECT_EQ(cell(map, 1, 0), 10);
    EXPECT_EQ(cell(map, 10, 10), 255);
    EXPECT_EQ(cell(map, 10, 11), 250);
}

// Numbers far too large, such as 40000, are refused like plain text, unlike the 300 that is merely
// limited.
TEST_F(SmallGridRebuild, ABadTextShowsTheBoxAndKeepsTheMap)
{
    for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("40000"), QStringLiteral("1e30")}) {
        // Without the clear, boxes from earlier texts would add up and the count of one would
        // fail.
        prompts.shown.clear();
        SmallGridTexts grid = flatGrid(QStringLiteral("100"));
        grid[7][3] = bad;
        EXPECT_EQ(rebuild(grid), QByteArray(FuelMapLength, '\x07')) << bad.toStdString();
        EXPECT_FALSE(ok);
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Error on CaricaGrigliaInMatrice Procedure"));
        EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
    }
}

TEST(SmallGridTexts, ValuesAreTheBytesOverTheFactor)
{
    EXPECT_EQ(smallGridText(145, 1), QStringLiteral("145"));
    QByteArray map(FuelMapLength, '\0');
    map[0] = char(145);
    EXPECT_EQ(CaricaMatriceInTextEasy(map, 2), QLocale::system().toString(72.5));
}
