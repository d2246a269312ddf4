/*
 * Checks the edits that turn a choice on the page into patches for the ECU blocks, and the
 * selections that read stored values back into a list index. A patch holds a value, an index and a
 * bit mask, where mask 0 replaces the whole value. An edit also names the request that sends it;
 * request 0 means there is nothing to send, with beep and refresh telling the page how to react.
 * The tests start from sampleBlocks() and overwrite just the values they depend on.
 */
#include "changeover_fixture.h"

#include "pages/changeover/changeover_modes.h"
#include "config/type_tables.h"
#include "support/recording_prompts.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangeoverModes, AnInjectorTypeLoadsItsValuesUnchanged)
{
    // From the configuration lines, as the program reads them: the code in
    // the key goes to value 4, line 2 to 6, line 3 (PWM on) to 8, line 4
    // (PWM off) to 7, line 6 to 36 and line 8 to block 15 value 0.
    const QStringList lines = {"[InjType_012]", "Fast", "2100", "3100", "1400", "5", "1003", "9", "77", "0"};
    ConfigData config;
    RecordingPrompts prompts;
    LeggiTipo_Inj_SensLevel_Lambda(lines, QString(), config, prompts);
    ASSERT_EQ(config.InjectorTypes.size(), 1);
    EXPECT_TRUE(prompts.shown.isEmpty());
    const ChangeoverEdit e = editTipoInj(config.InjectorTypes, 12);
    EXPECT_EQ(e.request, 57);
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{12, 4, 0}, {2100, 6, 0}, {1400, 7, 0}, {3100, 8, 0}, {1003, 36, 0}}));
    EXPECT_EQ(e.block15, (QList<ParamPatch> {{77, 0, 0}}));
    // A code that is not in the table gives request 0, so no partly filled set of patches can be
    // sent.
    EXPECT_EQ(editTipoInj(config.InjectorTypes, 13).request, 0);

    QList<EcuBlock> blocks = sampleBlocks();
    blocks[3].Values[4] = 12;
    // The result is the position of the stored code 12 in the list of codes, not the code itself.
    // A stored code missing from the list gives no value instead of -1.
    EXPECT_EQ(injectorTypeSelection({5, 12}, blocks), 1);
    EXPECT_EQ(injectorTypeSelection({5}, blocks), std::nullopt);
}

TEST(ChangeoverModes, MinimumOnTimeIsCutToEightWithTheEuroSixCopy)
{
    // The item is in milliseconds and is cut down to a multiple of 8 microseconds: 0.5 is 500,
    // stored as 496. The pedestal is added before the cut: 500 + 750 = 1250 gives 1248, whereas
    // adding it to 496 would give 1240.
    const struct {
        const char* item;
        bool euro6;
        QList<ParamPatch> patches;
    } cases[] {
        {"0.5", false, {{496, 36, 0}}},
        {"0.5", true, {{496, 36, 0}, {1248, 54, 0}}},
        {"0.75", true, {{744, 36, 0}, {1496, 54, 0}}},
        {"1", false, {{1000, 36, 0}}},
    };
    const QList<EcuBlock> blocks = sampleBlocks();
    const ChangeoverEditInput in {&blocks, ".", std::nullopt};
    for (const auto& c : cases) {
        const ChangeoverEdit e = editMinOn(c.item, in, c.euro6, 750);
        EXPECT_EQ(e.request, 7) << c.item;
        EXPECT_EQ(e.block3, c.patches) << c.item;
        EXPECT_FALSE(e.beep) << c.item;
    }
    // A text item is ignored silently, unlike a number that is too large, which beeps and
    // refreshes the list.
    EXPECT_EQ(editMinOn("short", in, true, 750).request, 0);
    EXPECT_FALSE(editMinOn("short", in, true, 750).beep);
    // 65.6 ms is more than the word of value 36 holds; with Euro-6 the
    // pedestal takes value 54 past it already at 64.9 ms.
    for (const auto& [item, euro6] : {std::pair {"65.6", false}, std::pair {"64.9", true}}) {
        const ChangeoverEdit e = editMinOn(item, in, euro6, 750);
        EXPECT_EQ(e.request, 0) << item;
        EXPECT_TRUE(e.beep && e.refresh) << item;
    }
    // Without Euro-6 there is no second value, and 64900 still fits a 16-bit word.
    EXPECT_EQ(editMinOn("64.9", in, false, 750).request, 7);
}

