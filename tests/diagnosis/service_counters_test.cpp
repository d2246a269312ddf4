/*
 * Checks the service counters of block 2: the figures shown, the interval list read from the
 * settings lines, and the patches that write an interval or a reset. The functions are called with
 * blocks and lists built here, so no program state is needed.
 */
#include "pages/diagnosis/service_counters.h"

#include <gtest/gtest.h>

namespace {

EcuBlock block2(std::initializer_list<std::pair<int, qint32>> values)
{
    EcuBlock b;
    b.Values = QList<qint32>(16, 0);
    for (auto [i, v] : values)
        b.Values[i] = v;
    return b;
}

TEST(ServiceCounters, FiguresInHoursAndMinutes)
{
    // Value 9 is the interval in hours, value 7 the hours run towards it and value 10 the minutes
    // for both the first figure and the service. 100 h less 99 h 30 min leaves 0.30; 101 h 5 min
    // is 65 minutes over and gives " - 1.05" with the last flag set. An interval of 0 shows
    // dashes, and exactly 0.00 is not yet overdue.
    struct Case {
        EcuBlock b;
        ServiceFigures f;
    } cases[] {
        {block2({}), {" 0.00", " 0.00", " - - ", true, false}},
        {block2({{3, 12}, {10, 5}, {11, 59}}), {" 12.05", " 0.59", " - - ", true, false}},
        {block2({{9, 100}, {7, 99}, {10, 30}}), {" 0.30", " 0.00", " 0.30", false, false}},
        {block2({{9, 100}, {7, 100}}), {" 0.00", " 0.00", " 0.00", false, false}},
        {block2({{9, 100}, {7, 101}, {10, 5}}), {" 0.05", " 0.00", " - 1.05", false, true}},
        {block2({{3, 65535}, {10, 7}}), {" 65535.07", " 0.00", " - - ", true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serviceFigures(c.b), c.f) << c.f.toService.toStdString();
    EXPECT_EQ(hoursMinutesText(6000), "100.00");
    // A block without the values reads 0.
    EXPECT_EQ(serviceFigures(EcuBlock {}).toService, " - - ");
}

TEST(ServiceCounters, ListsComeFromTheLastKeyWithItemZeroForNoInterval)
{
    // The second LOW key replaces the first. Items are kept as written, including the leading zero
    // and the duplicate.
    const QStringList lines {"[CmbService]", "100|250|0250", "[CmbServiceLOW]", "50", "[CmbServiceLOW]", "250|250"};
    EXPECT_EQ(serviceIntervalItems(lines, "[CmbService]", "none"), (QStringList {"none", "100", "250", "0250"}));
    EXPECT_EQ(serviceIntervalItems(lines, "[CmbServiceLOW]", "none"), (QStringList {"none", "250", "250"}));
    EXPECT_FALSE(serviceIntervalItems({"[CmbService]"}, "[CmbService]", "none"));

    // The selection compares texts, so 250 does not match "0250".
    const QStringList items {"none", "100", "250", "0250", "250"};
    EXPECT_EQ(serviceIntervalSelection(items, 0), 0);
    EXPECT_EQ(serviceIntervalSelection(items, 250), 4); // the later of two equal items
    EXPECT_EQ(serviceIntervalSelection({"none", "0250"}, 250), -1);
    EXPECT_EQ(serviceIntervalSelection(items, 0x8000 + 100), -1); // no item spells it: cleared
    EXPECT_EQ(serviceIntervalSelection({}, 0), -1);
}

TEST(ServiceCounters, WritesCarryTheFlag)
{
    // 32768 is bit 15, the flag, added to the interval: 250 becomes 33018. No selection counts as
    // no interval.
    EXPECT_EQ(intervalChoicePatch(0, "none"), (ParamPatch {32768, 9, 0}));
    EXPECT_EQ(intervalChoicePatch(-1, ""), (ParamPatch {32768, 9, 0}));
    EXPECT_EQ(intervalChoicePatch(2, "250"), (ParamPatch {33018, 9, 0}));
    // An interval must fit into the 15 bits below the flag, so 32767 is the largest one accepted.
    for (const char* bad : {"abc", "-1", "32768", "2.5", ""})
        EXPECT_FALSE(intervalChoicePatch(1, QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(intervalChoicePatch(1, "32767"), (ParamPatch {65535, 9, 0}));
    EXPECT_EQ(gasResetPatch(), (ParamPatch {65535, 3, 0}));
    EXPECT_EQ(petrolResetPatch(), (ParamPatch {65535, 4, 0}));
    EXPECT_EQ(serviceRestartPatch(0), (ParamPatch {32768, 9, 0}));
    EXPECT_EQ(serviceRestartPatch(250), (ParamPatch {33018, 9, 0}));
}

}
