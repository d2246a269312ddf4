/*
 * Checks the engine mode edits, the refresh plan that shows the stored modes, and the search for
 * the preset whose id is stored. The modes are single bits spread over blocks 2, 3, 15 and 20, and
 * several share one value, so edits patch through masks and some depend on bits of another mode.
 * blocksWith sets up those bits and planFor wraps the plan call. The preset tests run the search
 * first on a table of ids and then on real files in a scratch folder.
 */
#include "changeover_fixture.h"
#include "support/test_paths.h"

#include "pages/changeover/engine_modes.h"
#include "pages/changeover/system_presets.h"
#include "support/scratch_folder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A member's name gives the block and the value it goes to; blocksWith makes the connection.
struct Bits {
    qint32 b2v2 = 0, b3v33 = 0, b3v50 = 0, b15v5 = 0, b20v0 = 0;
};

// The five values are overwritten whole, so a flag that a case does not name is 0 whatever the
// sample blocks hold.
QList<EcuBlock> blocksWith(const Bits& b)
{
    QList<EcuBlock> blocks = sampleBlocks();
    blocks[2].Values[2] = b.b2v2;
    blocks[3].Values[33] = b.b3v33;
    blocks[3].Values[50] = b.b3v50;
    blocks[15].Values[5] = b.b15v5;
    blocks[20].Values[0] = b.b20v0;
    return blocks;
}

TEST(EngineModes, StartStopAndHybridWriteTheirBitsAndThePresetTemperature)
{
    EXPECT_EQ(editStartStop(1).block3, (QList<ParamPatch> {{1, 50, 0x08}}));
    EXPECT_EQ(editStartStop(0).block3, (QList<ParamPatch> {{0, 50, 0x08}}));
    EXPECT_EQ(editStartStop(1).request, 7);

    // Hybrid needs both bits, and the two are written on each choice so that leaving hybrid clears
    // 0x40. The preset temperature goes to value 56 for index 2 alone; index -1 writes the same as
    // index 0.
    const struct {
        int index;
        std::optional<qint32> preset;
        QList<ParamPatch> patches;
    } cases[] {
        {0, 40, {{0, 50, 0x08}, {0, 50, 0x40}}},
        {1, 40, {{1, 50, 0x08}, {0, 50, 0x40}}},
        {2, 40, {{1, 50, 0x08}, {1, 50, 0x40}, {40, 56, 0}}},
        // No preset value: the stored temperature stays.
        {2, std::nullopt, {{1, 50, 0x08}, {1, 50, 0x40}}},
        {-1, 40, {{0, 50, 0x08}, {0, 50, 0x40}}},
    };
    for (const auto& c : cases) {
        const ChangeoverEdit e = editStartStopHybrid(c.index, c.preset);
        EXPECT_EQ(e.request, 7) << c.index;
        EXPECT_EQ(e.block3, c.patches) << c.index;
    }
}

TEST(EngineModes, HotStartOffKeepsTheStoredThreshold)
{
    QList<EcuBlock> blocks = sampleBlocks();
    blocks[15].Values[70] = 55;
    ChangeoverEditInput in;
    in.blocks = &blocks;
    // "Off" is no number, so the stored 55 is written back and the threshold survives while bit 7
    // is cleared.
    EXPECT_EQ(editPartenzaCaldo(0, "Off", in).block15, (QList<ParamPatch> {{0, 5, 0x80}, {55, 70, 0}}));
    const ChangeoverEdit on = editPartenzaCaldo(2, "40", in);
    EXPECT_EQ(on.request, 54);
    // The bit's value is given here as the mask itself, 0x80, and not as 1.
    EXPECT_EQ(on.block15, (QList<ParamPatch> {{0x80, 5, 0x80}, {40, 70, 0}}));
    EXPECT_EQ(editPartenzaCaldo(2, "warm", in).request, 0);
    EXPECT_EQ(editHybridGradi("35", in).block3, (QList<ParamPatch> {{35, 56, 0}}));
    EXPECT_EQ(editHybridGradi("", in).request, 0);
}

