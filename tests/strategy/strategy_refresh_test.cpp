/*
 * Checks the step from the last-read data to what the strategy page has to show. A Page gathers
 * lists, blocks, descriptor and access level, and plan() returns a plain description of
 * selections, fallback texts, enabled states and visibility, so no widgets are needed. Optional
 * fields matter throughout: an unset one means that the plan says nothing about that property.
 * Byte 15 picks the layout, while the other bytes and blocks supply the values. The lamps are
 * worked out separately from byte 15 and the blocks.
 */
#include "pages/strategy/strategy_page.h"

#include <gtest/gtest.h>

namespace {

using C = StrategyCombo;

// Sixteen blocks are needed because block 15 is read, and 80 values because slot 77 is used there.
QList<EcuBlock> blocks()
{
    QList<EcuBlock> b(16);
    for (EcuBlock& block : b)
        block.Values = QList<qint32>(80, 0);
    return b;
}

// Starts with everything at zero and an access level above the limit of 4385, so a test sets only
// what it is about.
struct Page {
    StrategyLists lists;
    QList<EcuBlock> ecu = blocks();
    StrategyRefreshInput input;
    Page()
    {
        input.descriptor = QByteArray(16, '\0');
        input.accessLevel = 4420;
        // Order matters: the texts belong to modes 1, 2 and 0 in turn, so mode 0 shows M7.
        input.sequenceModeTexts = {QStringLiteral("M5"), QStringLiteral("M6"), QStringLiteral("M7")};
        input.strNormale = QStringLiteral("N");
        input.strAnticipata = QStringLiteral("A");
    }
    void setByte(int i, quint8 v) { input.descriptor[i] = char(v); }
    StrategyRefreshPlan plan()
    {
        // Set at each call so that the pointer refers to this page's own blocks, even if the Page
        // has been copied.
        input.blocks = &ecu;
        return planStrategyRefresh(lists, input);
    }
    QStringList& list(C c) { return lists[comboSlot(c)]; }
};

const ComboRefresh& combo(const StrategyRefreshPlan& p, C c) { return p.combos[comboSlot(c)]; }

TEST(StrategyRefresh, AtLeastTakesTheLargerNeighbourAndEqualShowsTheValue)
{
    // The hysteresis takes the first item not below the value: 150 selects 200. The range start
    // wants an exact match, and byte 25 means 2500, which lies between the items and is shown as
    // text.
    Page page;
    page.list(C::SwtchIsteresi) = {"100", "200", "300"};
    page.list(C::GiriDa0) = {"2000", "3000"};
    page.ecu[3].Values[34] = 150;
    page.setByte(8, 25);
    StrategyRefreshPlan p = page.plan();
    EXPECT_EQ(combo(p, C::SwtchIsteresi).index, 1);
    EXPECT_EQ(combo(p, C::GiriDa0).index, -1);
    EXPECT_EQ(combo(p, C::GiriDa0).text, QStringLiteral("2500"));

    // 301 is above the largest item, so nothing is selected, and this combo has no fallback text
    // either.
    page.ecu[3].Values[34] = 301;
    EXPECT_EQ(combo(page.plan(), C::SwtchIsteresi).index, -1);
    EXPECT_FALSE(combo(page.plan(), C::SwtchIsteresi).text);
}

TEST(StrategyRefresh, RangeStartNeverMatchesAFractionRangeEndDoes)
{
    // Byte 25 stands for 2500. The range start compares that with 2550 and fails, while the range
    // end accepts 2550 because it scales down to the same 25.
    Page page;
    page.list(C::GiriDa0) = {"2550"};
    page.list(C::GiriFine0) = {"2550"};
    page.setByte(8, 25);
    page.setByte(0, 25);
    const StrategyRefreshPlan p = page.plan();
    EXPECT_EQ(combo(p, C::GiriDa0).index, -1);
    EXPECT_EQ(combo(p, C::GiriFine0).index, 0);

    page.list(C::GiriDa0) = {"3050"};
    page.setByte(8, 30); // what the item 3050 stores
    EXPECT_EQ(combo(page.plan(), C::GiriDa0).text, QStringLiteral("3000"));
}

TEST(StrategyRefresh, FallbackTextsUseTheDecimalSeparator)
{
    // The lists for the injection time are empty, so the text is what shows. 200 x 256 = 51200
    // gives 51,2, and 255 x 256 = 65280 is rounded to 65,3.
    Page page;
    page.input.decimalSeparator = QStringLiteral(",");
    page.list(C::TempoMortoGas) = {"0,25", "0,5"};
    struct Case {
        quint8 b9;
        const char* text;
    } cases[] {{200, "51,2"}, {255, "65,3"}};
    for (const Case& c : cases) {
        page.setByte(9, c.b9);
        const StrategyRefreshPlan p = page.plan();
        EXPECT_EQ(combo(p, C::TempoInjBen0).text, QLatin1String(c.text));
        EXPECT_EQ(combo(p, C::TempoInjBen1).text, QLatin1String(c.text));
    }
    page.ecu[15].Values[0] = 250;
    EXPECT_EQ(combo(page.plan(), C::TempoMortoGas).index, 0);
    page.ecu[15].Values[0] = 260;
    EXPECT_EQ(combo(page.plan(), C::TempoMortoGas).index, -1);
    EXPECT_EQ(combo(page.plan(), C::TempoMortoGas).text, QStringLiteral("0,26"));
}

TEST(StrategyRefresh, ItemsThatAreNoNumberNeverMatch)
{
    // The unreadable items stand first, so a match at index 1 shows that they are skipped without
    // shifting the index.
    Page page;
    page.list(C::SwtchIsteresi) = {"x", "100"};
    page.list(C::GiriMinimo) = {"?", "2000"};
    page.ecu[3].Values[34] = 50;
    page.setByte(6, 40);
    const StrategyRefreshPlan p = page.plan();
    EXPECT_EQ(combo(p, C::SwtchIsteresi).index, 1);
    EXPECT_EQ(combo(p, C::GiriMinimo).index, 1);
}

TEST(StrategyRefresh, ListOnlyCombosShowNoFallbackText)
{
    Page page;
    page.list(C::GiriMinimo) = {"1000"};
    page.list(C::GiriA) = {"1000"};
    // Bytes 40 and 44 mean 2000 and 2200. Neither is in the lists, and these combos then stay
    // without selection or text.
    page.setByte(6, 40);
    page.setByte(7, 44);
    const StrategyRefreshPlan p = page.plan();
    EXPECT_EQ(combo(p, C::GiriMinimo).index, -1);
    EXPECT_FALSE(combo(p, C::GiriMinimo).text);
    EXPECT_FALSE(combo(p, C::GiriA).text);
}

TEST(StrategyRefresh, StrategyCodesDecideTheLayout)
{
    Page page;
    // 0x44 is the high option 1 plus a bit from neither group, so the low side reads as option 0
    // and its combos are disabled.
    page.setByte(15, 0x44);
    StrategyRefreshPlan p = page.plan();
    EXPECT_EQ(p.high.on, 1);
    EXPECT_EQ(p.low.on, 0);
    EXPECT_EQ(p.frontSet, 0);
    EXPECT_TRUE(*combo(p, C::GiriDa0).enabled);
    EXPECT_FALSE(*combo(p, C::GiriDa1).enabled);
    for (C c : {C::GiriMinimo, C::GiriA, C::NumIniettateRientro, C::MinOnInjGasExit, C::SolSwitchBInjGas})
        EXPECT_FALSE(*combo(p, c).enabled);
    EXPECT_EQ(p.petrolDeadTimeEnabled, false);

    // 0xC3 holds 0xC2 in the high group and 0x01 in the low one. Neither is a known code, so no
    // option is marked and the range combos are disabled.
    page.setByte(15, 0xC3);
    p = page.plan();
    EXPECT_EQ(p.high.on, -1);
    EXPECT_EQ(p.low.on, -1);
    EXPECT_EQ(p.frontSet, 0);
    for (C c : {C::GiriDa0, C::GiriDa1, C::ValoreContr, C::GiriMinimo, C::MinOnInjGasExit})
        EXPECT_FALSE(*combo(p, c).enabled);
    EXPECT_FALSE(p.petrolDeadTimeEnabled);            // kept as it is
    EXPECT_FALSE(combo(p, C::TempoMortoBenz).enabled);

    // Both groups at option 3. This brings the second front set and the contribution range, and
    // enables the petrol dead time that the unknown codes left unset.
    page.setByte(15, 0x82 | 0x11);
    p = page.plan();
    EXPECT_EQ(p.high.on, 3);
    EXPECT_EQ(p.low.on, 3);
    EXPECT_EQ(p.frontSet, 1);
    EXPECT_TRUE(p.contribRangeVisible);
    EXPECT_FALSE(p.maxPowerRangeVisible);
    EXPECT_TRUE(p.giriFine1Visible);
    EXPECT_EQ(p.petrolDeadTimeEnabled, true);
    EXPECT_TRUE(*combo(p, C::MinOnInjGasExit).enabled);
}

TEST(StrategyRefresh, RangeEndFollowsTheAccessLevelInTheMaxPowerLayout)
{
    Page page;
    page.setByte(15, 0x40);
    // 4386 is the first level above the limit and 4369 lies below it, so both sides are covered.
    const qint32 levels[] {4369, 4386, 4420};
    for (qint32 level : levels) {
        page.input.accessLevel = level;
        const StrategyRefreshPlan p = page.plan();
        EXPECT_EQ(p.giriFine0Visible, level > 4385);
        EXPECT_EQ(p.contribAVisible, level > 4385);
        EXPECT_FALSE(p.giriFine1Visible);
    }
    // In the contribution layout the same fields are visible even at the low level.
    page.input.accessLevel = 4369;
    page.setByte(15, 0x80);
    EXPECT_TRUE(page.plan().contribAVisible);
    EXPECT_TRUE(page.plan().giriFine1Visible);
}

TEST(StrategyRefresh, RpmFromInjectorsDisablesTheMiddleOptions)
{
    Page page;
    // The value 3 switches the speed source and 1 does not. Disabling the middle options leaves
    // the stored selection marked, so both sides still report option 1.
    page.ecu[3].Values[33] = 0x03;
    page.setByte(15, 0x40 | 0x10);
    const StrategyRefreshPlan p = page.plan();
    EXPECT_FALSE(*combo(p, C::SwtchIsteresi).enabled);
    EXPECT_FALSE(p.high.middleEnabled);
    EXPECT_FALSE(p.low.middleEnabled);
    EXPECT_TRUE(p.high.noticeVisible);
    EXPECT_TRUE(p.low.noticeVisible);
    EXPECT_EQ(p.high.on, 1);
    EXPECT_EQ(p.low.on, 1);
    page.ecu[3].Values[33] = 0x01;
    EXPECT_TRUE(*combo(page.plan(), C::SwtchIsteresi).enabled);
}

TEST(StrategyRefresh, SequenceCaption)
{
    // A swapped map turns N into A only in mode 0. Modes 1 and 2 show their own text with N
    // whatever the map holds.
    Page page;
    page.ecu[3].Values[1] = 4;
    const int inOrder[] {0, 1, 2, 3}, swapped[] {1, 0, 2, 3};
    struct Case {
        const int* map;
        int mode;
        const char* caption;
    } cases[] {{inOrder, 0, "M7 (N)"}, {swapped, 0, "M7 (A)"}, {swapped, 1, "M5 (N)"}, {swapped, 2, "M6 (N)"}};
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            page.ecu[15].Values[6 + i] = c.map[i];
        page.ecu[15].Values[77] = c.mode;
        EXPECT_EQ(page.plan().sequenceCaption, QLatin1String(c.caption));
    }
    // The map is still swapped from the loop. With no cylinder nothing is compared, so the caption
    // falls back to N.
    page.ecu[3].Values[1] = 0;
    page.ecu[15].Values[77] = 0;
    EXPECT_EQ(page.plan().sequenceCaption, QStringLiteral("M7 (N)"));
}