TEST(ChangeoverModes, HeatingOffIs127AndTheLampFollowsBitSeven)
{
    QList<EcuBlock> blocks = sampleBlocks();
    const ChangeoverEditInput in {&blocks, ".", std::nullopt};
    // Index 0 means off whatever its text says; from index 1 on the number in the text is stored.
    EXPECT_EQ(editRiscaInj(0, "No", in).block15, (QList<ParamPatch> {{127, 71, 0}}));
    const ChangeoverEdit e = editRiscaInj(2, "15", in);
    EXPECT_EQ(e.request, 54);
    EXPECT_EQ(e.block15, (QList<ParamPatch> {{15, 71, 0}}));
    EXPECT_EQ(editRiscaInj(2, "255", in).request, 54);
    EXPECT_TRUE(editRiscaInj(2, "256", in).beep); // a byte
    EXPECT_EQ(heatingLampColour(blocks), HeatingLampOff);
    blocks[1].Values[37] = 0x81;
    EXPECT_EQ(heatingLampColour(blocks), HeatingLampOn);
}

TEST(ChangeoverModes, AnInvertedHeaterPairIsSetFiveApart)
{
    QList<EcuBlock> blocks = sampleBlocks();
    // Value 44 holds the switch-in temperature and value 45 the switch-out temperature.
    blocks[3].Values[44] = 50;
    blocks[3].Values[45] = 55;
    const ChangeoverEditInput in {&blocks, ".", std::nullopt};
    // The temperature just chosen is kept and the other one gives way when In would lie above Out.
    // Choosing In 60 against Out 55 moves Out to 65; choosing Out 40 against In 50 moves In to 35.
    // An equal pair such as 65 and 65 is not inverted and stays.
    const struct {
        bool switchIn;
        const char* chosen;
        std::optional<QString> other;
        qint32 heaterIn, heaterOut;
    } cases[] {
        {true, "60", QStringLiteral("55"), 60, 65},
        {false, "40", QStringLiteral("50"), 35, 40},
        {false, "65", QStringLiteral("65"), 65, 65},
        {true, "70", QStringLiteral("65"), 70, 75},
        {true, "60", std::nullopt, 60, 65},  // the other list shows nothing: its stored 55
        {false, "45", std::nullopt, 40, 45}, // stored In 50
    };
    for (const auto& c : cases) {
        const ChangeoverEdit e = editHeaterTemperature(c.switchIn, c.chosen, c.other, in);
        EXPECT_EQ(e.request, 7) << c.chosen;
        // Both values are in the patches even when just one changes, so the stored pair always
        // matches what was checked.
        EXPECT_EQ(e.block3, (QList<ParamPatch> {{c.heaterIn, 44, 0}, {c.heaterOut, 45, 0}})) << c.chosen;
    }
}

TEST(ChangeoverModes, ServicesRewriteBothBitsAndResetTheCounter)
{
    // The two services live in different blocks, and both bits are written for each choice. Going
    // from one service to the other therefore clears the old bit in the same edit, and value 33 of
    // block 15 goes back to 0.
    const ChangeoverEdit off = editServizi(0);
    EXPECT_EQ(off.request, 25);
    EXPECT_EQ(off.block2, (QList<ParamPatch> {{0, 5, 0x40}}));
    EXPECT_EQ(off.block3, (QList<ParamPatch> {{0, 33, 8}}));
    EXPECT_EQ(off.block15, (QList<ParamPatch> {{0, 33, 0}}));
    EXPECT_EQ(editServizi(1).block3, (QList<ParamPatch> {{1, 33, 8}}));
    EXPECT_EQ(editServizi(2).block2, (QList<ParamPatch> {{1, 5, 0x40}}));
    EXPECT_EQ(editServizi(2).block3, (QList<ParamPatch> {{0, 33, 8}}));

    // The arguments are value 33 of block 3, value 5 of block 2 and the number of items in the
    // list. Both bits set together match no item, hence -1 in the last check.
    EXPECT_EQ(servicesSelection(0, 0, 3), 0);
    EXPECT_EQ(servicesSelection(0x08, 0, 3), 1);
    EXPECT_EQ(servicesSelection(0, 0x40, 3), 2);
    EXPECT_EQ(servicesSelection(0, 0x40, 2), -1); // marine engine: two items
    EXPECT_EQ(servicesSelection(0x08, 0x40, 3), -1);
}

