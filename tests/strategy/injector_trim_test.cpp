/*
 * Drives the injector trim code without a window. The fixture fills plain program state with blank
 * blocks and a zeroed map descriptor, and each test then sets a few values and reads back places,
 * colours, texts or posted patches. Edits go through one shared slot, state.link.PendingRequest:
 * an accepted edit leaves its request number there, and a non-zero number blocks the next edit.
 * Tests that edit twice therefore clear it in between.
 */
#include "pages/strategy/injector_trim.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

namespace {

using namespace EcuBlockIndex;

class InjectorTrim : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        // Blocks must have their size before gas() or live() hand out references into them. Four
        // cylinders is the starting count, and tests that need a higher row raise it.
        state.link.EcuBlocks = sizedBlocks(100);
        state.map.MapDescriptor = QByteArray(16, '\0');
        gas(1) = 4;
    }
    qint32& gas(int i) { return state.link.EcuBlocks[GasParameters].Values[i]; }
    qint32& live(int i) { return state.link.EcuBlocks[LiveData].Values[i]; }
    // Bit n of the mask stands for row n, so 0x12 links rows 1 and 4. The cast is needed because
    // QByteArray stores char.
    void link(quint8 mask) { state.map.MapDescriptor[MapDescriptorCylinderMaskByte] = char(mask); }

};

TEST_F(InjectorTrim, LayoutFollowsTheShownRowsAndMarksTheSecondBank)
{
    struct Case {
        int cylinders;
        double height;
        // Rows count from 0 here. For 6 cylinders the pair 3, 5 is the fourth to sixth injector,
        // and nullopt means that no bank marker is placed.
        std::optional<std::pair<int, int>> marked; // first and last marked row
    } cases[] {{4, 4530, std::nullopt}, {5, 5205, std::nullopt}, {6, 5880, std::pair {3, 5}},
               {7, 6555, std::pair {4, 6}}, {8, 7230, std::pair {4, 7}}, {0, 6000, std::nullopt}};
    // Each row adds 675 to a base of 1830, so 4 cylinders give 4 x 675 + 1830 = 4530. A count of 0
    // leaves that formula and yields 6000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cylinders);
        const TrimPopUpPlaces p = trimPopUpPlaces(9390, c.cylinders, c.cylinders);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.rows[0].number.top, 855);
        EXPECT_EQ(p.rows[1].number.top - p.rows[0].number.top, 675);
        EXPECT_EQ(p.rows[0].number.height, 600);
        // An ASSERT, because the lines below dereference the marker and must not run when it is
        // absent.
        ASSERT_EQ(p.bankMarker.has_value(), c.marked.has_value());
        if (!c.marked)
            continue;
        const auto [first, last] = *c.marked;
        EXPECT_EQ(p.bankMarker->top, p.rows[std::size_t(first)].number.top - 60);
        // The marker ends one full row pitch below the top of its last row, which is where the
        // next row would begin.
        EXPECT_EQ(p.bankMarker->bottom(), p.rows[std::size_t(last)].number.top + 675);
        EXPECT_EQ(p.bankMarker->left, 45);
        EXPECT_EQ(p.bankMarker->width, p.rows[0].number.left - 90);
    }
}

