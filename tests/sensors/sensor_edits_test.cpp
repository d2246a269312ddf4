/*
 * Checks both directions of the sensor page's logic. Towards the screen, planSensorRefresh turns
 * block values into a list index for a combo, where -1 stands for no matching entry and an empty
 * optional leaves the combo alone. Towards the ECU, the edit functions turn a chosen index or text
 * into patches, a target block and a request number. The refresh tests share a fixture of short
 * lists and zeroed blocks and write single values before asking for a plan; the other tests call
 * free functions with their own tables.
 */
#include "pages/changeover/sensor_page.h"

#include <gtest/gtest.h>

namespace {

using C = SensorCombo;

// Zeroed storage for blocks 0 to 20 with indexes 0 to 99, which covers the cells the tests touch,
// up to block 15 and index 82.
struct Blocks {
    Blocks()
    {
        blocks.resize(21);
        for (EcuBlock& b : blocks)
            b.Values.resize(100, 0);
    }
    // Returns a reference into the storage that input.blocks points at, so an assignment is seen
    // by the next plan.
    qint32& operator()(int block, int index) { return blocks[block].Values[index]; }
    QList<EcuBlock> blocks;
};

class SensorRefresh : public ::testing::Test {
protected:
    SensorRefresh()
    {
        // The list texts are in display units, while the block cells for pressure and delay hold
        // thousandths.
        lists[sensorSlot(C::SwtchBar)] = {"0.5", "1", "1.5"};
        lists[sensorSlot(C::SwtchDelayPress)] = {"1", "2.5", "5"};
        lists[sensorSlot(C::MinTempGas)] = {"Off", "-10", "0", "10"};
        lists[sensorSlot(C::DeltaMinTempGas)] = {"2", "5"};
        lists[sensorSlot(C::SlowingTime)] = {"5", "10", "15"};
        config.TemperatureSensorTypes.clear();
        for (int k = 0; k < 3; ++k) {
            TypeRecord t;
            t.Name = QStringLiteral("T%1").arg(k);
            // Positions 0, 1, 2 carry the numbers 0, 1, 7, so a lookup that returned the number
            // instead of the position would give 7 for T2.
            t.Values[1] = k == 2 ? 7 : k; // a key numbered out of order
            t.Values[2] = 40 + k;
            config.TemperatureSensorTypes.append(t);
        }
        TypeRecord level;
        level.Values[7] = 3;
        // The matching level type sits at position 1 here and at position 0 in the second list, so
        // the index tells which list was searched.
        config.GasLevelSensorTypes = {TypeRecord {}, level};
        config.SecondGasLevelSensorTypes = {level};
        // The input keeps pointers to fixture members, so a test can change a block without
        // building the input again.
        input.blocks = &b.blocks;
        input.config = &config;
        input.pressure = &pressure;
        input.pressureFull = &pressureFull;
    }
    // Computes the whole plan anew on each call and picks one slot from it.
    std::optional<int> shown(C c) { return planSensorRefresh(lists, input)[sensorSlot(c)]; }