TEST(EngineModes, MultiAirModeTwoOnATurboEngineIsOff)
{
    // The modes are in different blocks, and both bits are patched on each choice so that one mode
    // replaces the other. On a turbo engine, bit 0x40 of value 33, mode 2 still sends request 57
    // but with both bits cleared, and the message becomes due.
    const struct {
        int index;
        bool turbo;
        qint32 mode1, mode2;
    } cases[] {
        {0, false, 0, 0},
        {1, false, 0x40, 0},
        {2, false, 0, 0x10},
        {2, true, 0, 0},
        {1, true, 0x40, 0},
    };
    for (const auto& c : cases) {
        const QList<EcuBlock> blocks = blocksWith({.b3v33 = c.turbo ? 0x40 : 0});
        const ChangeoverEdit e = editMultiAir(c.index, blocks);
        EXPECT_EQ(e.request, 57) << c.index;
        EXPECT_EQ(e.block15, (QList<ParamPatch> {{c.mode1, 5, 0x40}})) << c.index;
        EXPECT_EQ(e.block3, (QList<ParamPatch> {{c.mode2, 50, 0x10}})) << c.index;
        EXPECT_EQ(multiAirTurboMessageDue(c.index, blocks), c.index == 2 && c.turbo) << c.index;
    }
}

TEST(EngineModes, ValvetronicRefusalsAndTheBlockTwentyBit)
{
    constexpr qint32 Obd = 0x04, Adapt = 0x08, Map = 0x20;
    // MultiAir mode 2 (0x10) refuses both on and off. For on, Adapt with bit 0 of b3v50 clear is
    // decided by Obd and Euro-6 and does not reach the map test, which is why Adapt with Map
    // passes on Euro-6. In the other cases Map refuses with 76. Adapt with Obd on Euro-6 also
    // needs bit 0x04 of block 20, which is patched when it is still clear.
    const struct {
        const char* name;
        int index;
        Bits bits;
        bool euro6;
        // 0 is a refusal, 54 sends block 15 alone, and 101 is used when block 20 is patched too.
        qint32 request;
        QList<ParamPatch> block20;
        // The notice goes with an accepted edit that changes block 20: 76 when the bit is set, 77
        // when it is cleared. 0 means no notice.
        int notice;
        QList<int> refusal;
    } cases[] {
        {"adaptivity, obd, euro6", 1, {.b2v2 = Adapt | Obd}, true, 101, {{4, 0, 0x04}}, 76, {}},
        {"the same, bit already set", 1, {.b2v2 = Adapt | Obd, .b20v0 = 0x04}, true, 54, {}, 0, {}},
        {"the same without euro6", 1, {.b2v2 = Adapt | Obd}, false, 0, {}, 0, {74, 75}},
        {"adaptivity without obd", 1, {.b2v2 = Adapt}, false, 0, {}, 0, {73, 75}},
        {"adaptivity without obd, euro6", 1, {.b2v2 = Adapt | Map}, true, 54, {}, 0, {}},
        {"obd active", 1, {.b2v2 = Adapt | Obd, .b3v50 = 0x01}, false, 54, {}, 0, {}},
        {"map flag", 1, {.b2v2 = Map}, true, 0, {}, 0, {76}},
        {"obd active with the map flag", 1, {.b2v2 = Adapt | Obd | Map, .b3v50 = 0x01}, true, 0, {}, 0, {76}},
        {"nothing set", 1, {}, false, 54, {}, 0, {}},
        {"off, euro6, bit set", 0, {.b20v0 = 0x04}, true, 101, {{0, 0, 0x04}}, 77, {}},
        {"off without euro6", 0, {.b20v0 = 0x04}, false, 54, {}, 0, {}},
        {"off, MultiAir mode 2", 0, {.b3v50 = 0x10}, true, 0, {}, 0, {70}},
        {"on, MultiAir mode 2", 1, {.b3v50 = 0x10}, true, 0, {}, 0, {70}},
    };
    for (const auto& c : cases) {
        const ChangeoverEdit e = editValvetronik(c.index, blocksWith(c.bits), c.euro6);
        EXPECT_EQ(e.request, c.request) << c.name;
        EXPECT_EQ(e.block20, c.block20) << c.name;
        EXPECT_EQ(e.noticeEntry, c.notice) << c.name;
        EXPECT_EQ(e.refusalLines, c.refusal) << c.name;
        // A refused edit asks for a refresh so that the list returns to the stored state instead
        // of keeping the choice that was turned down.
        if (c.request)
            EXPECT_EQ(e.block15, (QList<ParamPatch> {{c.index, 5, 0x08}})) << c.name;
        else
            EXPECT_TRUE(e.refresh) << c.name;
    }
    // The MultiAir refusal is marked plain and the map refusal is not, so a caller can present the
    // two differently.
    EXPECT_TRUE(editValvetronik(0, blocksWith({.b3v50 = 0x10}), true).plainRefusal);
    EXPECT_FALSE(editValvetronik(1, blocksWith({.b2v2 = Map}), true).plainRefusal);
}

