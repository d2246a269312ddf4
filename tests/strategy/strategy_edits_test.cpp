/*
 * Covers the functions that turn a choice on the strategy page into one edit, without any page or
 * program state. An edit carries either a full copy of the map descriptor with some bytes changed,
 * or a single parameter patch, and request() tells which number has to be posted. A request of 0
 * means that nothing is to be sent, and beep reports a value that was raised or refused. The tests
 * follow values through scaling, cutting and range checks, then through the option bits of byte
 * 15.
 */
#include "pages/strategy/strategy_page.h"

#include <gtest/gtest.h>

namespace {

QByteArray descriptor(std::initializer_list<std::pair<int, quint8>> bytes)
{
    QByteArray d(16, '\0');
    for (auto [i, v] : bytes)
        d[i] = char(v);
    return d;
}

// Reads the byte as unsigned. Codes such as 0x8C would come out negative where char is signed.
quint8 at(const StrategyEdit& e, int i) { return quint8(e.descriptor[i]); }

struct MinOnCase {
    const char* item;
    // The fields are a switch and two times. When the switch is on, the sum of the times is the
    // lowest value allowed.
    MinOnFloor floor;
    qint32 value;
    bool beep;
};

TEST(StrategyEdits, MinimumOnTimeIsCutToEightAndRaisedToTheFloor)
{
    const MinOnCase cases[] {
        {"2.5", {false, 0, 0}, 2496, false},
        {"2.5", {true, 1000, 250}, 2496, false},
        {"0.5", {true, 1000, 250}, 1248, true},
        {"0.5", {false, 1000, 250}, 496, false},
        {"0", {true, 1002, 250}, 1248, true},  // 156.5 rounds to 156
        {"0", {true, 1010, 250}, 1264, true},  // 157.5 rounds to 158
    };
    // An item is cut to a multiple of 8: 2.5 is 2500 and becomes 2496. The floor 1000 + 250 is
    // 156.25 eighths, rounded to 156 and stored as 1248, so 0.5 is raised with a beep. Exact
    // halves go to the even number.
    for (const MinOnCase& c : cases) {
        const StrategyEdit e = editMinOnInjGasExit(QString::fromLatin1(c.item), QStringLiteral("."), c.floor);
        SCOPED_TRACE(c.item);
        EXPECT_EQ(e.request(), 7);
        EXPECT_EQ(e.patch, (ParamPatch {c.value, 54, 0}));
        EXPECT_EQ(e.beep, c.beep);
    }
}

TEST(StrategyEdits, DescriptorCombosScaleTheirItemIntoOneByte)
{
    // Byte 7 starts at 9 so that the edit of the minimum can be seen to replace it.
    const QByteArray d = descriptor({{15, 0x4C}, {7, 9}});
    EXPECT_EQ(at(editGiriFine(d, "5550", "."), 0), 55);
    EXPECT_EQ(at(editGiriFine(d, "5500", "."), 0), 55);
    EXPECT_EQ(at(editGiriDa(d, "3050", "."), 8), 30);
    // Speeds here are stored in steps of 50: 2000 gives 40. The minimum also sets byte 7 to 4
    // steps more, which is 44.
    const StrategyEdit minimum = editGiriMinimo(d, "2000", ".");
    EXPECT_EQ(at(minimum, 6), 40);
    EXPECT_EQ(at(minimum, 7), 44);
    EXPECT_EQ(at(editGiriA(d, "2600", "."), 7), 52);
    // 10 is 10000 / 256 = 39.06, cut to 39. The next two use steps of 32: 1600 / 32 = 50 and 1280
    // / 32 = 40.
    EXPECT_EQ(at(editTempoInjBen(d, "10", "."), 9), 39);
    EXPECT_EQ(at(editValoreContr(d, "1,6", ","), 10), 50);
    EXPECT_EQ(at(editTempoMortoBenz(d, "1.28", "."), 1), 40);
    // The rest of the descriptor is the last-read image.
    EXPECT_EQ(at(editGiriFine(d, "5550", "."), 15), 0x4C);
    EXPECT_EQ(editGiriFine(d, "5550", ".").request(), 28);
}

TEST(StrategyEdits, ValuesThatFitNoByteOrAreNoNumberPostNothing)
{
    const QByteArray d = descriptor({});
    // Two kinds of refusal: a number outside 0 to 255 after scaling beeps, a text that is no
    // number stays silent. 25599 is the last speed that fits, as 255.
    struct Case {
        StrategyEdit edit;
        bool beep;
    } cases[] {
        {editGiriFine(d, "25600", "."), true},
        {editGiriFine(d, "25599", "."), false},
        {editGiriMinimo(d, "12600", "."), true}, // byte 6 = 252, +4 passes 255
        {editGiriDa(d, "-100", "."), true},
        {editTempoInjBen(d, "70", "."), true},
        {editGiriFine(d, "abc", "."), false},
        {editTempoMortoGas("x", "."), false},
        {editBlock15Number("", ".", 1), false},
    };
    EXPECT_EQ(cases[1].edit.request(), 28);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Case 1 is the one that posts and was checked above.
        if (i == 1)
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].edit.request(), 0);
        EXPECT_EQ(cases[i].edit.beep, cases[i].beep);
    }
}

