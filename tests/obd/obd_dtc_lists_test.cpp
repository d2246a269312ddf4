// The error-code handling of the OBD page's advanced panel without widgets:
// the two code lists of block 20, the three option boxes, and the panel's
// steps that add and remove codes and switch the options.
#include "config/config_file.h"
#include "support/test_paths.h"
#include "editions/edition.h"
#include "link/block_codec.h"
#include "link/ecu_tables_data.h"
#include "link/message_dictionary.h"
#include "pages/obd/obd_dtc_lists.h"
#include "base/clock.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/scratch_folder.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

using M = ObdAdvancedMark;
using P = ParamPatch;

// Codes are kept as 16 bits. The top two bits are the letter, 00 for P, 10 for B and 11 for U, and
// the digits follow, so a P code looks like its own hexadecimal digits.
constexpr qint32 P0300 = 0x0300;
constexpr qint32 P0420 = 0x0420;
constexpr qint32 P0171 = 0x0171;

// Runs the panel's error-code marks against blocks whose layout comes from the message dictionary
// in the source tree. Each test sets block values, features and controls, raises marks and then
// calls serve() once for each tick.
class ObdDtcLists : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        const auto loaded = LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"),
                                                  state.link, clock, prompts);
        ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
        // Zero is a free slot in the code lists, so each test starts with both lists empty and
        // every option off.
        for (EcuBlock& b : state.link.EcuBlocks)
            std::fill(b.Values.begin(), b.Values.end(), 0);
        panel.NextTablesReadTime = 1e12;
        panel.NextInfoErrorsReadTime = 1e12;
        // Points at a file that does not exist, so no test picks up preset codes unless it calls
        // preset() first.
        state.startup.config.DefaultLpgPresetPath = dir.filePath("missing.xmx");
    }
    // The selective erase flag is kept twice, in the feature table and in the argument that
    // serve() passes on. Setting both here keeps them in step.
    void features(bool euro6, bool cancErrSel)
    {
        state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = euro6;
        cancErrSel_ = cancErrSel;
        state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = cancErrSel;
    }
    ObdAdvancedService serve()
    {
        // Frees the slot before each tick, so a test can call serve() again and again without its
        // last post blocking the next one.
        state.link.PendingRequest = 0;
        return ServeObdAdvanced(state, panel, controls, 0, cancErrSel_);
    }
    qint32& ecu(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    // A reply line of the block holding the given values, as configuration
    // files keep it.
    QString blockLine(int block, const QMap<int, qint32>& values)
    {
        // Works on a copy: the line needs the block's layout and request frame, but the values in
        // the state must stay as the test set them.
        EcuBlock b = state.link.EcuBlocks[block];
        std::fill(b.Values.begin(), b.Values.end(), 0);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            b.Values[it.key()] = it.value();
        // The fourth byte of the block's request frame is its command, and the line is built with
        // the same one.
        const quint8 command = static_cast<quint8>(HexToBytes(b.RequestFrame).at(3));
        return BytesToHex(BuildConfigFrame(command, EncodeBlockValues(b)));
    }
    void preset(const QStringList& lines) { state.startup.config.DefaultLpgPresetPath = dir.writeLines("p.xmx", lines); }

    ScratchFolder dir;
    ObdAdvancedState panel;
    ObdAdvancedControls controls;
    bool cancErrSel_ = false;
};

TEST_F(ObdDtcLists, TheListsShowTheirSlotsCodes)
{
    ecu(20, 2) = P0300;
    ecu(20, 5) = 0; // a free slot between codes is skipped
    ecu(20, 6) = P0171;
    ecu(20, 14) = P0420;
    ecu(20, 26) = 0xC123; // U0123
    // The slots run from 2 to 13 for the selective list and from 14 to 26 for switch-back. Index 1
    // lies just before them, so its code must not appear.
    ecu(20, 1) = 0x0101;  // not a slot
    EXPECT_EQ(ObdSelectiveListEntries(state.link.EcuBlocks, true), (QStringList {"P0300", "P0171"}));
    EXPECT_EQ(ObdSwitchBackListEntries(state.link.EcuBlocks), (QStringList {"P0420", "U0123"}));
    // Without Euro 6 there is no second list, and all 25 slots are shown as one in slot order.
    EXPECT_EQ(ObdSelectiveListEntries(state.link.EcuBlocks, false),
              (QStringList {"P0300", "P0171", "P0420", "U0123"}));
}