    SensorLists lists;
    ConfigData config;
    // Two entries share code 5, so the choice between duplicates becomes visible.
    QList<PressureSensorType> pressure {{"A", 4369, ""}, {"B", 5, ""}, {"B2", 5, ""}};
    QList<PressureSensorType> pressureFull {{"F", 5, ""}};
    Blocks b;
    SensorRefreshInput input;
};

TEST_F(SensorRefresh, NumericListsByAtLeastAndEqual)
{
    struct Case {
        C combo;
        int block;
        int index;
        qint32 value;
        int shown;
    };
    const Case cases[] {
        {C::SwtchBar, 3, 39, 1200, 2},       {C::SwtchBar, 3, 39, 1500, 2},
        {C::SwtchBar, 3, 39, 1600, -1},      {C::SwtchBar, 3, 39, 0, 0},
        {C::SwtchDelayPress, 3, 40, 2500, 1}, {C::SwtchDelayPress, 3, 40, 2600, 2},
        {C::DeltaMinTempGas, 15, 4, 5, 1},   {C::DeltaMinTempGas, 15, 4, 3, -1},
        {C::SlowingTime, 12, 82, 2, 2},      {C::SlowingTime, 12, 82, 0, 0},
        {C::SlowingTime, 12, 82, 5, -1},
    };
    for (const Case& c : cases) {
        b(c.block, c.index) = c.value;
        EXPECT_EQ(shown(c.combo), c.shown) << sensorSlot(c.combo) << " " << c.value;
    }
}

TEST_F(SensorRefresh, MinimumTemperatureFollowsItsFunctionBit)
{
    // With bit 0x02 of value 5 clear, the stored 10 is ignored and "Off" at index 0 is shown; once
    // the bit is set, 10 is looked up and found at index 3.
    b(15, 3) = 10;
    EXPECT_EQ(shown(C::MinTempGas), 0);
    b(15, 5) = 0x02;
    EXPECT_EQ(shown(C::MinTempGas), 3);
    b(15, 3) = 11;
    EXPECT_EQ(shown(C::MinTempGas), -1);
}

TEST_F(SensorRefresh, TypeListsByCode)
{
    // The temperature list shows the matching entry's position, not its key number.
    b(3, 46) = 42;
    EXPECT_EQ(shown(C::TipoSensTemp), 2);
    b(3, 46) = 99;
    EXPECT_EQ(shown(C::TipoSensTemp), -1);
    // The last matching pressure entry wins, in each list.
    b(3, 47) = 5;
    EXPECT_EQ(shown(C::TipoSensMap), 2);
    EXPECT_EQ(shown(C::TipoSensMapFull), 0);
    b(3, 47) = 6;
    EXPECT_EQ(shown(C::TipoSensMap), -1);
    // Level: the ECU's list; an unknown type leaves the combo as it is.
    b(3, 25) = 3;
    // The generation decides which of the two level combos gets an index; the other one's slot
    // stays empty.
    input.hardwareGeneration = 0;
    EXPECT_EQ(shown(C::TipoLev0), 1);
    EXPECT_FALSE(shown(C::TipoLev1));
    input.hardwareGeneration = 2;
    EXPECT_EQ(shown(C::TipoLev1), 0);
    EXPECT_FALSE(shown(C::TipoLev0));
    b(3, 25) = 4;
    EXPECT_FALSE(shown(C::TipoLev1));
}

TEST_F(SensorRefresh, BitListsAndMissingBlocks)
{
    // Turbo reads bit 0x40 of value 33 and fine gas bit 0x80 of the same value, so setting one
    // must not switch the other.
    b(3, 33) = 0x40;
    b(3, 50) = 0x20;
    EXPECT_EQ(shown(C::Turbo), 1);
    EXPECT_EQ(shown(C::FineGas), 0);
    EXPECT_EQ(shown(C::AbilGasFastSound), 1);
    // An empty block list must give an empty plan, not an index outside the list.
    QList<EcuBlock> none;
    input.blocks = &none;
    const SensorRefreshPlan plan = planSensorRefresh(lists, input);
    for (const std::optional<int>& p : plan)
        EXPECT_FALSE(p);
}

// Switching turbo on gives step 128, or 64 when the context has both 0x04 and true; switching it
// off gives 64. With 0x10 in the first context field the edit is refused and carries neither step
// nor target.
TEST(SensorEdits, TurboSetsTheRowStepOrIsRefusedUnderMultiAir)
{
    struct Case {
        int item;
        TurboContext context;
        std::optional<qint32> step;
        bool refused;
    };
    const Case cases[] {
        {1, {0, 0x04, true}, 64, false},
        {1, {0, 0x04, false}, 128, false},
        {1, {0, 0, true}, 128, false},
        {0, {0, 0, false}, 64, false},
        {1, {0x10, 0, false}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const SensorEdit e = editTurbo(c.item, c.context);
        EXPECT_EQ(e.loadRowStep, c.step) << c.item;
        EXPECT_EQ(e.turboRefusal, c.refused);
        EXPECT_EQ(e.target == SensorTarget::None, c.refused);
        if (!c.refused) {
            EXPECT_EQ(e.patches, (QList<ParamPatch> {{c.item, 33, 0x40}}));
            EXPECT_EQ(e.request(), 7);
        }
    }
}

// A patch lists value, index and bit mask; rows that write a whole number have mask 0.
TEST(SensorEdits, EachControlsRecords)
{
    const QList<TypeRecord> temps {TypeRecord {"T0", {0, 0, 40}}, TypeRecord {"T1", {0, 1, 41}}};
    const QList<PressureSensorType> pressure {{"A", 4369, ""}, {"B", 5, ""}};
    struct Case {
        SensorEdit edit;
        SensorTarget target;
        QList<ParamPatch> patches;
    };
    // Decimal texts are read with the given separator and scaled where the block holds
    // thousandths: "0,7" becomes 700. Temperatures are cut towards zero, 7.9 to 7 and -2.5 to -2,
    // and come with the function bit, which "Off" clears. Text that is no number, a value too
    // large to store and an index past the list yield no target and no patches.
    const Case cases[] {
        {editFineGas(1), SensorTarget::Block3, {{1, 33, 0x80}}},
        {editFastSound(0), SensorTarget::Block3, {{0, 50, 0x20}}},
        {editSwtchBar("1", "."), SensorTarget::Block3, {{1000, 39, 0}}},
        {editSwtchBar("0,7", ","), SensorTarget::Block3, {{700, 39, 0}}},
        {editSwtchDelayPress("2.5", "."), SensorTarget::Block3, {{2500, 40, 0}}},
        {editSwtchDelayPress("x", "."), SensorTarget::None, {}},
        {editTemperatureSensor(1, temps), SensorTarget::Block3, {{41, 46, 0}}},
        {editTemperatureSensor(2, temps), SensorTarget::None, {}},
        {editPressureSensor(1, pressure), SensorTarget::Block3, {{5, 47, 0}}},
        {editMinTempGas(0, "Off", "."), SensorTarget::Block15, {{0, 3, 0}, {0, 5, 0x02}}},
        {editMinTempGas(2, "7.9", "."), SensorTarget::Block15, {{7, 3, 0}, {1, 5, 0x02}}},
        {editMinTempGas(1, "-2.5", "."), SensorTarget::Block15, {{-2, 3, 0}, {1, 5, 0x02}}},
        {editDeltaMinTempGas("5", "."), SensorTarget::Block15, {{5, 4, 0}}},
        {editSlowingTime("15", "."), SensorTarget::Block12, {{2, 82, 0}}},
        {editSlowingTime("1e30", "."), SensorTarget::None, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.edit.target, c.target);
        EXPECT_EQ(c.edit.patches, c.patches);
    }
    EXPECT_EQ(editSlowingTime("15", ".").request(), 21);
    EXPECT_EQ(editMinTempGas(1, "5", ".").request(), 54);
    // An index outside the list, above or below, writes nothing but still asks for a refresh.
    const SensorEdit outside = editPressureSensor(2, pressure);
    EXPECT_EQ(outside.target, SensorTarget::None);
    EXPECT_TRUE(outside.refresh);
    EXPECT_TRUE(editPressureSensor(-1, pressure).refresh);
}

// The discrepancy is passed as a callback because it is to be evaluated only in modes that need
// it. Mode 0 does not call it, so its row shows no warning although the callback would return
// true. Level 4420 swaps the normal list for the full one.
TEST(SensorDiscrepancyView, ListChoiceAndWarning)
{
    struct Case {
        qint32 mode;
        qint32 level;
        bool discrepancy;
        DiscrepancyView view;
        bool asked;
    };
    const Case cases[] {
        {1, 4369, false, {true, false, false, false, false}, true},
        {1, 4420, false, {false, false, true, true, false}, true},
        {1, 4369, true, {true, true, false, false, true}, true},
        {2, 4386, true, {true, true, false, false, true}, true},
        {2, 4420, false, {false, false, true, true, false}, true},
        {0, 4369, true, {true, true, false, false, false}, false},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const DiscrepancyView v = planDiscrepancy(c.mode, c.level, [&] {
            asked = true;
            return c.discrepancy;
        });
        EXPECT_EQ(v.normalVisible, c.view.normalVisible) << c.mode << " " << c.level;
        EXPECT_EQ(v.normalEnabled, c.view.normalEnabled) << c.mode << " " << c.level;
        EXPECT_EQ(v.fullVisible, c.view.fullVisible) << c.mode << " " << c.level;
        EXPECT_EQ(v.fullEnabled, c.view.fullEnabled) << c.mode << " " << c.level;
        EXPECT_EQ(v.warningVisible, c.view.warningVisible) << c.mode << " " << c.level;
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(SensorGates, FastSound)
{
    // Level 4420 shows the control without Euro 6 and 4369 shows it with Euro 6, while 4368 hides
    // it even then.
    for (const auto& [level, euro6, shown] : {std::tuple {4420, false, true}, {4368, true, false},
                                              {4369, true, true}, {4386, false, false}})
        EXPECT_EQ(fastSoundShown(level, euro6), shown) << level;
}

} // namespace
