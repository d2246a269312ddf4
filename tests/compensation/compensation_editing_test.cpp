/*
 * Checks how key codes, single steps, entered amounts and a held key change the cells of a
 * compensation table. Row 0 of a grid is the axis and row 1 the percentages. Steps and entered
 * amounts write their result back as text, limited by the table's range and, on the axis, by the
 * neighbouring points. The key hold is driven slice by slice by hand, and its callbacks just
 * count, so no test has to wait for a timer.
 */
#include "compensation_fixture.h"

#include "base/clock.h"
#include "pages/compensation/compensation_editing.h"
#include "pages/compensation/compensation_key_hold.h"

namespace {

using T = CompTable;

// Texts go in from column 1 on; columns past the last text keep what they had.
void setAxis(GridModel& g, std::initializer_list<const char*> texts)
{
    int c = 1;
    for (const char* t : texts)
        g.setTextMatrix(0, c++, QString::fromLatin1(t));
}

TEST(CompensationKeys, OnlyThePlusAndMinusKeysStep)
{
    EXPECT_EQ(compStepDirection(187), 1);
    EXPECT_EQ(compStepDirection(107), 1);
    EXPECT_EQ(compStepDirection(189), -1);
    EXPECT_EQ(compStepDirection(109), -1);
    EXPECT_EQ(compStepDirection(13), 0);
    EXPECT_EQ(compStepDirection(65), 0);
}

// Limits shape most results. In the last case "abc" counts as 0, a step makes it 0.01, and the
// left neighbour at 1 then lifts it to 1.01.
TEST_F(CompensationState, StepsKeepRangesTheNeighbourRuleAndTheShiftStep)
{
    struct Case {
        T table;
        int row;
        int column;
        std::initializer_list<const char*> axis;
        const char* percent;
        int direction;
        bool shift;
        int repeats;
        const char* expected;
    };
    const Case cases[] {
        {T::GasTemperature, 0, 2, {"10", "20", "40"}, "0", 1, false, 1, "21"},
        {T::GasTemperature, 0, 2, {"10", "20", "21"}, "0", 1, true, 1, "20"},  // held below the right neighbour
        {T::Pressure, 1, 1, {"1"}, "95", 1, true, 3, "100"},
        {T::Acceleration, 0, 1, {"0.3", "1"}, "0", -1, false, 1, "0.2"},
        {T::Acceleration, 0, 1, {"0.3", "1"}, "0", -1, false, 4, "0"},
        {T::Acceleration, 0, 1, {"0.8", "1"}, "0", 1, true, 1, "0.9"},        // 0.1 below the second point
        {T::Pressure, 0, 1, {"3.99", "5"}, "0", 1, false, 3, "4"},             // the range's top, 4.00 bar
        {T::ReducerTemperature, 0, 1, {"-125", "0"}, "0", -1, true, 1, "-127"},
        {T::MultiAir, 0, 2, {"1", "abc", "3"}, "0", 1, false, 1, "1.01"},      // not a number counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(compIndex(c.table) * 100 + c.column);
        GridModel g(2, CompGridColumns);
        setAxis(g, c.axis);
        // The unlisted columns get 99, above each listed point, so the axis does not drop after
        // the last one.
        for (int col = int(c.axis.size()) + 1; col < CompGridColumns; ++col)
            g.setTextMatrix(0, col, "99");
        g.setTextMatrix(1, c.column, QString::fromLatin1(c.percent));
        // A step that ends at a limit still reports success: from 0.3 the four steps give 0.2,
        // 0.1, 0 and 0 again, and each must return true.
        for (int i = 0; i < c.repeats; ++i)
            ASSERT_TRUE(compStepCell(c.table, g, c.row, c.column, c.direction, c.shift, ".", c.row == 0 ? c.column : -1));
        EXPECT_EQ(g.TextMatrix(c.row, c.column), QString::fromLatin1(c.expected));
    }
}

TEST_F(CompensationState, ColumnZeroIsNeverStepped)
{
    GridModel& g = grid(T::GasTemperature);
    g.setTextMatrix(0, 0, "C");
    EXPECT_FALSE(compStepCell(T::GasTemperature, g, 0, 0, 1, false, ".", 0));
    EXPECT_EQ(g.TextMatrix(0, 0), "C");
}

// Mode 1 adds the amount (7 + 3 = 10), mode 2 changes the value by that many percent (1.2 + 10 % =
// 1.32) and mode 3 replaces it. The neighbour rule comes after the range: 2 bar left of a 0
// becomes -0.01. Between 10 and 11 the left neighbour wins: 15 is first held to 10, then raised to
// 11.
TEST_F(CompensationState, EnteredValuesWorkInThousandthsAndTheNeighbourRuleIsNotClamped)
{
    struct Case {
        T table;
        int row;
        int column;
        std::initializer_list<const char*> axis;
        const char* percent;
        qint32 mode;
        float amount;
        const char* expected;
    };
    const Case cases[] {
        {T::Pressure, 0, 2, {"1", "1.2", "3"}, "0", 2, 10.0f, "1.32"},
        {T::Pressure, 0, 15, {}, "0", 3, 127.0f, "4"},              // 127 bar clamped to 4.00
        {T::Pressure, 1, 1, {"1"}, "-50", 1, -127.0f, "-100"},
        {T::GasTemperature, 0, 2, {"10", "12", "11"}, "0", 3, 15.0f, "11"},
        {T::Pressure, 0, 1, {"1", "0"}, "0", 3, 2.0f, "-0.01"},
        {T::GasTemperature, 1, 3, {"1"}, "7", 1, 3.0f, "10"},
        {T::Acceleration, 0, 1, {"1", "0.5"}, "0", 3, 2.0f, "2"},    // the first point is not held below the second
        {T::Acceleration, 0, 15, {}, "0", 3, 0.5f, "0.5"},           // nor the last above its left neighbour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(compIndex(c.table) * 100 + c.column);
        GridModel g(2, CompGridColumns);
        // Column 15 thus has a 1 on its left, which is what proves that the entered 0.5 is not
        // raised above it.
        for (int col = 1; col < CompGridColumns; ++col)
            g.setTextMatrix(0, col, "1");
        setAxis(g, c.axis);
        g.setTextMatrix(1, c.column, QString::fromLatin1(c.percent));
        ASSERT_TRUE(compEnterCell(c.table, g, c.row, c.column, c.mode, c.amount, "."));
        EXPECT_EQ(g.TextMatrix(c.row, c.column), QString::fromLatin1(c.expected));
    }
    GridModel g(2, CompGridColumns);
    g.setTextMatrix(1, 1, "5");
    // Mode 0 is no edit: it returns false and leaves the text as it was.
    EXPECT_FALSE(compEnterCell(T::GasTemperature, g, 1, 1, 0, 50.0f, "."));
    EXPECT_EQ(g.TextMatrix(1, 1), "5");
}

// Stands in for the page around a key hold. The clock is declared before the hold because the hold
// is constructed with it.
class KeyHold : public ::testing::Test {
protected:
    void slices(int n)
    {
        for (int i = 0; i < n; ++i)
            hold.slice();
    }
    RealClock clock;
    CompensationKeyHold hold {clock};
    int steps = 0;
    int commits = 0;
    std::function<void()> step = [this] { ++steps; };
    std::function<void()> commit = [this] { ++commits; };
};

// The first step comes with the press itself, the second with slice 16, the third with slice 32.
// The ignored release in between must not restart that count.
TEST_F(KeyHold, OneStepAtOnceOneMoreEvery16SlicesOneCommitOnRelease)
{
    ASSERT_TRUE(hold.press(step, commit));
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(hold.press(step, commit)); // the keyboard's repeat starts no second hold
    slices(15);
    EXPECT_EQ(steps, 1);
    slices(1);
    EXPECT_EQ(steps, 2);
    hold.release(true); // an auto-repeated release is no release
    slices(16);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(commits, 0);
    hold.release();
    // The commit is looked for after some slices, not straight after the release. Three of them
    // also show that it is not repeated, and the ended hold then accepts a new press.
    slices(3);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(hold.running());
    EXPECT_TRUE(hold.press(step, commit));
}

TEST_F(KeyHold, FocusLossEndsTheHoldWithItsCommitAndCancelWithout)
{
    hold.press(step, commit);
    hold.interrupt();
    hold.slice();
    EXPECT_EQ(commits, 1);
    hold.press(step, commit);
    hold.cancel();
    // Twenty slices exceed one repeat period of 16, so a cancelled hold that was still alive would
    // have had time to act.
    slices(20);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(hold.held());
}

} // namespace