TEST(StrategyEdits, HighOptionsApplyDefaultsOnlyOnARealChange)
{
    StrategyDefaults defaults;
    // 0x4C already holds option 1, so choosing it again keeps bytes 8, 0 and 9 as the user left
    // them.
    const QByteArray maxPower = descriptor({{15, 0x4C}, {8, 33}, {0, 77}, {9, 44}});
    const StrategyEdit same = editOptionHigh(maxPower, 1, defaults);
    EXPECT_EQ(same.request(), 28);
    EXPECT_EQ(at(same, 8), 33);
    EXPECT_EQ(at(same, 0), 77);
    EXPECT_EQ(at(same, 9), 44);

    // Going from 0x80 to 0x40 is a change of option, so the three bytes are overwritten with 50,
    // 90 and 39. The 0x0C bits survive.
    const QByteArray contribution = descriptor({{15, 0x8C}, {8, 33}, {0, 77}, {9, 44}});
    const StrategyEdit toMaxPower = editOptionHigh(contribution, 1, defaults);
    EXPECT_EQ(at(toMaxPower, 15), 0x4C);
    EXPECT_EQ(at(toMaxPower, 8), 50);
    EXPECT_EQ(at(toMaxPower, 0), 90);
    EXPECT_EQ(at(toMaxPower, 9), 39);

    // Options 2 and 3 differ only in bit 0x02, yet the move counts as a change and loads the other
    // set of defaults.
    const StrategyEdit secondForm = editOptionHigh(contribution, 3, defaults);
    EXPECT_EQ(at(secondForm, 15), 0x8E);
    EXPECT_EQ(at(secondForm, 8), 20);
    EXPECT_EQ(at(secondForm, 0), 50);
    EXPECT_EQ(at(secondForm, 9), 31);
}

TEST(StrategyEdits, OptionsTouchOnlyTheirOwnGroup)
{
    const QByteArray d = descriptor({{15, 0xFF}});
    const quint8 lowCodes[] {0x00, 0x10, 0x20, 0x11};
    const quint8 highCodes[] {0x00, 0x40, 0x80, 0x82};
    for (int i = 0; i < 4; ++i) {
        // Clearing with 0xCE removes bits 0x31 and clearing with 0x3D removes 0xC2. The groups do
        // not overlap, and 0x0C belongs to neither. Low option 3 on 0xFF gives 0xCE | 0x11 = 0xDF.
        EXPECT_EQ(at(editOptionLow(d, i), 15), (0xFF & 0xCE) | lowCodes[i]);
        EXPECT_EQ(at(editOptionHigh(d, i, {}), 15), (0xFF & 0x3D) | highCodes[i]);
        EXPECT_EQ(at(editOptionLow(descriptor({}), i), 15) & 0x0C, 0);
        EXPECT_EQ(at(editOptionHigh(descriptor({{15, 0x0C}}), i, {}), 15) & 0x0C, 0x0C);
    }
}

TEST(StrategyEdits, PetrolDeadTimeStepsAndDefault)
{
    StrategyDefaults defaults;
    // The second argument picks the action: 0 steps up, 1 steps down, 2 restores the default byte.
    EXPECT_EQ(at(editTDeadB(descriptor({{1, 10}}), 0, defaults, {}), 1), 11);
    EXPECT_EQ(at(editTDeadB(descriptor({{1, 10}}), 1, defaults, {}), 1), 9);
    const StrategyEdit atMax = editTDeadB(descriptor({{1, 48}}), 0, defaults, {});
    EXPECT_EQ(atMax.request(), 28); // still written, unchanged
    EXPECT_EQ(at(atMax, 1), 48);
    EXPECT_EQ(at(editTDeadB(descriptor({{1, 0}}), 1, defaults, {}), 1), 0);

    // The byte comes from hex digits 13 and 14, here 05. A text with only 13 digits or with
    // letters outside hex gives no value.
    const std::optional<quint8> byte = petrolDeadTimeFromBlk5(QStringLiteral("42011431000A05FF"));
    ASSERT_TRUE(byte);
    EXPECT_EQ(at(editTDeadB(descriptor({{1, 9}}), 2, defaults, byte), 1), 0x05);
    // Without a default byte there is nothing to restore, so no request is made.
    EXPECT_EQ(editTDeadB(descriptor({{1, 9}}), 2, defaults, std::nullopt).request(), 0);
    EXPECT_FALSE(petrolDeadTimeFromBlk5(QStringLiteral("42011431000A0")));
    EXPECT_FALSE(petrolDeadTimeFromBlk5(QStringLiteral("42011431000AZZ")));
}

TEST(StrategyEdits, BlockRecords)
{
    EXPECT_EQ(editMonoFuel(1).patch, (ParamPatch {1, 2, 0x80}));
    EXPECT_EQ(editMonoFuel(0).patch, (ParamPatch {0, 2, 0x80}));
    EXPECT_EQ(editMonoFuel(0).request(), 27);
    // Halves round to the even number: 2.5 becomes 2 and 3.5 becomes 4. The block 15 edit further
    // down cuts instead, so 3.9 becomes 3.
    EXPECT_EQ(editBlock3Rounded("2.5", ".", 34).patch, (ParamPatch {2, 34, 0}));
    EXPECT_EQ(editBlock3Rounded("3.5", ".", 55).patch, (ParamPatch {4, 55, 0}));
    EXPECT_EQ(editBlock3Rounded("150", ".", 34).request(), 7);
    EXPECT_EQ(editTempoMortoGas("0.25", ".").patch, (ParamPatch {250, 0, 0}));
    EXPECT_EQ(editTempoMortoGas("0.25", ".").request(), 54);
    EXPECT_EQ(editMaxDutyEnter(0).patch, (ParamPatch {0, 5, 1}));
    EXPECT_EQ(editMaxDutyEnter(1).patch, (ParamPatch {1, 5, 1}));
    EXPECT_EQ(editBlock15Number("3.9", ".", 76).patch, (ParamPatch {3, 76, 0}));
    EXPECT_EQ(editBlock15Number("192", ".", 1).patch, (ParamPatch {192, 1, 0}));
}

} // namespace
