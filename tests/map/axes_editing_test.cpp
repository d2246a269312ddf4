/*
 * Checks the editing of the two map axes, rpm and injection time, from typed text to the request
 * that writes them. An axis point is one byte, in steps of 64 rpm or 0.128 ms, and the grid shows
 * point p in row p + 1. Typed values are snapped to these steps, intermediate points can be filled
 * in or spread evenly, and the rise of both axes is checked. AcceptAxes joins these steps: it
 * refuses while a request is pending or the grid is invalid, and otherwise updates the map state
 * and posts the write.
 */
#include "pages/map/axes_editing.h"

#include "link/map_data.h"
#include "map_state.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QLocale C = QLocale::c();
const QLocale German(QLocale::German, QLocale::Germany);

// An axis grid loaded from rising axes: rpm point p = 5 p, time point p = 7 p.
class AxisGrid : public ::testing::Test {
protected:
    AxisGrid() : grid(AxisGridRows, AxisGridCols)
    {
        grid.setFixed(1, 0);
        for (int p = 0; p < RpmAxisLength; ++p)
            rpm[p] = char(5 * p);
        for (int p = 0; p < InjTimeAxisLength; ++p)
            inj[p] = char(7 * p);
        InizializzaDati(grid, rpm, inj, C);
    }
    // The cast matters for bytes above 127, which a signed char would give as negative numbers.
    int rpmPoint(int p) const { return quint8(rpm[p]); }
    GridModel grid;
    QByteArray rpm = QByteArray(RpmAxisLength, '\0');
    QByteArray inj = QByteArray(InjTimeAxisLength, '\0');
};

} // namespace

TEST(AxisCombos, ItemsAndTheirPoints)
{
    // From 500 to 7500 in steps of 250 there are 29 items, and from 0.5 to 22.5 in steps of 0.5
    // there are 45.
    EXPECT_EQ(rpmComboTexts(C).size(), 29);
    EXPECT_EQ(rpmComboTexts(C).first(), "500");
    EXPECT_EQ(rpmComboTexts(C).last(), "7500");
    EXPECT_EQ(injTimeComboTexts(C).size(), 45);
    EXPECT_EQ(injTimeComboTexts(German).first(), "0,5");
    EXPECT_EQ(injTimeComboTexts(C).last(), "22.5");
    EXPECT_EQ(rpmComboPoint(14), 62); // 4000 rpm: 62.5 goes to the even 62
    EXPECT_EQ(rpmComboPoint(4), 23);  // 1500 rpm
    // 8.0 / 0.128 is 62.5 and goes to the even 62, as for 4000 rpm.
    EXPECT_EQ(injTimeComboPoint(15), 62); // 8.0 ms
}

TEST(AxisCombos, FindsTheItemOfAnAxisByte)
{
    // The search undoes the rounding of rpmComboPoint: byte 62 is 3968 rpm, yet it finds the item
    // for 4000.
    EXPECT_EQ(TrovaValoreRPM(62), 14);
    EXPECT_EQ(TrovaValoreRPM(23), 4);
    EXPECT_EQ(TrovaValoreRPM(125), -1); // 8000 rpm lies past the last item
    EXPECT_EQ(TrovaValoreRPM(5), -1);   // below the first item
    // Byte 25 is 1600 rpm, between the items 1500 and 1750.
    EXPECT_EQ(TrovaValoreRPM(25), 4);   // between items: the one below
    EXPECT_EQ(TrovaValoreTNJ(62), 15);
    EXPECT_EQ(TrovaValoreTNJ(4), 0);
}

