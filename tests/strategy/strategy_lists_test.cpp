/*
 * Checks how text lines of keys and values become the item lists of the strategy combos and the
 * defaults used by its edits. A key claims the lines after it, and one value line can fill several
 * combos. Reading carries on past bad input: errors are counted and whatever was valid is kept.
 * The fixed lists need no input lines beyond the two on/off texts.
 */
#include "pages/strategy/strategy_page.h"

#include <gtest/gtest.h>

namespace {

using C = StrategyCombo;

// No value means the combo was not filled at all. A value with zero items means that it was filled
// from an empty line.
const std::optional<QStringList>& filled(const StrategyListFill& f, C c) { return f.lists[comboSlot(c)]; }

TEST(StrategyLists, MillisecondListsFillBothDeadTimeCombos)
{
    // Items are given in thousandths and shown without trailing zeros: 500 becomes 0,5.
    const StrategyListFill f = RiempiCmbSwtch({"[TMORTOINJ]", "0|250|500"}, ",");
    EXPECT_EQ(f.errors, 0);
    const QStringList expected {"0", "0,25", "0,5"};
    EXPECT_EQ(filled(f, C::TempoMortoBenz), expected);
    EXPECT_EQ(filled(f, C::TempoMortoGas), expected);
    EXPECT_FALSE(filled(f, C::GiriDa0));
}

TEST(StrategyLists, KeysTakeTheirOwnValueLines)
{
    // The first line after the maximum power key fills the start and end combos of range 0, the
    // second those of range 1. The pedestal key skips its first line, so 9|9 is not used.
    const StrategyListFill f = RiempiCmbSwtch({"[RPMperMaxPower]", "3000|3500", "2000|2500",
                                               "[Piedistallo Tempo Inj minimo us]", "9|9", "1000|1500",
                                               "[RPMperMinPower]", "1000|1200", "[RPMperMinPower]", "1500"},
                                              ".");
    EXPECT_EQ(f.errors, 0);
    EXPECT_EQ(filled(f, C::GiriDa0), (QStringList {"3000", "3500"}));
    EXPECT_EQ(filled(f, C::GiriFine0), (QStringList {"3000", "3500"}));
    EXPECT_EQ(filled(f, C::GiriDa1), (QStringList {"2000", "2500"}));
    EXPECT_EQ(filled(f, C::GiriFine1), (QStringList {"2000", "2500"}));
    EXPECT_EQ(filled(f, C::MinOnInjGasExit), (QStringList {"1", "1.5"}));
    EXPECT_EQ(filled(f, C::GiriMinimo), (QStringList {"1500"})); // the last occurrence wins
}

TEST(StrategyLists, BadLinesCountOneErrorPerControlAndKeepEarlierItems)
{
    const StrategyListFill last = RiempiCmbSwtch({"[CONTRIBUTO]", "32", "[RPMperMaxPower]"}, ".");
    // The key stands last and has no value lines. The two missing lines feed two combos each,
    // which makes four errors.
    EXPECT_EQ(last.errors, 4);
    EXPECT_FALSE(filled(last, C::GiriDa0));
    EXPECT_EQ(filled(last, C::ValoreContr), (QStringList {"0.032"}));

    const StrategyListFill bad = RiempiCmbSwtch({"[TMORTOINJ]", "250|x|500"}, ".");
    // The bad item x ends the list: 250 before it stays, 500 after it is not added. Two combos
    // share the line, hence two errors.
    EXPECT_EQ(bad.errors, 2);
    EXPECT_EQ(filled(bad, C::TempoMortoBenz), (QStringList {"0.25"}));

    const StrategyListFill empty = RiempiCmbSwtch({"[CmbNumIniettateRientro]", ""}, ".");
    // Comparing with an empty list also fails if the combo was left unfilled, so this proves that
    // the empty line was accepted.
    EXPECT_EQ(filled(empty, C::NumIniettateRientro), QStringList {});
}

TEST(StrategyLists, FixedLists)
{
    StrategyLists lists;
    fillFixedStrategyLists(lists, "no", "yes");
    EXPECT_EQ(lists[comboSlot(C::MonoFuel)], (QStringList {"no", "yes"}));
    // 76 items from 0 to 7200 make steps of 96. The speed list has 16 items up to 750, in steps of
    // 50.
    EXPECT_EQ(lists[comboSlot(C::MaxDutyTime)].size(), 76);
    EXPECT_EQ(lists[comboSlot(C::MaxDutyTime)].last(), "7200");
    EXPECT_EQ(lists[comboSlot(C::MaxDutyIsteresi)].size(), 51);
    EXPECT_EQ(lists[comboSlot(C::MaxPIsteresiTinj)].last(), "4800");
    EXPECT_EQ(lists[comboSlot(C::MaxPIsteresiRpm)].size(), 16);
    EXPECT_EQ(lists[comboSlot(C::MaxPIsteresiRpm)].last(), "750");
}

TEST(StrategyDefaultsTest, KeysReplaceDefaultsOnlyWithWholeBytes)
{
    // With no lines the built-in values stand. The three figures of a set go to descriptor bytes
    // 8, 0 and 9 when an option changes.
    const StrategyDefaults none = SettaDeffoInit({});
    EXPECT_EQ(none.MaxPowerDefaults, (std::array<qint32, 3> {50, 90, 39}));
    EXPECT_EQ(none.ContribDefaults, (std::array<qint32, 3> {20, 50, 31}));
    EXPECT_EQ(none.TDeadBMin, 0);
    EXPECT_EQ(none.TDeadBMax, 48);

    // A repeated key replaces the earlier set, so 4, 5, 6 wins over 1, 2, 3.
    const StrategyDefaults set = SettaDeffoInit({"[maxpowdef]", "40", "80", "30", "[contridef]", "1", "2", "3",
                                                 "[minmaxtdeadben]", "5", "60", "[contridef]", "4", "5", "6"});
    EXPECT_EQ(set.MaxPowerDefaults, (std::array<qint32, 3> {40, 80, 30}));
    EXPECT_EQ(set.ContribDefaults, (std::array<qint32, 3> {4, 5, 6}));
    EXPECT_EQ(set.TDeadBMin, 5);
    EXPECT_EQ(set.TDeadBMax, 60);

    // One bad figure rejects the whole set: 300 does not fit a byte, so the valid 80 and 30 are
    // dropped as well. 1.5 fails for not being whole.
    const StrategyDefaults bad = SettaDeffoInit({"[maxpowdef]", "300", "80", "30", "[contridef]", "1.5", "2", "3",
                                                 "[minmaxtdeadben]", "x"});
    EXPECT_EQ(bad.MaxPowerDefaults, (std::array<qint32, 3> {50, 90, 39}));
    EXPECT_EQ(bad.ContribDefaults, (std::array<qint32, 3> {20, 50, 31}));
    EXPECT_EQ(bad.TDeadBMax, 48);
}

} // namespace