TEST_F(ObdDtcLists, OptionBoxesFollowTheEcuState)
{
    struct Case {
        const char* name;
        bool euro6, cancErrSel;
        qint32 p84, p25, options;
        ObdErrorOptionBoxes expected;
    };
    // The first flag says whether the box can be used, the second whether it is ticked.
    constexpr ObdOptionBox Off {false, false}, Free {true, false}, On {true, true};
    // Option bits 0x01, 0x20 and 0x08 belong to the selective, switch-back and lamp boxes, in that
    // order. Without the feature they are ignored and the lamp box follows block 12 alone: value
    // 25 ticks it, bit 0x80 of value 84 only frees it. With the feature a set bit is not enough in
    // every state: S 21 leaves the lamp box off although 0x08 is set, while S 16, without the
    // ECU's lamp bit, shows it ticked. Switch-back stays off without Euro 6 whatever its bit says.
    const Case cases[] {
        {"no feature, nothing", false, false, 0, 0, 0x29, {Off, Off, Off}},
        {"no feature, lamp off", false, false, 0, 1, 0, {Off, Off, On}},
        {"no feature, ECU lamp bit", false, false, 0x80, 0, 0, {Off, Off, Free}},
        {"no feature, both", false, false, 0x80, 1, 0, {Off, Off, On}},
        {"S 3 with Euro 6", true, true, 0x80, 1, 0, {Free, Free, Free}},
        {"S 3 without Euro 6", false, true, 0x80, 1, 0, {Free, Off, Free}},
        {"S 5", false, true, 0x80, 0, 0x01, {On, Off, Off}},
        {"S 8: switch-back needs Euro 6", false, true, 0, 0, 0x20, {Off, Off, Off}},
        {"S 8", true, true, 0, 0, 0x20, {Off, On, Off}},
        {"S 11", true, true, 0x80, 1, 0x20, {Free, On, Off}},
        {"S 16", false, true, 0, 0, 0x08, {Off, Off, On}},
        {"S 21", false, true, 0x80, 0, 0x09, {On, Off, Off}},
        {"S 24", true, true, 0, 0, 0x28, {Off, On, On}},
        {"S 27", true, true, 0x80, 1, 0x28, {Free, On, On}},
        {"S 31", true, true, 0x80, 1, 0x29, {On, On, On}},
    };
    for (const Case& c : cases) {
        ecu(12, 84) = c.p84;
        ecu(12, 25) = c.p25;
        ecu(20, 0) = c.options;
        EXPECT_EQ(ComputeErrorOptionBoxes(state.link.EcuBlocks, c.euro6, c.cancErrSel), c.expected) << c.name;
    }
}