TEST(StrategyRefresh, PetrolDeadTimeOffsetFromTheDefaultByte)
{
    Page page;
    // The caption is the plain difference from the default byte: 45 - 40 gives 5 %, 38 - 40 gives
    // -2 %. Without a default there is no caption.
    page.input.defaultPetrolDeadTime = 40;
    const std::pair<quint8, const char*> cases[] {{45, "5 %"}, {38, "-2 %"}, {40, "0 %"}};
    for (auto [b1, text] : cases) {
        page.setByte(1, b1);
        EXPECT_EQ(page.plan().tDeadBCaption, QLatin1String(text));
    }
    page.input.defaultPetrolDeadTime.reset();
    EXPECT_TRUE(page.plan().tDeadBCaption.isEmpty());
}

TEST(StrategyRefresh, OnOffListsAndBlock15Lists)
{
    Page page;
    fillFixedStrategyLists(page.lists, "off", "on");
    // Extra bits must not disturb the on/off lists: 0x03 still selects item 1.
    page.ecu[15].Values[5] = 0x03;
    page.ecu[2].Values[2] = 0x80;
    // 192 is two steps of 96, so index 2. The 51 in slot 74 falls between 50 and 100 and selects
    // nothing.
    page.ecu[15].Values[1] = 192;
    page.ecu[15].Values[74] = 51;
    const StrategyRefreshPlan p = page.plan();
    EXPECT_EQ(combo(p, C::MaxDutyEnter).index, 1);
    EXPECT_EQ(combo(p, C::MonoFuel).index, 1);
    EXPECT_EQ(combo(p, C::MaxDutyTime).index, 2);
    EXPECT_EQ(combo(p, C::MaxPIsteresiRpm).index, -1);
}