TEST(AxisSnap, TypedValuesGoToTheStepsAndLimits)
{
    // Half steps go to the even step from both sides: 96 / 64 = 1.5 and 160 / 64 = 2.5 both become
    // 2, thus 128, and 0.192 and 0.320 ms meet at 0.256 likewise. The limits are 125 steps for rpm
    // and 178 steps for time, 178 * 0.128 = 22.784. Empty text counts as 0, and text that is no
    // number stays as it is.
    struct Case {
        const char* text;
        int column;
        const QLocale* locale;
        const char* expected;
    } cases[] {
        {"96", AxisRpmColumn, &C, "128"},         {"160", AxisRpmColumn, &C, "128"},
        {"8100", AxisRpmColumn, &C, "8000"},      {"", AxisRpmColumn, &C, "0"},
        {"0,192", AxisInjTimeColumn, &German, "0,256"}, {"0,320", AxisInjTimeColumn, &German, "0,256"},
        {"23", AxisInjTimeColumn, &German, "22,784"},   {"abc", AxisRpmColumn, &C, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControllaValore(QString::fromLatin1(c.text), c.column, *c.locale), QString::fromLatin1(c.expected))
            << c.text;
}

TEST(AxisSnap, KeysTypedInACell)
{
    // Deleting the last character leaves "0" and not an empty cell. A result without a value means
    // that the key is refused, as for a second decimal separator, a separator in the rpm column or
    // a minus sign.
    EXPECT_EQ(axisCellKey("1", AxisRpmColumn, '\b', C), "0");
    EXPECT_EQ(axisCellKey("12", AxisRpmColumn, '\b', C), "1");
    EXPECT_EQ(axisCellKey("12", AxisRpmColumn, '3', C), "123");
    EXPECT_EQ(axisCellKey("1", AxisInjTimeColumn, ',', German), "1,");
    EXPECT_FALSE(axisCellKey("1,2", AxisInjTimeColumn, ',', German));
    EXPECT_FALSE(axisCellKey("12", AxisRpmColumn, ',', German));
    EXPECT_FALSE(axisCellKey("12", AxisRpmColumn, '-', C));
}

TEST(AxisKeys, ChoiceMustStayInOrder)
{
    std::array<int, AxisKeyCount> sel {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // A choice must lie strictly between its neighbours: for key 5 these are 4 and 6, so 5 passes
    // and 6 does not. The last key has just a lower neighbour, which is why 28 is allowed.
    EXPECT_TRUE(keyChoiceInOrder(sel, 5, 5));
    EXPECT_FALSE(keyChoiceInOrder(sel, 5, 6));
    EXPECT_TRUE(keyChoiceInOrder(sel, 11, 28));
    EXPECT_FALSE(keyChoiceInOrder(sel, 3, -1));
    sel[11] = -1; // point 23 at 8000 rpm leaves the last combo empty
    // The upper neighbour is -1, and no item lies below that, so key 10 cannot be changed at all
    // while the last combo is empty.
    for (int choice = 0; choice < RpmComboCount; ++choice)
        EXPECT_FALSE(keyChoiceInOrder(sel, 10, choice));
}

TEST_F(AxisGrid, LoadsAndReadsBackTheAxes)
{
    // Row 3 is point 2: byte 10 * 64 = 640 rpm and byte 14 * 0.128 = 1.792 ms.
    EXPECT_EQ(grid.TextMatrix(3, AxisRpmColumn), "640");
    EXPECT_EQ(grid.TextMatrix(3, AxisInjTimeColumn), "1.792");
    grid.setTextMatrix(1, AxisRpmColumn, "640");
    QByteArray r, t;
    GridToAxes(grid, r, t, C);
    EXPECT_EQ(quint8(r[0]), 0); // point 0 stays 0 whatever the cell holds
    EXPECT_EQ(r.mid(1), rpm.mid(1));
    EXPECT_EQ(t, inj);
}

TEST_F(AxisGrid, FillsMidpointsAndTheLastRpmIntervalInThirds)
{
    rpm[8] = 10;
    rpm[10] = 13;
    rpm[12] = 15;
    rpm[20] = 100;
    rpm[23] = 125;
    grid.setTextMatrix(1, AxisRpmColumn, "128");
    SpianaAssi(grid, rpm, inj, C);
    // The middle of 10 and 13 is 11.5, and the even neighbour is 12.
    EXPECT_EQ(rpmPoint(9), 12);  // 10 / 13
    EXPECT_EQ(rpmPoint(11), 14); // 13 / 15
    // From 100 to 125 two points have to be filled, at 108.33 and 116.67. The results 108 and 116
    // show that the fraction is dropped here, where the midpoints are rounded.
    EXPECT_EQ(rpmPoint(21), 108);
    EXPECT_EQ(rpmPoint(22), 116);
    EXPECT_EQ(grid.TextMatrix(1, AxisRpmColumn), "0");
    // Row 22 is point 21, and 108 * 64 = 6912, so the grid is refreshed along with the bytes.
    EXPECT_EQ(grid.TextMatrix(22, AxisRpmColumn), "6912");
}

TEST(AxisMidpoint, HalfStepsGoToEven)
{
    GridModel grid(AxisGridRows, AxisGridCols);
    QByteArray rpm(RpmAxisLength, '\0'), inj(InjTimeAxisLength, '\0');
    rpm[8] = 10;
    rpm[10] = 15;
    InizializzaDati(grid, rpm, inj, C);
    SpianaAssi(grid, rpm, inj, C);
    // The middle of 10 and 15 is 12.5. With the 11.5 of the test above, this tells rounding to
    // even apart from rounding half up, which would give 13.
    EXPECT_EQ(quint8(rpm[9]), 12);
}

TEST_F(AxisGrid, CheckListsEveryPairThatDoesNotRise)
{
    EXPECT_TRUE(ValidateAxisGrid(grid, "ms", "rpm", C).isEmpty());
    grid.setTextMatrix(5, AxisRpmColumn, "1024");
    grid.setTextMatrix(6, AxisRpmColumn, "1024");
    // Row 8 holds 2240, so the rise goes on after the equal pair and just one line is reported.
    grid.setTextMatrix(7, AxisRpmColumn, "1600");
    const QStringList lines = ValidateAxisGrid(grid, "ms", "rpm", C);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "rpm: 1024/1024\r\n");
    EXPECT_EQ(axisErrorMessage("Bad", lines), "Bad\r\n\r\nrpm: 1024/1024\r\n");
    // 0.9 is above the 0.896 of row 2 as a number, but 0.9 / 0.128 = 7.03 snaps to the same step
    // 7. The check therefore works on the steps and reports the pair.
    grid.setTextMatrix(3, AxisInjTimeColumn, "0.9");
    EXPECT_EQ(ValidateAxisGrid(grid, "ms", "rpm", C).size(), 2);
}

TEST_F(AxisGrid, AutoscaleSpreadsSnappedSteps)
{
    grid.setTextMatrix(1, AxisRpmColumn, "0");
    grid.setTextMatrix(24, AxisRpmColumn, "8000");
    // The 23 intervals are 8000 / 23 = 347.8 rpm wide. Each value is worked out from the start and
    // then snapped: 347.8 is 5.43 steps, so 320, and 695.7 is 10.87 steps, so 704. Adding up
    // snapped steps would give 640 in row 3.
    AdattaScala(grid, AxisRpmColumn, C);
    EXPECT_EQ(grid.TextMatrix(2, AxisRpmColumn), "320");
    EXPECT_EQ(grid.TextMatrix(3, AxisRpmColumn), "704");
    EXPECT_EQ(grid.TextMatrix(24, AxisRpmColumn), "8000");
    EXPECT_TRUE(ValidateAxisGrid(grid, "ms", "rpm", C).isEmpty());
}

TEST(AxisDialog, VisibilityByLevelAndMode)
{
    struct Case {
        qint32 level;
        quint8 byte15;
        // At level 4420 the byte makes no difference. At level 100 the value 8 replaces the grid
        // by the combos, and the box for the top point stays hidden.
        bool grid, combos, top;
    } cases[] {{4420, 0, true, true, true}, {4420, 8, true, true, true}, {100, 0, true, false, false},
               {100, 8, false, true, false}};
    for (const Case& c : cases) {
        const AxisDialogVisibility v = axisDialogVisibility(c.level, c.byte15);
        EXPECT_EQ(v.grid, c.grid);
        EXPECT_EQ(v.combos, c.combos);
        EXPECT_EQ(v.topPointBox, c.top);
    }
}

TEST(AxisDialog, PresetListsLastKeyWinsAndBadListsAreUnavailable)
{
    const QString key = "[TInjStandard]";
    const QStringList lines {key, "0|1|2|3|4|5|6|7|8|9|10|11", "x", key, "1|2|4|6|8|10|13|16|20|26|34|44"};
    const auto preset = ReadInjTimePreset(lines, key);
    ASSERT_TRUE(preset);
    // The first list under the key has 6 at this place, so 13 shows that the later one was taken.
    EXPECT_EQ((*preset)[6], 13);
    EXPECT_EQ((*preset)[11], 44);
    // A list is refused for too few entries, for 45, which is past the last combo index 44, and
    // for an entry that is no number. A key with no line after it gives no preset either.
    for (const char* bad : {"1|2|3", "1|2|4|6|8|10|13|16|20|26|34|45", "1|2|4|6|8|10|13|16|20|26|34|x"})
        EXPECT_FALSE(ReadInjTimePreset({key, QString::fromLatin1(bad)}, key)) << bad;
    EXPECT_FALSE(ReadInjTimePreset({key}, key));
    EXPECT_FALSE(ReadInjTimePreset({"[TInjRestricted]", "1|2"}, key));
}

TEST(AxisDialog, TopPoint)
{
    QByteArray rpm(RpmAxisLength, '\0');
    rpm[23] = char(125);
    applyTopPoint(rpm, true);
    EXPECT_EQ(quint8(rpm[23]), 126);
    // Switching off takes 126 back to 125 but leaves a lower top point such as 120 alone.
    applyTopPoint(rpm, false);
    EXPECT_EQ(quint8(rpm[23]), 125);
    rpm[23] = char(120);
    applyTopPoint(rpm, false);
    EXPECT_EQ(quint8(rpm[23]), 120);
}

class AxesOk : public MapState {
protected:
    AxesOk() : axisGrid(AxisGridRows, AxisGridCols)
    {
        for (int p = 0; p < RpmAxisLength; ++p)
            state.map.RpmAxis[p] = char(5 * p);
        for (int p = 0; p < InjTimeAxisLength; ++p)
            state.map.InjTimeAxis[p] = char(7 * p);
        // AcceptAxes writes dopo.txt to the program folder, so the tests point it at a temporary
        // one.
        state.startup.paths.ProgramFolder = folder.path();
        oldRpm = state.map.RpmAxis;
        oldInj = state.map.InjTimeAxis;
        InizializzaDati(axisGrid, oldRpm, oldInj, C);
    }
    AxesOkOutcome ok(bool top = false)
    {
        return AcceptAxes(state, axisGrid, top, oldRpm, oldInj, {"ms", "rpm", "Axis error"}, state.link.Connected, C);
    }
    QTemporaryDir folder;
    GridModel axisGrid;
    QByteArray oldRpm, oldInj;
};

TEST_F(AxesOk, PostsTheAxesWriteWithVectorsAndTopPoint)
{
    axisGrid.setTextMatrix(24, AxisRpmColumn, "8000");
    state.map.FuelMapUndoValid = 1;
    EXPECT_EQ(ok(true), AxesOkOutcome::Posted);
    EXPECT_EQ(state.link.PendingRequest, 23);
    EXPECT_EQ(state.map.FuelMapUndoValid, 0); // the copy was a map of the old axes
    // The cell's 8000 rpm is byte 125, and the top point box raises it to 126 before the axes are
    // stored. The vector has to be built after that, or entry 126 would not lead to point 23.
    EXPECT_EQ(quint8(state.map.RpmAxis[23]), 126);
    EXPECT_EQ(quint8(state.map.RpmAxisVector[126]), 23); // the vector maps the rpm to its point
    EXPECT_TRUE(QFile::exists(folder.filePath("dopo.txt")));
}

TEST_F(AxesOk, PendingRequestOrBadGridChangeNothing)
{
    state.link.PendingRequest = 11;
    state.map.FuelMapUndoValid = 1;
    axisGrid.setTextMatrix(24, AxisRpmColumn, "8000");
    const QByteArray map = state.map.FuelMap;
    EXPECT_EQ(ok(), AxesOkOutcome::Busy);
    EXPECT_EQ(state.map.RpmAxis, oldRpm);
    state.link.PendingRequest = 0;
    // The last point now lies below the one before it. The pending request was cleared first, so
    // this call gets past the busy test and fails on the grid.
    axisGrid.setTextMatrix(24, AxisRpmColumn, "0");
    EXPECT_EQ(ok(), AxesOkOutcome::GridInvalid);
    // One prompt after two refused calls: the busy one shows none.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Axis error\r\n\r\nrpm: "));
    EXPECT_EQ(state.map.RpmAxis, oldRpm);
    EXPECT_EQ(state.map.FuelMap, map);
    EXPECT_EQ(state.map.FuelMapUndoValid, 1);
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(AxesOk, CancelRestoresTheOpeningAxes)
{
    axisGrid.setTextMatrix(5, AxisRpmColumn, "1344");
    GridToAxes(axisGrid, state.map.RpmAxis, state.map.InjTimeAxis, C);
    // Makes sure that the edit reached the map state, as otherwise the restore would have nothing
    // to undo.
    ASSERT_NE(state.map.RpmAxis, oldRpm);
    restoreAxes(state, oldRpm, oldInj);
    EXPECT_EQ(state.map.RpmAxis, oldRpm);
    EXPECT_EQ(state.map.InjTimeAxis, oldInj);
}

TEST_F(AxesOk, DefaultFileOfTheFuel)
{
    state.startup.config.DefaultLpgPresetPath = "lpg";
    state.startup.config.DefaultCngPresetPath = "cng";
    EXPECT_EQ(defaultAxesConfigPath(state), "lpg");
    // Bit 0x20 of this value selects the CNG preset; without it the LPG path is used.
    value(3, 33) = 0x20;
    EXPECT_EQ(defaultAxesConfigPath(state), "cng");
}