TEST(ChangeoverModes, MonofuelEmergencyStartAndTheConfigurationId)
{
    EXPECT_EQ(editMonoFuelBit(1).block2, (QList<ParamPatch> {{1, 2, 0x80}}));
    EXPECT_EQ(editMonoFuelBit(1).request, 27);
    EXPECT_EQ(editEmergenza(1).block3, (QList<ParamPatch> {{1, 50, 0x04}}));
    QList<EcuBlock> blocks = sampleBlocks();
    blocks[15].Values[47] = 6;
    const ChangeoverEditInput in {&blocks, ".", std::nullopt};
    EXPECT_EQ(editConfSistemaId("7", in).block15, (QList<ParamPatch> {{7, 47, 0}}));
    // An item of -1 writes the stored id 6 back instead of storing -1.
    EXPECT_EQ(editConfSistemaId("-1", in).block15, (QList<ParamPatch> {{6, 47, 0}}));
    EXPECT_EQ(editConfSistemaId("x", in).request, 0);
}

TEST(ChangeoverModes, TheBitListsShowTheirOwnBitAndNothingBeforeARead)
{
    const struct {
        std::optional<int> (*selection)(const QList<EcuBlock>&);
        int block;
        int index;
        qint32 bit;
    } cases[] {
        {monoFuelSelection, 2, 2, 0x80},
        {emergencySelection, 3, 50, 0x04},
        {fuelSelection, 3, 33, 0x20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        QList<EcuBlock> blocks = sampleBlocks();
        // With its own bit clear and the other seven set, a selection that looked at a wrong or
        // wider mask would return 1 here.
        blocks[c.block].Values[c.index] = 0xFF & ~c.bit;
        EXPECT_EQ(c.selection(blocks), 0);
        blocks[c.block].Values[c.index] = c.bit;
        EXPECT_EQ(c.selection(blocks), 1);
        // Before a read the answer is no value, which the caller can tell from item 0, a bit that
        // was read as clear.
        blocks[c.block].Values.clear();
        EXPECT_EQ(c.selection(blocks), std::nullopt);
    }
}

TEST(ChangeoverModes, BitBoxesWriteOneBitEach)
{
    // Box numbers count from the first bit of their panel. Panel 2 starts at bit 0, so box 3 has
    // mask 8; panel 1 has two boxes starting at bit 5, so box 1 has mask 0x40 and box 2 does not
    // exist, which gives request 0.
    const auto& p = bitPanels();
    EXPECT_EQ(editBitBox(p[2], 3, true).block3, (QList<ParamPatch> {{1, 33, 8}}));
    EXPECT_EQ(editBitBox(p[2], 3, true).request, 7);
    EXPECT_EQ(editBitBox(p[2], 3, false).block3, (QList<ParamPatch> {{0, 33, 8}}));
    EXPECT_EQ(editBitBox(p[1], 1, true).block2, (QList<ParamPatch> {{1, 5, 0x40}}));
    EXPECT_EQ(editBitBox(p[1], 1, true).request, 27);
    EXPECT_EQ(editBitBox(p[3], 7, true).block3, (QList<ParamPatch> {{1, 50, 0x80}}));
    EXPECT_EQ(editBitBox(p[1], 2, true).request, 0);

    QList<EcuBlock> blocks = sampleBlocks();
    blocks[2].Values[2] = 0x81;
    // Box k shows bit k in this panel: 0x81 has bits 0 and 7 set, so the first and last boxes are
    // ticked.
    EXPECT_EQ(bitBoxStates(blocks, p[0]), (QList<bool> {true, false, false, false, false, false, false, true}));
    blocks[2].Values[5] = 0x20;
    EXPECT_EQ(bitBoxStates(blocks, p[1]), (QList<bool> {true, false}));
    EXPECT_FALSE(bitBoxStates({}, p[0]));
}

} // namespace