// The input holds pointers, so the item lists are static and the blocks must live until
// planEngineModes returns.
EngineModesPlan planFor(const QList<EcuBlock>& blocks, qint32 level, qint32 generation = 0)
{
    static const QStringList hybrid {"20", "30", "40"};
    static const QStringList hot {"Off", "30", "50"};
    EngineModesInput in;
    in.blocks = &blocks;
    in.hybridItems = &hybrid;
    in.hotStartItems = &hot;
    in.accessLevel = level;
    in.hardwareGeneration = generation;
    in.off = "Off";
    in.mode1 = "Mode 1";
    in.mode2 = "Mode 2";
    return planEngineModes(in);
}

TEST(EngineModes, TheRefreshShowsStartStopAndHybrid)
{
    // Hybrid without start/stop (0x40 alone) fits none of the three items and gives -1, while the
    // plain start/stop list shows 0. The temperature is visible when the three-state list stands
    // on hybrid or the level is 4420; 4386 is not enough.
    const struct {
        qint32 b3v50;
        qint32 level;
        int startStop, threeState;
        bool temperatureShown;
    } cases[] {
        {0x00, 4369, 0, 0, false},
        {0x00, 4420, 0, 0, true},
        {0x08, 4386, 1, 1, false},
        {0x48, 4369, 1, 2, true},
        {0x48, 4386, 1, 2, true},
        {0x40, 4369, 0, -1, false},
        {0x40, 4420, 0, -1, true},
    };
    for (const auto& c : cases) {
        QList<EcuBlock> blocks = blocksWith({.b3v50 = c.b3v50});
        const EngineModesPlan p = planFor(blocks, c.level);
        EXPECT_EQ(p.startStop, c.startStop) << c.b3v50;
        EXPECT_EQ(p.startStopHybrid, c.threeState) << c.b3v50;
        EXPECT_EQ(p.hybridGradiVisible, c.temperatureShown) << c.b3v50 << " " << c.level;
    }
    QList<EcuBlock> blocks = sampleBlocks();
    // The next item above is taken: 25 shows 30, and 41 is beyond the last item.
    for (const auto& [stored, item] : {std::pair {25, 1}, std::pair {40, 2}, std::pair {41, -1}}) {
        blocks[3].Values[56] = stored;
        EXPECT_EQ(planFor(blocks, 4369).hybridGradi, item) << stored;
    }
}

TEST(EngineModes, TheRefreshRebuildsTheMultiAirList)
{
    // The third item is offered at level 4420 or when mode 2 is already stored, but not for
    // generations 3 and 5, where a stored mode 2 shows item 0. Below 4420 a stored mode 2 keeps
    // its item, but the list is hidden. With both bits set mode 1 is shown. The caption follows
    // the item count: 60 for two, 67 for three.
    const struct {
        const char* name;
        Bits bits;
        qint32 level, generation;
        int items, selection, caption;
        bool shown;
    } cases[] {
        {"plain", {}, 4369, 0, 2, 0, 60, true},
        {"full level", {}, 4420, 0, 3, 0, 67, true},
        {"full level, other generation", {}, 4420, 3, 2, 0, 60, true},
        {"mode 2 below full", {.b3v50 = 0x10}, 4386, 0, 3, 2, 67, false},
        {"mode 2 at full", {.b3v50 = 0x10}, 4420, 1, 3, 2, 67, true},
        {"both modes", {.b3v50 = 0x10, .b15v5 = 0x40}, 4420, 0, 3, 1, 67, true},
        {"mode 1", {.b15v5 = 0x40}, 4369, 0, 2, 1, 60, true},
        {"mode 2, other generation", {.b3v50 = 0x10}, 4420, 5, 2, 0, 60, true},
    };
    for (const auto& c : cases) {
        const EngineModesPlan p = planFor(blocksWith(c.bits), c.level, c.generation);
        ASSERT_TRUE(p.multiAirItems) << c.name;
        EXPECT_EQ(p.multiAirItems->size(), c.items) << c.name;
        EXPECT_EQ(p.multiAir, c.selection) << c.name;
        EXPECT_EQ(p.multiAirCaption, c.caption) << c.name;
        EXPECT_EQ(p.multiAirVisible, c.shown) << c.name;
    }
}

