/*
 * Checks planChangeoverRefresh, which compares the stored block values with the lists on the page
 * and returns what each combo should show. The fixture holds the blocks, lists and sensitivity
 * table that the plan input points to; a test changes them and then asks for a new plan. Some
 * lists need an exact match and others take the next item above or below, and the cases fix which
 * rule goes with which list.
 */
#include "changeover_fixture.h"

#include "pages/changeover/changeover_page.h"

#include <gtest/gtest.h>

namespace {

using C = ChangeoverCombo;

// Value 0 of block 3 is the coil count and value 1 the cylinder count; both start at 4 so that
// tests not concerned with them begin from a plausible engine.
class ChangeoverRefresh : public ::testing::Test {
protected:
    ChangeoverRefresh() : blocks(sampleBlocks())
    {
        b3(0) = 4;
        b3(1) = 4;
        blocks[5].Values[6] = 8;
    }
    qint32& b3(int i) { return blocks[3].Values[i]; }
    // The input carries pointers to the members, so the plan is computed anew on each call and
    // sees the changes made just before it.
    ChangeoverRefreshPlan plan(qint32 generation = 2)
    {
        return planChangeoverRefresh({&blocks, &lists, ".", generation, &sensitivity});
    }
    // No value means the combo is left as it is, while -1 means that its selection is cleared.
    std::optional<int> shown(C c, qint32 generation = 2) { return plan(generation).combos[comboSlot(c)].index; }
    void setList(C c, QStringList items) { lists[comboSlot(c)] = std::move(items); }