TEST_F(ObdDtcLists, AddingACode)
{
    struct Case {
        const char* name;
        bool euro6;
        M box;
        QString text;
        std::function<void()> fill;
        qint32 posted;
        int message;
        QList<P> patches;
    };
    // Gives back a function that fills the slots later, when the case runs. The bounds are
    // captured by value because the outer call has ended by then. The codes all differ and none is
    // P0171, so a refusal comes from the lack of room and not from a duplicate.
    const auto occupied = [&](int first, int last) {
        return [=, this] {
            for (int p = first; p <= last; ++p)
                ecu(20, p) = 0x0100 + p;
        };
    };
    // Text is trimmed and its case does not matter. A new code takes the lowest free slot of its
    // own list, but the search for duplicates covers both lists and ends in message 49. A full
    // list gives message 50. Message 48 rejects what cannot be a code: P0000 would read as a free
    // slot, a first digit above 3 does not fit its two bits, and the length must be exact.
    const Case cases[] {
        {"lowest free selective slot", true, M::ChkAggiungiErrore, " p0300 ", [&] { ecu(20, 2) = P0171; }, 99, 0,
         {{P0300, 3, 0}}},
        {"in the other list", true, M::ChkAggiungiErrore, "P0420", [&] { ecu(20, 14) = P0420; }, 0, 49, {}},
        {"in its own list", true, M::ChkAggiungiErroreRetro, "P0420", [&] { ecu(20, 20) = P0420; }, 0, 49, {}},
        {"13 switch-back codes", true, M::ChkAggiungiErroreRetro, "P0171", occupied(14, 26), 0, 50, {}},
        {"12 selective codes", true, M::ChkAggiungiErrore, "P0171", occupied(2, 13), 0, 50, {}},
        {"switch-back slot", true, M::ChkAggiungiErroreRetro, "b1234", occupied(14, 15), 99, 0, {{0x9234, 16, 0}}},
        {"without Euro 6 all 25 slots", false, M::ChkAggiungiErrore, "P0171", occupied(2, 25), 99, 0,
         {{P0171, 26, 0}}},
        {"without Euro 6 full", false, M::ChkAggiungiErrore, "P0171", occupied(2, 26), 0, 50, {}},
        {"P0000", true, M::ChkAggiungiErrore, "P0000", [] {}, 0, 48, {}},
        {"digit above 3", true, M::ChkAggiungiErrore, "P4000", [] {}, 0, 48, {}},
        {"not hexadecimal", true, M::ChkAggiungiErrore, "P03G0", [] {}, 0, 48, {}},
        {"too long", true, M::ChkAggiungiErrore, "P03000", [] {}, 0, 48, {}},
        {"empty", true, M::ChkAggiungiErroreRetro, "", [] {}, 0, 48, {}},
    };
    features(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        features(c.euro6, true);
        // Empties all 25 slots, because the cases before this one have left codes in them.
        for (int p = 2; p <= 26; ++p)
            ecu(20, p) = 0;
        c.fill();
        state.requests.Block20Patches.clear();
        // Both fields get the same text, so that either add box can be the one raised.
        controls.errorText = controls.errorTextRetro = c.text;
        panel[c.box] = true;
        const ObdAdvancedService out = serve();
        EXPECT_EQ(out.served, c.box);
        EXPECT_EQ(out.posted, c.posted);
        EXPECT_EQ(out.message, c.message);
        EXPECT_FALSE(out.beep);
        if (c.posted) {
            EXPECT_EQ(state.requests.Block20Patches, c.patches);
        }
        // The box is given back after a refusal as well as after a post; otherwise it would stay
        // disabled and the user could not try again.
        ASSERT_TRUE(out.release);
        EXPECT_EQ(out.release->box, c.box);
        EXPECT_TRUE(out.release->enable);
    }
}

TEST_F(ObdDtcLists, TheBoxesAreGivenBackAsTheirFeatureSays)
{
    // Without the selective erase the selective boxes stay disabled; without
    // Euro 6 the switch-back add box still comes back, with a beep.
    features(false, false);
    controls.errorText = controls.errorTextRetro = "P0171";
    panel[M::ChkAggiungiErrore] = true;
    ObdAdvancedService out = serve();
    EXPECT_EQ(out.posted, 99);
    ASSERT_TRUE(out.release);
    // The code was still posted: the missing feature only decides whether the box is enabled
    // afterwards.
    EXPECT_FALSE(out.release->enable);

    panel[M::ChkAggiungiErroreRetro] = true;
    out = serve();
    EXPECT_EQ(out.posted, 0);
    EXPECT_TRUE(out.beep);
    ASSERT_TRUE(out.release);
    EXPECT_TRUE(out.release->enable);

    // The remove box follows Euro 6 and stays disabled, unlike the add box just above.
    controls.selectedRetro = "P0171";
    panel[M::ChkTogliErroreRetro] = true;
    out = serve();
    ASSERT_TRUE(out.release);
    EXPECT_FALSE(out.release->enable);
}