TEST(EngineModes, TheRefreshShowsValvetronicAndHotStart)
{
    QList<EcuBlock> blocks = blocksWith({.b15v5 = 0x08});
    blocks[15].Values[70] = 40;
    EngineModesPlan p = planFor(blocks, 4369);
    EXPECT_EQ(p.valvetronik, 1);
    EXPECT_EQ(p.hotStart, 0); // bit 7 clear: off whatever the threshold
    // The whole value is replaced, so bit 0x08 goes and Valvetronic turns to 0 in the same step as
    // hot start becomes active. The threshold 40 then shows the next item above, 50.
    blocks[15].Values[5] = 0x80;
    p = planFor(blocks, 4369);
    EXPECT_EQ(p.valvetronik, 0);
    EXPECT_EQ(p.hotStart, 2);
    blocks[15].Values[70] = 90;
    EXPECT_EQ(planFor(blocks, 4369).hotStart, -1);

    const QList<EcuBlock> none;
    p = planFor(none, 4420);
    // These are optionals, so the test is whether a value is present; a selection of 0 would make
    // it fail.
    EXPECT_FALSE(p.startStop || p.valvetronik || p.multiAirItems || p.hotStart);
}

TEST(SystemPresets, TheFirstPresetHoldingTheStoredIdIsShown)
{
    // "gone" has no id and "zero" has the id 0; the two must not be confused when the stored id is
    // 0.
    const QHash<QString, std::optional<qint32>> ids {
        {"A", 6}, {"B", 2}, {"C", 2}, {"gone", std::nullopt}, {"zero", 0}};
    QStringList read;
    const auto idOf = [&](const QString& name) {
        read << name;
        return ids.value(name);
    };
    // B and C share the id 2, and the earlier one in the list is shown.
    EXPECT_EQ(presetSelection({"A", "B", "C"}, 2, idOf), 1);
    EXPECT_EQ(read, (QStringList {"A", "B"})); // stops at the match
    EXPECT_EQ(presetSelection({"A", "B"}, 9, idOf), -1);
    // A preset that cannot be read is no id 0.
    EXPECT_EQ(presetSelection({"gone", "zero"}, 0, idOf), 1);
    EXPECT_EQ(presetSelection({"gone"}, 0, idOf), -1);
}

TEST(SystemPresets, PresetFilesAreReadThroughTheirBlockSection)
{
    LinkData link;
    link.EcuBlocks = sampleBlocks();
    ScratchFolder lng;
    const QString source = sourcePath("/install/lng/06 TORVIN LPG.xmx");
    ASSERT_TRUE(QFile::copy(source, lng.filePath("06 TORVIN LPG.xmx")));
    // This file exists but has a bare section header without values, which must read as no id,
    // like a missing file.
    lng.writeLines("empty.xmx", {"[BLK_6]"});
    const auto idOf = [&](const QString& name) {
        return presetConfigurationId(link, presetFilePath(lng.path(), name, ".xmx"));
    };
    EXPECT_EQ(idOf("06 TORVIN LPG"), 6);
    EXPECT_EQ(idOf("empty"), std::nullopt);
    EXPECT_EQ(idOf("missing"), std::nullopt);
    // The stored id 0 matches neither unreadable preset, so nothing is selected instead of the
    // first entry.
    EXPECT_EQ(presetSelection({"missing", "empty", "06 TORVIN LPG"}, 0, idOf), -1);
    EXPECT_EQ(presetSelection({"missing", "empty", "06 TORVIN LPG"}, 6, idOf), 2);
    // Value 56 is the one that editStartStopHybrid patches with the preset temperature. The check
    // asks whether it can be read and not which number the preset holds.
    const std::optional<qint32> hybrid =
        presetBlockValue(link, lng.filePath("06 TORVIN LPG.xmx"), EcuBlockIndex::GasParameters, "[BLK_3]", 56);
    EXPECT_TRUE(hybrid.has_value());
    EXPECT_EQ(presetBlockValue(link, lng.filePath("empty.xmx"), EcuBlockIndex::GasParameters, "[BLK_3]", 56),
              std::nullopt);
}

} // namespace