TEST(StrategyLamps, ShownByStrategyGreenByLiveBits)
{
    QList<EcuBlock> ecu = blocks();
    struct Case {
        quint8 b15;
        std::array<bool, 4> shown;
    } cases[] {
        {0x40, {false, true, false, false}},
        {0x82, {false, true, true, false}},
        {0x11, {true, false, false, false}},
    };
    // All blocks are zero in this loop, so a lamp may be shown but none is green. 0x82 shows two
    // lamps at once.
    for (const Case& c : cases) {
        const auto lamps = strategyLamps(c.b15, ecu);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(lamps[k].shown, c.shown[k]) << int(c.b15) << " lamp " << k;
            EXPECT_FALSE(lamps[k].green);
        }
    }
    // These bits make the lamps green. The value in block 15 also brings up lamp 3, which appears
    // even with a strategy byte of 0.
    ecu[15].Values[5] = 1;
    ecu[1].Values[37] = 0x60;
    ecu[1].Values[44] = 0x50;
    const auto lamps = strategyLamps(0x00, ecu);
    EXPECT_FALSE(lamps[0].shown);
    EXPECT_TRUE(lamps[3].shown);
    EXPECT_TRUE(lamps[3].green);
    EXPECT_TRUE(strategyLamps(0x10, ecu)[0].green);
    EXPECT_TRUE(strategyLamps(0x02, ecu)[1].green);
    EXPECT_TRUE(strategyLamps(0x80, ecu)[2].green);
}

} // namespace