    QList<EcuBlock> blocks;
    ChangeoverLists lists;
    Sensitivity sensitivity = PredisponiSensibilita({"[Sensibilita RPM]", "74", "5", "0|68|135"}, ".", "h", "l");
};

TEST_F(ChangeoverRefresh, TheChangeoverRpmIsShownFromTheStoredPeriod)
{
    setList(C::SwtchRpm, {"0", "1000", "1500", "2000"});
    // A longer period means a slower engine. With equal cylinders and coils 10013 shows 1500, so
    // 5000 lies near 3000 rpm, above the last item 2000, and gives -1. The largest word, 65535,
    // selects the first item whether it reads "0" or "1000".
    const struct {
        qint32 cylinders, coils, period;
        QStringList items;
        int index;
    } cases[] {
        {4, 4, 10013, {"0", "1000", "1500", "2000"}, 2},
        {8, 1, 312, {"6000", "6500"}, 1},
        {4, 4, 65535, {"0", "1000"}, 0},
        {4, 4, 65535, {"1000"}, 0},
        {4, 4, 5000, {"1000", "2000"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        b3(1) = c.cylinders;
        b3(0) = c.coils;
        b3(3) = c.period;
        setList(C::SwtchRpm, c.items);
        EXPECT_EQ(shown(C::SwtchRpm), c.index);
    }
}

TEST_F(ChangeoverRefresh, TemperatureListsMatchExactlyOrFromAbove)
{
    setList(C::SwtchTemp, {"30", "35", "40"});
    setList(C::SwtchTempCNG, {"30", "35", "40"});
    // 37 is in neither list: SwtchTemp wants an exact match and shows nothing, while SwtchTempCNG
    // takes the next item above, 40.
    b3(2) = 37;
    b3(33) = 0x04;
    EXPECT_EQ(shown(C::SwtchTemp), -1);
    EXPECT_EQ(shown(C::SwtchTempCNG), 2);
    b3(2) = 35;
    EXPECT_EQ(shown(C::SwtchTemp), 1);
    // This assignment also drops bit 0x04. Both lists go to item 0 although 35 is still stored,
    // and the CNG list becomes the visible one.
    b3(33) = 0x20;
    EXPECT_EQ(shown(C::SwtchTemp), 0);
    EXPECT_EQ(shown(C::SwtchTempCNG), 0);
    EXPECT_EQ(plan().combos[comboSlot(C::SwtchTempCNG)].visible, true);
    EXPECT_EQ(plan().combos[comboSlot(C::SwtchTemp)].visible, false);
}

TEST_F(ChangeoverRefresh, OffValuesAndExactTimes)
{
    setList(C::SwtchForce, {"off", "1", "2", "3"});
    setList(C::TempoAutoCalda, {"off", "30", "60"});
    setList(C::DelayOpenEv, {"0", "1", "2"});
    // 1638375 stands for "off". The other values are thousandths of the item and must match
    // exactly: 2000 shows "2", 2400 shows nothing.
    b3(37) = 1638375;
    EXPECT_EQ(shown(C::SwtchForce), 0);
    b3(37) = 2000;
    EXPECT_EQ(shown(C::SwtchForce), 2);
    b3(37) = 2400;
    EXPECT_EQ(shown(C::SwtchForce), -1);
    b3(43) = 0;
    EXPECT_EQ(shown(C::TempoAutoCalda), 0);
    // This list matches from above: 45 shows 60, and 90 is beyond the last item.
    b3(43) = 45;
    EXPECT_EQ(shown(C::TempoAutoCalda), 2);
    b3(43) = 90;
    EXPECT_EQ(shown(C::TempoAutoCalda), -1);
    blocks[12].Values[83] = 9;
    EXPECT_EQ(shown(C::DelayOpenEv), -1);
}

TEST_F(ChangeoverRefresh, TheCylinderListFollowsTheProductionData)
{
    // The production value 12 is limited to eight items. The index is the stored cylinder count
    // less one, so 4 gives 3.
    blocks[5].Values[6] = 12;
    ChangeoverRefreshPlan p = plan();
    EXPECT_EQ(p.cylinderItems, QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(p.combos[comboSlot(C::NumCilindri)].index, 3);
    blocks[5].Values[6] = 0;
    p = plan();
    EXPECT_EQ(p.cylinderItems, QStringList());
    EXPECT_EQ(p.combos[comboSlot(C::NumCilindri)].index, -1);
}

TEST_F(ChangeoverRefresh, CoilsRpmSourceAndSensitivity)
{
    setList(C::NumBobine, {"1", "2", "4"});
    // Three coils are not in the list, so the next item above, 4, is shown.
    b3(0) = 3;
    b3(33) = 0x01;
    b3(42) = 0;
    ChangeoverRefreshPlan p = plan();
    EXPECT_EQ(p.combos[comboSlot(C::NumBobine)].index, 2);
    EXPECT_EQ(p.combos[comboSlot(C::NumBobine)].enabled, false);
    EXPECT_EQ(p.combos[comboSlot(C::SogliaTensRpm)].enabled, false);
    EXPECT_EQ(p.combos[comboSlot(C::Injx12FiloRpm)].index, 2);
    b3(42) = 1;
    EXPECT_EQ(shown(C::Injx12FiloRpm), 1);
    // With bit 0x01 clear the wire is shown, whatever value 42 still holds.
    b3(33) = 0;
    EXPECT_EQ(shown(C::Injx12FiloRpm), 0);

    blocks[15].Values[72] = 68;
    EXPECT_EQ(shown(C::SogliaTensRpm), 1);
    // The raw value has to match exactly; 70 is not rounded to its neighbour 68.
    blocks[15].Values[72] = 70;
    EXPECT_EQ(shown(C::SogliaTensRpm), -1);
    blocks[15].Values[5] = 4;
    EXPECT_EQ(shown(C::SogliaTensRpmOLD, 0), 1);
    EXPECT_EQ(plan(0).newSensitivityShown, false);
    EXPECT_EQ(plan(1).newSensitivityShown, true);
}

TEST_F(ChangeoverRefresh, TheDelayListShowsACommonDelayOnly)
{
    setList(C::SwtchRitardo, {"0", "5", "10"});
    // The delays are the odd values of block 6, in milliseconds. A common 7000 is shown as the
    // last item not above 7, which is 5, while the grid keeps the real "7".
    for (int k = 0; k < 8; ++k)
        blocks[6].Values[2 * k + 1] = 7000;
    ChangeoverRefreshPlan p = plan();
    EXPECT_EQ(p.combos[comboSlot(C::SwtchRitardo)].index, 1);
    ASSERT_TRUE(p.gridDelays);
    EXPECT_EQ((*p.gridDelays)[0], "7");
    // One differing point is enough to clear the selection.
    blocks[6].Values[1] = 10000;
    EXPECT_EQ(shown(C::SwtchRitardo), -1);
    setList(C::SwtchRitardo, {"5", "10"});
    for (int k = 0; k < 8; ++k)
        blocks[6].Values[2 * k + 1] = 3000;
    EXPECT_EQ(shown(C::SwtchRitardo), std::nullopt); // left as it was
}

TEST_F(ChangeoverRefresh, MissingBlocksSkipTheirSections)
{
    // The optionals stay empty, so a page acting on this plan has nothing to overwrite before a
    // read.
    QList<EcuBlock> none;
    const ChangeoverRefreshPlan p = planChangeoverRefresh({&none, &lists, ".", 2, &sensitivity});
    EXPECT_FALSE(p.cylinderItems);
    EXPECT_FALSE(p.gridDelays);
    EXPECT_FALSE(p.combos[comboSlot(C::SwtchRpm)].index);
}

} // namespace