TEST_F(InjectorTrim, HeadersShareTheWidthPerMille)
{
    // A width of 10000 makes one per mille equal to 10, so the expected numbers can be read as
    // shares: the 80 between headers is 8 per mille.
    const TrimPopUpPlaces p = trimPopUpPlaces(10000, 8, 8);
    EXPECT_EQ(p.headers[0], (TwipsRect {530, 180, 950, 600}));
    EXPECT_EQ(p.headers[1].left, 530 + 950 + 80);
    EXPECT_EQ(p.headers[3].width, 5150);
    // The offset column from the offset header: 190, 600 (behind the
    // buttons), 200, 120 and 60 per mille.
    const TrimRowPlaces& r = p.rows[2];
    EXPECT_EQ(r.offset.left, p.headers[3].left);
    // The shares are taken from the offset header's width of 5150: 190 per mille is 978.5, 200 is
    // 1030, 120 is 618 and 60 is 309. Fractions are kept, hence the comparison as doubles.
    EXPECT_DOUBLE_EQ(r.offset.width, 978.5);
    EXPECT_DOUBLE_EQ(r.scroll.left, r.offset.left + 978.5 + 52);
    EXPECT_EQ(r.minus.left, r.scroll.left);
    EXPECT_DOUBLE_EQ(r.plus.left, r.minus.left + 1030 + 75);
    EXPECT_DOUBLE_EQ(r.plus.width, 970);
    EXPECT_DOUBLE_EQ(r.link.left, r.reset.left + 618 + 75);
    EXPECT_DOUBLE_EQ(r.padlock.left, r.link.left + 309 + 15);
    EXPECT_EQ(r.padlock.top, p.rows[2].number.top);
    // 9390 x 8 / 1000 = 75.12: the gap is 75.
    EXPECT_EQ(trimPopUpPlaces(9390, 8, 8).headers[0].left, 525);
}

TEST_F(InjectorTrim, NumberColoursHaveAThreeColourSchemeForFiveOfSix)
{
    using namespace Rgb;
    // The two schemes differ only at indexes 3 to 5. The last two entries are the same in both.
    const std::array<RgbColor, 8> three {Blue, Red, Green, Blue, Red, Green, Green, Yellow};
    const std::array<RgbColor, 8> four {Blue, Red, Green, Yellow, Blue, Red, Green, Yellow};
    EXPECT_EQ(injectorNumberColours(5, 6), three);
    EXPECT_EQ(injectorNumberColours(5, 5), four);
    EXPECT_EQ(injectorNumberColours(6, 6), four);
}

TEST_F(InjectorTrim, RowTextsReadTheValuesInReverseOrder)
{
    // Slots run downwards as rows go up: row r reads gas 16 - r and 24 - r, and live 7 - r and 15
    // - r. Row 1 therefore uses gas(15) and live(6).
    gas(16) = 1; // row 0 in use
    live(7) = 2459;
    live(15) = 5;
    gas(24) = -3;
    gas(15) = 0; // row 1 not in use
    live(6) = 3000;
    const InjectorRowTexts r0 = injectorRowTexts(state, 0);
    // The time is cut, not rounded: 2459 gives 2.45. The negative value at the end is cut towards
    // zero as well.
    EXPECT_EQ(r0.gas, QStringLiteral("2.45"));
    EXPECT_EQ(r0.petrol, QStringLiteral("0.00"));
    EXPECT_EQ(r0.offset, QStringLiteral("-3"));
    EXPECT_EQ(r0.state, QStringLiteral("1"));
    const InjectorRowTexts r1 = injectorRowTexts(state, 1);
    // Row 1 has a live value of 3000, yet the zero in gas(15) makes both of its times a bare 0
    // without decimals.
    EXPECT_EQ(r1.gas, QStringLiteral("0"));
    EXPECT_EQ(r1.petrol, QStringLiteral("0"));
    state.startup.DecimalSeparator = QStringLiteral(",");
    EXPECT_EQ(injectorRowTexts(state, 0).gas, QStringLiteral("2,45"));
    EXPECT_EQ(injectionTimeText(-2459, 1, QStringLiteral(".")), QStringLiteral("-2.45"));
}

