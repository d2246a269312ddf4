/*
 * Checks the recalculation of the map when its axis points move, and the text dump of axes and
 * map. Map rows follow the injection time axis and map columns the rpm axis. The tests change the
 * old or new axes in the fixture, run remap and compare single cells; the return value counts new
 * points that found no place. The byte interpolation underneath is tested on its own first.
 */
#include "pages/map/map_reinterpolation.h"

#include "link/map_data.h"
#include "support/recording_prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray rising(int length, int step)
{
    QByteArray axis(length, '\0');
    for (int i = 0; i < length; ++i)
        axis[i] = static_cast<char>(i * step);
    return axis;
}

quint8 cell(const QByteArray& map, int row, int column) { return static_cast<quint8>(map[fuelMapIndex(row, column)]); }

// The old and new axes start out equal, so a test changes just the points it is about.
class Remap : public ::testing::Test {
protected:
    int remap()
    {
        return RicalcolaMappa(oldRpm, oldInj, newRpm, newInj, map, prompts, QStringLiteral("Torvin"));
    }
    QByteArray oldRpm = rising(RpmAxisLength, 5);
    QByteArray oldInj = rising(InjTimeAxisLength, 5);
    // Members are initialised in the order of their declaration, so the old axes have to stay
    // above the new ones that copy them.
    QByteArray newRpm = oldRpm;
    QByteArray newInj = oldInj;
    QByteArray map = QByteArray(FuelMapLength, '\0');
    RecordingPrompts prompts;
};

} // namespace

struct ByteCase {
    quint8 x0, x1, x, y0, y1, expected;
};

// The line through both points also serves beyond them: for x = 126 it gives 200 + 9 x 40/8 = 245.
// With 230 and 254 the same x gives 257, limited to 255. When x0 equals x1 the result is y0, so
// nothing is divided by zero.
TEST(InterpolateByte, RoundsHalvesToEvenAndClamps)
{
    const ByteCase cases[] {
        {10, 12, 11, 10, 13, 12}, {10, 12, 11, 10, 11, 10}, {117, 125, 126, 200, 240, 245},
        {117, 125, 126, 230, 254, 255}, {100, 110, 125, 40, 0, 0}, {5, 5, 9, 33, 99, 33},
    };
    for (const ByteCase& c : cases)
        EXPECT_EQ(InterpolateByte(c.x0, c.x1, c.x, c.y0, c.y1), c.expected) << int(c.x) << " " << int(c.y1);
}

TEST_F(Remap, UnchangedAxesKeepTheMap)
{
    for (int n = 0; n < FuelMapLength; ++n)
        map[n] = static_cast<char>(n % 256);
    const QByteArray before = map;
    EXPECT_EQ(remap(), 0);
    EXPECT_EQ(map, before);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Column 23 moves past the last old point and is extended from columns 22 and 23. Row 5 moves
// between old rows 5 and 6. Row 6 keeps its axis value, so its 20 must survive.
TEST_F(Remap, NewPointsAreInterpolatedOnBothAxesAndTheLastOnesExtended)
{
    // Old rpm points 22, 23 at 117, 125; the new last point 126.
    oldRpm[22] = char(117);
    oldRpm[23] = char(125);
    newRpm = oldRpm;
    newRpm[23] = char(126);
    newInj[5] = char(27); // between old 25 and 30
    for (int t = 0; t < FuelMapRows; ++t) {
        map[fuelMapIndex(t, 22)] = char(200);
        map[fuelMapIndex(t, 23)] = char(240);
    }
    map[fuelMapIndex(5, 3)] = char(10);
    map[fuelMapIndex(6, 3)] = char(20);
    EXPECT_EQ(remap(), 0);
    EXPECT_EQ(cell(map, 0, 23), 245);
    EXPECT_EQ(cell(map, 5, 3), 14); // 10 + 2 x 10/5
    EXPECT_EQ(cell(map, 6, 3), 20);
}

TEST_F(Remap, ANewPointWithoutPlaceIsReportedOnce)
{
    newInj[7] = newInj[6]; // a repeated value finds no place
    EXPECT_EQ(remap(), 1);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Error: during the row processing!"));
}

// With old points of 0 throughout, the last old interval has no width, and the result is its lower
// end: row 21 and column 22, not the very last ones. New point 0 matches the old 0, so cell (0, 0)
// keeps its 5.
TEST_F(Remap, OldAxesNeverLoadedTakeTheLastOldRowAndColumn)
{
    oldInj.fill('\0');
    oldRpm.fill('\0');
    map[fuelMapIndex(21, 22)] = char(77);
    map[fuelMapIndex(0, 0)] = char(5);
    remap();
    EXPECT_EQ(cell(map, 9, 9), 77);
    EXPECT_EQ(cell(map, 0, 0), 5);
}

TEST(AxesDump, HasTheFixedLayoutAndReplacesTheLastFile)
{
    const QByteArray map(FuelMapLength, '\0');
    const QByteArray text = axesDumpText(rising(InjTimeAxisLength, 1), rising(RpmAxisLength, 1), map);
    // The heading line has 24 x 4 + 2 = 98 bytes, and each of the 23 rows has 3 + 24 x 4 + 2 =
    // 101, so 98 + 23 x 101 = 2421. The first row therefore starts at byte 98.
    EXPECT_EQ(text.size(), 2421);
    EXPECT_TRUE(text.startsWith("\t  0\t  1"));
    EXPECT_EQ(text.mid(98, 8), QByteArray("  0\t  0\t"));
    EXPECT_TRUE(text.endsWith("\r\n"));

    QTemporaryDir dir;
    QFile old(dir.filePath(QStringLiteral("dopo.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is longer than the dump, so leftover bytes would show up in the size if it
    // weren't cut.
    old.write(QByteArray(5000, 'x'));
    old.close();
    EXPECT_TRUE(CreaFileDebug(rising(23, 1), rising(24, 1), map, QStringLiteral("dopo.txt"), dir.path()));
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("dopo.txt"))).size(), 2421);
    EXPECT_FALSE(CreaFileDebug(rising(23, 1), rising(24, 1), map, QStringLiteral("dopo.txt"),
                               dir.filePath(QStringLiteral("missing/folder"))));
}