TEST_F(ObdDtcLists, RemovingACode)
{
    struct Case {
        const char* name;
        bool euro6;
        M box;
        std::optional<QString> selected;
        qint32 posted;
        int message;
        int slot;
    };
    // P0171 stands in slots 15 and 17, and the lower one goes. P0420 in slot 20 belongs to
    // switch-back, so the selective box does not find it and answers 53, as for no selection;
    // without Euro 6 its range reaches that slot and the same code is removed. A text that is no
    // code gives 52.
    const Case cases[] {
        {"selective", true, M::ChkTogliErrore, "P0300", 99, 0, 3},
        {"switch-back", true, M::ChkTogliErroreRetro, "P0420", 99, 0, 20},
        {"lowest of two", true, M::ChkTogliErroreRetro, "P0171", 99, 0, 15},
        {"nothing selected", true, M::ChkTogliErrore, std::nullopt, 0, 53, 0},
        {"not a code", true, M::ChkTogliErrore, "------", 0, 52, 0},
        {"no longer in its range", true, M::ChkTogliErrore, "P0420", 0, 53, 0},
        {"without Euro 6 from slot 20", false, M::ChkTogliErrore, "P0420", 99, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        features(c.euro6, true);
        // Set again for each case, since a change of features alters which box owns which slot but
        // not the codes.
        ecu(20, 3) = P0300;
        ecu(20, 15) = P0171;
        ecu(20, 17) = P0171;
        ecu(20, 20) = P0420;
        controls.selected = controls.selectedRetro = c.selected;
        panel[c.box] = true;
        const ObdAdvancedService out = serve();
        EXPECT_EQ(out.posted, c.posted);
        EXPECT_EQ(out.message, c.message);
        if (c.posted) {
            // Removing a code writes 0 to its slot and leaves the others where they are, so a list
            // may have gaps.
            EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{0, c.slot, 0}}));
        }
    }
}

TEST_F(ObdDtcLists, TheOptionWrites)
{
    struct Case {
        const char* name;
        bool euro6, cancErrSel;
        qint32 p84, p25;
        M box;
        bool ticked;
        qint32 posted;
        QList<P> block12, block20;
        bool beep;
    };
    // Selective erase with the ECU's lamp bit set must also bring block 12's value 25 to 1, so
    // both blocks go out in one request, 102; if it is 1 already, block 20 is enough with 99. The
    // lamp option goes to bit 0x08 of block 20 with the feature, and to value 25 of block 12 by
    // request 21 without it. A box whose feature is missing beeps and posts nothing.
    const Case cases[] {
        {"selective erase with the ECU's lamp bit", false, true, 0x80, 0, M::ChkAbilitaCancellazioneSelettiva, true,
         102, {{1, 25, 0}}, {{1, 0, 1}}, false},
        {"selective erase, lamp already 1", false, true, 0x80, 1, M::ChkAbilitaCancellazioneSelettiva, false, 99, {},
         {{0, 0, 1}}, false},
        {"selective erase without the feature", true, false, 0, 0, M::ChkAbilitaCancellazioneSelettiva, true, 0, {}, {},
         true},
        {"lamp off with the feature", false, true, 0, 0, M::ChkSpegniSpiaPermanente, true, 99, {}, {{8, 0, 8}}, false},
        {"lamp off without it", false, false, 0x80, 0, M::ChkSpegniSpiaPermanente, true, 21, {{1, 25, 0}}, {}, false},
        {"lamp off without it, unticked", false, false, 0, 1, M::ChkSpegniSpiaPermanente, false, 21, {{0, 25, 0}}, {},
         false},
        {"switch-back off", true, true, 0, 0, M::ChkAbilitaRetropassaggioOBD, false, 99, {}, {{0, 0, 32}}, false},
        {"switch-back without Euro 6", false, true, 0, 0, M::ChkAbilitaRetropassaggioOBD, true, 0, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        features(c.euro6, c.cancErrSel);
        ecu(12, 84) = c.p84;
        ecu(12, 25) = c.p25;
        // Cleared so that patches of an earlier case cannot pass for this one's.
        state.requests.Block12Patches.clear();
        state.requests.Block20Patches.clear();
        controls.selectiveErase = controls.lampOffPermanent = controls.switchBack = c.ticked;
        panel[c.box] = true;
        const ObdAdvancedService out = serve();
        EXPECT_EQ(out.served, c.box);
        EXPECT_EQ(out.posted, c.posted);
        EXPECT_EQ(out.beep, c.beep);
        // Option boxes are not disabled while they are served, so unlike the add and remove boxes
        // there is nothing to give back.
        EXPECT_FALSE(out.release);
        if (!c.block12.isEmpty()) {
            EXPECT_EQ(state.requests.Block12Patches, c.block12);
        }
        if (!c.block20.isEmpty()) {
            EXPECT_EQ(state.requests.Block20Patches, c.block20);
        }
        // Only switching the option on with success leaves a preset step waiting; switching it off
        // or being refused does not.
        EXPECT_FALSE(state.obd.ObdPage.SwitchBackPresetPending);
    }
}

TEST_F(ObdDtcLists, SwitchBackOnBringsThePresetsCodesThenItsBlock15Value)
{
    features(true, true);
    // Each key line is followed by the line that holds its block. P0300 sits in slot 2, in the
    // selective range, and must not be taken over.
    preset({"[OBD_ERR]", blockLine(20, {{2, P0300}, {14, P0420}, {16, P0171}}), "[BLK_6]", blockLine(15, {{38, 77}})});
    controls.switchBack = true;
    panel[M::ChkAbilitaRetropassaggioOBD] = true;
    EXPECT_EQ(serve().posted, 99);
    // The option and the preset's switch-back codes in one write.
    EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{32, 0, 32}, {P0420, 14, 0}, {P0171, 16, 0}}));
    EXPECT_TRUE(state.obd.ObdPage.SwitchBackPresetPending);
    // No mark is raised for this tick: the pending flag alone brings the second write, after which
    // it is cleared.
    EXPECT_EQ(serve().posted, 54);
    EXPECT_EQ(state.requests.Block15Patches, (QList<P> {{77, 38, 0}}));
    EXPECT_FALSE(state.obd.ObdPage.SwitchBackPresetPending);
    EXPECT_FALSE(serve().served);

    // A list that holds codes keeps them; the block 15 value still follows.
    ecu(20, 26) = P0300;
    // One code in the last slot, 26, is enough for the list to count as filled, so the preset's
    // codes are left out.
    panel[M::ChkAbilitaRetropassaggioOBD] = true;
    serve();
    EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{32, 0, 32}}));
    EXPECT_EQ(serve().posted, 54);
}