TEST_F(InjectorTrim, AnEditOfALinkedRowReachesEveryLinkedRow)
{
    struct Case {
        const char* name;
        int row;
        TrimStep step;
        // Patches read value, slot, third field. The edited row comes first and the linked rows
        // follow, so the order of the list matters to the comparison.
        QList<ParamPatch> patches;
    } cases[] {
        {"plus on linked 2", 1, TrimStep::Plus, {{4, 23, 0}, {4, 20, 0}}},
        {"minus on unlinked 3", 2, TrimStep::Minus, {{-1, 22, 0}}},
        {"reset on linked 5", 4, TrimStep::Reset, {{0, 20, 0}, {0, 23, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.link.PendingRequest = 0;
        // Row 4 is edited below, which needs more than the four cylinders set by the fixture.
        gas(1) = 8;
        // The linked rows start from different offsets, 3 and -1. Plus on row 1 makes 4 and writes
        // that same 4 to slot 20, so linked rows take the edited row's result and not a step of
        // their own.
        gas(23) = 3;
        gas(20) = -1;
        gas(22) = 0;
        link(0x12); // injectors 2 and 5
        EXPECT_EQ(EditInjectorTrim(state, c.row, c.step, state.link.Connected), TrimEditResult::Posted);
        EXPECT_EQ(state.requests.Block3Patches, c.patches);
        EXPECT_EQ(state.link.PendingRequest, 7);
    }
    // A linked row above the cylinder count takes no part.
    EXPECT_EQ(trimPatches(2, 1, 0x12, 4), (QList<ParamPatch> {{2, 23, 0}}));
}

TEST_F(InjectorTrim, AStepPastTheTrimRangeOrWhileARequestIsPendingPostsNothing)
{
    const QList<ParamPatch> untouched = state.requests.Block3Patches;
    // The range is -30 to 30 with both ends allowed: 30 refuses a plus, while -29 may still step
    // down to -30.
    gas(24) = 30;
    EXPECT_EQ(EditInjectorTrim(state, 0, TrimStep::Plus, state.link.Connected), TrimEditResult::OutOfRange);
    gas(24) = -30;
    EXPECT_EQ(EditInjectorTrim(state, 0, TrimStep::Minus, state.link.Connected), TrimEditResult::OutOfRange);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.requests.Block3Patches, untouched);
    // A stored value already outside the range can still be reset.
    gas(24) = 2147483647;
    // The largest 32-bit value must be refused without the step overflowing. Reset does not depend
    // on the old value and yields 0.
    EXPECT_EQ(steppedOffset(gas(24), TrimStep::Plus), std::nullopt);
    EXPECT_EQ(steppedOffset(gas(24), TrimStep::Reset), 0);
    EXPECT_EQ(steppedOffset(-29, TrimStep::Minus), -30);

    state.link.PendingRequest = 2;
    EXPECT_EQ(EditInjectorTrim(state, 0, TrimStep::Reset, state.link.Connected), TrimEditResult::Ignored);
    EXPECT_FALSE(EditInjectorLink(state, 0, true, state.link.Connected));
    // A refused link click must leave the descriptor as it was, not just post nothing.
    EXPECT_EQ(injectorLinkMask(state.map.MapDescriptor), 0);
    EXPECT_EQ(state.link.PendingRequest, 2);
}

TEST_F(InjectorTrim, ALinkClickChangesOneBitOfTheDescriptorAndPosts39)
{
    link(0x81);
    EXPECT_TRUE(EditInjectorLink(state, 2, true, state.link.Connected));
    // Row 2 is bit 0x04, so 0x81 becomes 0x85. Clearing row 0 then gives 0x84, with the other bits
    // kept.
    EXPECT_EQ(injectorLinkMask(state.map.MapDescriptor), 0x85);
    EXPECT_EQ(state.link.PendingRequest, 39);
    state.link.PendingRequest = 0;
    EXPECT_TRUE(EditInjectorLink(state, 0, false, state.link.Connected));
    EXPECT_EQ(injectorLinkMask(state.map.MapDescriptor), 0x84);
    // A short descriptor has no mask to change.
    QByteArray shortDescriptor(4, '\0');
    setInjectorLink(shortDescriptor, 1, true);
    EXPECT_EQ(shortDescriptor, QByteArray(4, '\0'));
    EXPECT_EQ(injectorLinkMask(shortDescriptor), 0);
}

} // namespace
