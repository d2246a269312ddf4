// The lambda page's list picks, its refresh from the blocks and its
// visibility by edition and access level.
#include "pages/compensation/lambda_settings.h"
#include "forms/shell_data.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

namespace {

namespace B = EcuBlockIndex;

// Slots 4 to 7 hold the front high, front low, rear high and rear low levels in millivolts, the
// order in which pickProbeType turns them into parameters 65 to 68. Slots 2 and 3 take the same 0
// and 1000 in each record built here.
TypeRecord type(const char* name, qint32 id, qint32 fh, qint32 fl, qint32 rh, qint32 rl)
{
    TypeRecord r;
    r.Name = QString::fromLatin1(name);
    r.Values[1] = id;
    r.Values[2] = 0;
    r.Values[3] = 1000;
    r.Values[4] = fh;
    r.Values[5] = fl;
    r.Values[6] = rh;
    r.Values[7] = rl;
    return r;
}

// Six types whose positions are their ids, as the sample configuration has them.
const QList<TypeRecord> Types {type("No probe", 0, 0, 0, 0, 0),        type("Narrow", 1, 700, 200, 700, 200),
                               type("Wide", 2, 1000, 500, 1000, 500),   type("Other", 3, 800, 200, 800, 200),
                               type("High", 4, 1400, 1000, 1400, 1000), type("Locked", 5, 900, 100, 900, 100)};

// Each test fills the blocks and hands them to the picks or to refresh(). GoogleTest builds a new
// fixture for each test, so nothing set in one test reaches the next.
class LambdaBlocks : public ::testing::Test {
protected:
    LambdaBlocks()
    {
        blocks = blankBlocks(90);
    }
    // Returns a reference into the list, so tests write parameters through it. Indexing does not
    // make a QList grow: after a test clears or shortens a block, the indexes it removed must not
    // be used here.
    qint32& b(int block, int index) { return blocks[block].Values[index]; }
    // Computes the page from the blocks as they stand at the call, so a test calls it again after
    // each change. The filter count and the delay list, in seconds, are what the selected
    // positions are looked up in.
    LambdaRefresh refresh(int filterItems = 4, QStringList delays = {"0", "0.5", "1", "2"},
                          qint32 level = AccessLevelFull, bool first = true)
    {
        LambdaRefreshInput in;
        in.blocks = &blocks;
        in.lambdaTypes = &Types;
        in.filterItems = filterItems;
        in.delayItems = delays;
        in.accessLevel = level;
        in.firstEdition = first;
        return lambdaRefresh(in);
    }
    QList<EcuBlock> blocks;
};

// One volt is 51 counts and the text keeps two decimals: 40 / 51 = 0.784 reads 0.78. The full byte
// reads 4.99, not 5. An offset text is the count less 127, so 127 reads 0 and 100 reads -27.
TEST(LambdaTexts, VoltsOffsetsAndDefaultLevels)
{
    const struct {
        qint32 count;
        const char* volts;
    } volts[] = {{51, "1"}, {40, "0.78"}, {22, "0.43"}, {0, "0"}, {255, "4.99"}};
    for (const auto& c : volts)
        EXPECT_EQ(lambdaVoltsText(c.count, "."), QString::fromLatin1(c.volts)) << c.count;
    EXPECT_EQ(lambdaVoltsText(40, ","), QStringLiteral("0,78"));
    EXPECT_EQ(lambdaOffsetText(127), QStringLiteral("0"));
    EXPECT_EQ(lambdaOffsetText(100), QStringLiteral("-27"));
    // A default level lies one count under the count that reads as the same voltage: 1000 mV gives
    // 50, while 51 counts read as 1 V.
    EXPECT_EQ(lambdaDefaultLevelCount(1000), 50);
    // 0 mV would be -1 and wrap to the top of the byte.
    EXPECT_EQ(lambdaDefaultLevelCount(0), 0);
    // 6000 mV would need more than a byte holds, so the count stops at 255.
    EXPECT_EQ(lambdaDefaultLevelCount(6000), 255);
}

// A list is the line below its key, split at the bars. The filter list gets the off text in front,
// so position 0 means no filter and the configured entries start at position 1.
TEST(LambdaLists, FilledFromTheConfigurationAndTheTypes)
{
    const LambdaListTexts texts {"Off", "On", {"unused", "probe", "other"}};
    const LambdaLists lists = lambdaLists({"[Ritardo attivazione Emulaz s]", "0|0.5|1", "[Filtro lambda]", "1|2|3"},
                                          Types, texts);
    EXPECT_EQ(lists.delay, QStringList({"0", "0.5", "1"}));
    EXPECT_EQ(lists.filter, QStringList({"Off", "1", "2", "3"}));
    EXPECT_EQ(lists.emulation, QStringList({"Off", "On"}));
    EXPECT_EQ(lists.input2, texts.inputUses);
    // The off text replaces the name of type 0 instead of being added before it, so a position in
    // the list still equals the type's id.
    EXPECT_EQ(lists.probeTypes, QStringList({"Off", "Narrow", "Wide", "Other", "High", "Locked"}));
    EXPECT_EQ(lists.errors, 0);

    // A key on the last line: one error, its list as it was; no type keys: only the off entry.
    const LambdaLists bad = lambdaLists({"[Filtro lambda]", "1|2", "[Ritardo attivazione Emulaz s]"}, {TypeRecord {}}, texts);
    EXPECT_EQ(bad.errors, 1);
    // A failed key leaves its list without a value and is counted, but the other lists are still
    // filled.
    EXPECT_FALSE(bad.delay);
    EXPECT_TRUE(bad.filter);
    EXPECT_EQ(bad.probeTypes, QStringList({"Off"}));
}

TEST_F(LambdaBlocks, InputFilterAndDelayPicks)
{
    // Parameter 70 holds two settings: the filter in the high four bits (3) and the use of input 2
    // in the low four (5). A pick of one must carry the other along, so filter 2 gives 0x25 and
    // input use 1 gives 0x31.
    b(B::LambdaEmulation, 70) = 0x35;
    const struct {
        const char* what;
        LambdaPick pick;
        // A patch is value, parameter index and bit mask; with mask 0 the value replaces the whole
        // parameter.
        ParamPatch patch;
    } cases[] = {
        {"filter 2", pickFilter(blocks, 2), {0x25, 70, 0}},
        {"input 2 at 1", pickInput2(blocks, 1), {0x31, 70, 0}},
        {"input 1 at 2", pickInput1(blocks, 2), {2, 69, 0}},
        {"delay 2.5", pickDelay(blocks, "2.5", "."), {2500, 64, 0}},
        {"delay 2,5 in a comma locale", pickDelay(blocks, "2,5", ","), {2500, 64, 0}},
        {"delay 2.5 in a comma locale", pickDelay(blocks, "2.5", ","), {2500, 64, 0}},
        {"delay 0", pickDelay(blocks, "0", "."), {0, 64, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pick.outcome, LambdaPick::Outcome::Post);
        EXPECT_EQ(c.pick.request, 40);
        EXPECT_EQ(c.pick.block11, QList<ParamPatch>({c.patch}));
    }
    // Beyond the filter's nibble, or a delay that is no number: refused.
    EXPECT_EQ(pickFilter(blocks, 16).outcome, LambdaPick::Outcome::Refuse);
    // 15 is the largest value four bits hold: 15 * 16 + 5 = 0xF5.
    EXPECT_EQ(pickFilter(blocks, 15).block11, QList<ParamPatch>({{0xF5, 70, 0}}));
    EXPECT_EQ(pickDelay(blocks, "soon", ".").outcome, LambdaPick::Outcome::Refuse);
    // An empty block: nothing.
    blocks[B::LambdaEmulation].Values.clear();
    EXPECT_EQ(pickFilter(blocks, 2).outcome, LambdaPick::Outcome::Ignore);
    EXPECT_EQ(pickInput1(blocks, 1).outcome, LambdaPick::Outcome::Ignore);
}

// One pick yields a patch for the type id in block 3 and 52 patches for block 11: four levels at
// parameters 65 to 68, then the 48 table cells at 16 to 63. Types 0 and 5 put the cells at 127,
// which reads as offset 0, and set the table tag to 1.
TEST_F(LambdaBlocks, ProbeTypePickStagesTheTypeItsLevelsAndTheCells)
{
    for (int position : {0, 5}) {
        SCOPED_TRACE(position);
        const LambdaPick pick = pickProbeType(blocks, Types, position);
        EXPECT_EQ(pick.request, 41);
        EXPECT_EQ(pick.block3, QList<ParamPatch>({{position, 38, 0}}));
        ASSERT_EQ(pick.block11->size(), 52);
        // The first four patches are the levels, so cell patches start at list position 4 while
        // their parameters start at 16.
        for (int i = 4; i < 52; ++i)
            EXPECT_EQ(pick.block11->at(i), (ParamPatch {127, 16 + (i - 4), 0}));
        EXPECT_EQ(pick.tableTag, QStringLiteral("1"));
    }
    // Type 2 (1000/500 mV): levels 50, 25, 50, 25; cells at the midpoint 37.5 -> 38.
    const LambdaPick wide = pickProbeType(blocks, Types, 2);
    ASSERT_EQ(wide.block11->size(), 52);
    EXPECT_EQ(wide.block11->mid(0, 4), QList<ParamPatch>({{50, 65, 0}, {25, 66, 0}, {50, 67, 0}, {25, 68, 0}}));
    EXPECT_EQ(wide.block11->at(4), (ParamPatch {38, 16, 0}));
    // The last of the 48 cells is parameter 16 + 47 = 63.
    EXPECT_EQ(wide.block11->at(51), (ParamPatch {38, 63, 0}));
    EXPECT_EQ(wide.tableTag, QStringLiteral("0"));
}

TEST_F(LambdaBlocks, ProbeTypeWithoutATypeRecordOrWithoutBlocks)
{
    // Position 6: no record carries id 6. The ECU's levels stay, the cells
    // go to the middle of its front levels.
    b(B::LambdaEmulation, 65) = 40;
    b(B::LambdaEmulation, 66) = 5;
    const LambdaPick pick = pickProbeType(blocks, Types, 6);
    EXPECT_EQ(pick.outcome, LambdaPick::Outcome::Post);
    EXPECT_EQ(pick.block3, QList<ParamPatch>({{6, 38, 0}}));
    ASSERT_EQ(pick.block11->size(), 48);
    // (40 + 5) / 2 = 22.5 gives 22, while 37.5 for type 2 gives 38: a half goes to the even
    // neighbour. With no level patches in front, the cells now start the list.
    EXPECT_EQ(pick.block11->first(), (ParamPatch {22, 16, 0}));

    // The pick writes to both blocks, so either one being empty makes it do nothing at all. Each
    // pass clears a fresh copy, which keeps the two cases apart.
    for (int emptied : {int(B::GasParameters), int(B::LambdaEmulation)}) {
        QList<EcuBlock> copy = blocks;
        copy[emptied].Values.clear();
        EXPECT_EQ(pickProbeType(copy, Types, 2).outcome, LambdaPick::Outcome::Ignore) << emptied;
    }
}

TEST_F(LambdaBlocks, EmulationSwitch)
{
    b(B::Settings, 2) = 0x04;
    // The 0x04 bit is looked at before the third argument: with 41 the answer is the OBD message
    // while the bit is set, and Ignore once it is clear. The switch posts only in the case with 0.
    EXPECT_EQ(pickEmulation(blocks, 1, 41).outcome, LambdaPick::Outcome::ObdMessage);
    b(B::Settings, 2) = 0;
    EXPECT_EQ(pickEmulation(blocks, 1, 41).outcome, LambdaPick::Outcome::Ignore);
    const LambdaPick on = pickEmulation(blocks, 1, 0);
    EXPECT_EQ(on.request, 27);
    // Mask 0x10 limits the patch to one bit of parameter 2, and the value is that bit's new state,
    // 1 or 0. The 0x04 bit in the same parameter is left alone.
    EXPECT_EQ(on.block2, QList<ParamPatch>({{1, 2, 0x10}}));
    EXPECT_EQ(pickEmulation(blocks, 0, 0).block2, QList<ParamPatch>({{0, 2, 0x10}}));
}

// Type 0 disables everything, even with emulation on. Type 5 locks only the front levels and tags
// the table 1. For type 2 the lists stay enabled without emulation, but the levels, the table and
// the delay need it.
TEST_F(LambdaBlocks, RefreshEnablesByTypeAndEmulation)
{
    const struct {
        qint32 typeId;
        bool emulation;
        bool front, rearAndTable, lists, delay;
        const char* tag;
    } cases[] = {
        {0, true, false, false, false, false, "0"},
        {5, true, false, true, true, true, "1"},
        {2, false, false, false, true, false, "0"},
        {2, true, true, true, true, true, "0"},
        {9, true, true, true, true, true, "0"}, // an id no type carries
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeId);
        // Parameter 38 is the one pickProbeType writes, and bit 0x10 of parameter 2 is the one
        // pickEmulation switches.
        b(B::GasParameters, 38) = c.typeId;
        b(B::Settings, 2) = c.emulation ? 0x10 : 0;
        const LambdaRefresh r = refresh();
        EXPECT_EQ(r.frontLevelsEnabled, c.front);
        EXPECT_EQ(r.rearAndTableEnabled, c.rearAndTable);
        EXPECT_EQ(r.listsEnabled, c.lists);
        EXPECT_EQ(r.delayEnabled, c.delay);
        EXPECT_EQ(r.tableTag, QString::fromLatin1(c.tag));
        EXPECT_EQ(r.emulationPosition, c.emulation ? 1 : 0);
    }
    b(B::GasParameters, 38) = 9;
    // An unknown id selects nothing in the type list, though the fields are enabled as for type 2.
    EXPECT_EQ(refresh().typePosition, -1);
}

TEST_F(LambdaBlocks, RefreshSelectionsAndTexts)
{
    // Filter 3 is among the four entries. The input 2 use of 5 and the input 1 use of 7 are beyond
    // their lists, so both come back as -1, no selection.
    b(B::LambdaEmulation, 70) = 0x35;
    b(B::LambdaEmulation, 69) = 7;
    b(B::LambdaEmulation, 65) = 51;
    b(B::LambdaEmulation, 66) = 40;
    b(B::LambdaEmulation, 67) = 22;
    // In block 11 the twelve rpm points take parameters 0 to 11, the four pressure points 12 to
    // 15, and the cells start at 16.
    b(B::LambdaEmulation, 16) = 127;
    b(B::LambdaEmulation, 17) = 100;
    b(B::LambdaEmulation, 0) = 800;
    b(B::LambdaEmulation, 12) = 300;
    LambdaRefresh r = refresh();
    EXPECT_EQ(r.input1, -1);
    EXPECT_EQ(r.input2, -1);
    EXPECT_EQ(r.filter, 3);
    EXPECT_EQ(r.levels[0], QStringLiteral("1"));
    EXPECT_EQ(r.levels[1], QStringLiteral("0.78"));
    EXPECT_EQ(r.levels[2], QStringLiteral("0.43"));
    EXPECT_EQ(r.rpmAxis[0], QStringLiteral("800"));
    EXPECT_EQ(r.pressureAxis[0], QStringLiteral("300"));
    // The high four bits now give filter 5, past the last of the four entries.
    b(B::LambdaEmulation, 70) = 0x55;
    EXPECT_EQ(refresh().filter, -1);

    // Type 5 makes the same cell counts read as offsets instead of volts.
    b(B::GasParameters, 38) = 5;
    r = refresh();
    EXPECT_EQ(r.cells[0], QStringLiteral("0"));
    EXPECT_EQ(r.cells[1], QStringLiteral("-27"));

    // The selected delay is the first entry that is not below the stored time, not the nearest
    // one: 700 ms selects 1 s although 0.5 s is closer. 2500 ms is past the last entry, 2 s, and
    // selects nothing.
    const struct {
        qint32 ms;
        int position;
    } delays[] = {{700, 2}, {2500, -1}, {0, 0}, {500, 1}};
    for (const auto& d : delays) {
        b(B::LambdaEmulation, 64) = d.ms;
        EXPECT_EQ(refresh().delay, d.position) << d.ms;
    }
}

TEST_F(LambdaBlocks, RefreshSkipsWhatAShortBlockLacks)
{
    // Parameters 0 to 19 exist. A field whose parameter is missing stays without a value, so the
    // page can tell it from a stored 0. The round brackets matter: braces would make a list of the
    // two numbers 20 and 0.
    blocks[B::LambdaEmulation].Values = QList<qint32>(20, 0);
    const LambdaRefresh r = refresh();
    EXPECT_TRUE(r.rpmAxis[11]);
    EXPECT_TRUE(r.cells[3]);  // parameter 19
    EXPECT_FALSE(r.cells[4]); // parameter 20
    EXPECT_FALSE(r.levels[0]);
    EXPECT_FALSE(r.delay);
    EXPECT_FALSE(r.filter);
}

// The switch belongs to protocol 11 and the label to protocol 6. Both need the first edition and
// full access, and in none of these cases do they show together.
TEST_F(LambdaBlocks, SwitchOrObdLabelByProtocolEditionAndLevel)
{
    const struct {
        qint32 protocol;
        qint32 level;
        bool first;
        bool switchShown, labelShown;
    } cases[] = {
        {11, AccessLevelFull, true, true, false},  {11, AccessLevelStandard, true, false, false},
        {6, AccessLevelFull, true, false, true},   {6, AccessLevelStandard, true, false, false},
        {11, AccessLevelFull, false, false, false}, {6, AccessLevelFull, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.level << " " << c.first);
        b(B::ObdData, 1) = c.protocol;
        const LambdaRefresh r = refresh(4, {}, c.level, c.first);
        EXPECT_EQ(r.switchVisible, c.switchShown);
        EXPECT_EQ(r.obdActiveVisible, c.labelShown);
    }
}

TEST(LambdaVisibility, ByEditionAndAccessLevel)
{
    // The flags are filled by position, so a member added or moved in LambdaPageVisibility shifts
    // the meaning of these four rows.
    LambdaPageVisibility firstFull {false, true, true, true, true, true, true, true};
    LambdaPageVisibility firstStandard {true, false, false, true, false, false, false, false};
    LambdaPageVisibility secondFull {true, false, true, false, false, false, false, true};
    LambdaPageVisibility secondStandard {true, false, false, false, false, false, false, false};
    EXPECT_EQ(lambdaPageVisibility(true, AccessLevelFull), firstFull);
    // 4386 gives the same page as the standard level; of the levels tried here, only
    // AccessLevelFull opens the rest.
    EXPECT_EQ(lambdaPageVisibility(true, 4386), firstStandard);
    EXPECT_EQ(lambdaPageVisibility(true, AccessLevelStandard), firstStandard);
    EXPECT_EQ(lambdaPageVisibility(false, AccessLevelFull), secondFull);
    EXPECT_EQ(lambdaPageVisibility(false, 4386), secondStandard);
}

} // namespace