TEST_F(ObdDtcLists, AnUnreadablePresetAddsNoCodesAndWritesNoBlock15)
{
    features(true, true);
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    // The order matters: the first case relies on the missing path from SetUp, and the later ones
    // replace it with a file.
    const Case cases[] {
        {"missing file", [] {}},
        {"no keys", [&] { preset({"[BLK_3]", blockLine(3, {{33, 1}})}); }},
        {"empty lines", [&] { preset({"[OBD_ERR]", "", "[BLK_6]", ""}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        controls.switchBack = true;
        panel[M::ChkAbilitaRetropassaggioOBD] = true;
        EXPECT_EQ(serve().posted, 99);
        EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{32, 0, 32}}));
        // The list is emptied before the second tick, so a patch found there could only come from
        // this tick.
        state.requests.Block15Patches.clear();
        const ObdAdvancedService out = serve();
        EXPECT_EQ(out.posted, 0);
        EXPECT_TRUE(state.requests.Block15Patches.isEmpty());
        // The flag is dropped even though nothing was written, so the preset is not tried again on
        // each later tick.
        EXPECT_FALSE(state.obd.ObdPage.SwitchBackPresetPending);
    }
}

TEST_F(ObdDtcLists, TheCodeStepsComeBetweenTheTemperatureAndTheObdLoad)
{
    features(true, true);
    controls.errorText = "P0171";
    // Raised in a different order from the one expected, so the result shows the panel's own
    // order.
    panel[M::ChkLeggiCaricoMotore] = true;
    panel[M::ChkAggiungiErrore] = true;
    panel[M::ChkTogliErrore] = true;
    panel[M::ChkAbilitaCancellazioneSelettiva] = true;
    EXPECT_EQ(serve().served, M::ChkAbilitaCancellazioneSelettiva);
    EXPECT_EQ(serve().served, M::ChkAggiungiErrore);
    // Nothing is selected, yet the mark counts as served: a refusal uses up its tick like a post.
    EXPECT_EQ(serve().served, M::ChkTogliErrore);
    EXPECT_EQ(serve().served, M::ChkLeggiCaricoMotore);
    // While a read is due the code steps wait.
    panel[M::ChkAggiungiErrore] = true;
    // serve() passes time 0, so a read time of 0 is due at once. Posting it moves the time on, and
    // the next tick is free for the waiting code step.
    panel.NextTablesReadTime = 0;
    EXPECT_EQ(serve().posted, 33);
    EXPECT_EQ(serve().served, M::ChkAggiungiErrore);
}

} // namespace
