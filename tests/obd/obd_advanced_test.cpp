// The OBD page's advanced panel without widgets: the marks it serves one a
// tick, the timed reads, the refusals of items that do not fit, and the
// refresh from the blocks.
#include "editions/edition.h"
#include "pages/obd/obd_advanced.h"
#include "pages/obd/obd_page.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

namespace {

using M = ObdAdvancedMark;
using L = ObdAdvancedList;
using P = ParamPatch;

// Each serve() is one tick. A test sets controls as the user would leave them, raises marks in the
// panel, and reads what was posted from the returned record and from the patch lists in the state.
// A tick can post only while the request slot is free, so tests clear PendingRequest between
// ticks.
class ObdAdvanced : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        state.link.EcuBlocks = blankBlocks(90);
        state.link.EcuBlocks[9].Values = QList<qint32>(30, 0);
        // The timed reads are not due.
        panel.NextTablesReadTime = 1e12;
        panel.NextInfoErrorsReadTime = 1e12;
        // The position in a list matters as well as the text: some marks write the number in the
        // text, the load band writes the index itself.
        lists[int(L::Target)] = {"-10", "-5", "0", "5"};
        lists[int(L::PeriodAcq)] = {"5", "10", "20"};
        lists[int(L::OreAdat)] = {"No limit", "2", "4", "8"};
        lists[int(L::ClosedLoopDelay)] = {"1", "2.5", "5"};
        lists[int(L::MaxValCorr)] = {"10", "20", "30"};
        lists[int(L::SogliaVac)] = {"0", "7", "13"};
    }
    void pick(L l, int index)
    {
        controls.index[int(l)] = index;
        // An index outside the list leaves the text empty. A control without a list here, such as
        // MiDiff, therefore needs its text set by hand after the pick.
        controls.text[int(l)] = index >= 0 && index < lists[int(l)].size() ? lists[int(l)][index] : QString();
    }
    // The default time 0 lies far before the read times set above, so no timed read comes between
    // the marks unless a test moves those times.
    ObdAdvancedService serve(double now = 0) { return ServeObdAdvanced(state, panel, controls, now, cancErrSel); }
    qint32& ecu(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    // Reads the byte as unsigned, so a target of -5 is seen as 251.
    quint8 edited(int byte) const { return quint8(state.map.MapDescriptorEdit[byte]); }

    ObdAdvancedState panel;
    ObdAdvancedControls controls;
    std::array<QStringList, ObdAdvancedListCount> lists;
    bool cancErrSel = false;
};

TEST_F(ObdAdvanced, MarksAreServedOneATickInTheTablesOrder)
{
    pick(L::MiDiff, 0);
    controls.text[int(L::MiDiff)] = "7";
    pick(L::PeriodAcq, 1);
    // The marks are raised in the opposite order to the one they are served in: the period goes
    // first with request 28, MiDiff follows with request 7.
    panel[M::CmbMiDiff] = true;
    panel[M::CmbPeriodAcq] = true;
    // Byte 3 is not touched by any mark here. Finding it in the working copy shows that the whole
    // descriptor was copied before byte 12 was changed, so the write does not carry stale bytes.
    state.map.MapDescriptor[3] = 9;
    EXPECT_EQ(serve().posted, 28);
    EXPECT_EQ(edited(12), 10);
    EXPECT_EQ(edited(3), 9); // the working copy from the image
    EXPECT_EQ(serve().posted, 0); // pending
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve().posted, 7);
    // A patch holds the value, the index in the block and a bit mask; mask 0 stands for the whole
    // value, so this one puts 7 in value 51.
    EXPECT_EQ(state.requests.Block3Patches, (QList<P> {{7, 51, 0}}));
    state.link.PendingRequest = 0;
    // Serving a mark also clears it, so a free slot with no marks left gives an empty tick.
    EXPECT_FALSE(serve().served);
}

TEST_F(ObdAdvanced, WhatEachMarkWrites)
{
    struct Case {
        const char* name;
        M mark;
        std::function<void()> set;
        qint32 request;
        std::function<void()> check;
    };
    // The hours write value 3 and set value 4 to 65535 in both cases, with "No limit" itself
    // written as 65535. The delay is written in thousandths, 2.5 becoming 2500. The load band "13"
    // is written as its index 2. Switching the static map on sets bit 0x08 and clears bit 0x20 in
    // one request, and switching the idle point off zeroes descriptor bytes 11 and 5 together. An
    // unticked box still posts, with value 0 under its mask.
    const Case cases[] {
        {"target -5", M::CmbTarget, [&] { pick(L::Target, 1); }, 28, [&] { EXPECT_EQ(edited(13), 251); }},
        {"hours item 0", M::CmbOreAdat, [&] { pick(L::OreAdat, 0); }, 49,
         [&] { EXPECT_EQ(state.requests.Block14Patches, (QList<P> {{65535, 3, 0}, {65535, 4, 0}})); }},
        {"hours item 2", M::CmbOreAdat, [&] { pick(L::OreAdat, 2); }, 49,
         [&] { EXPECT_EQ(state.requests.Block14Patches, (QList<P> {{4, 3, 0}, {65535, 4, 0}})); }},
        {"delay 2.5", M::CmbClosedLoopDelay, [&] { pick(L::ClosedLoopDelay, 1); }, 49,
         [&] { EXPECT_EQ(state.requests.Block14Patches, (QList<P> {{2500, 2, 0}})); }},
        {"static map", M::ChkAdatStat, [&] { controls.adatStat = true; }, 27,
         [&] { EXPECT_EQ(state.requests.Block2Patches, (QList<P> {{1, 2, 0x08}, {0, 2, 0x20}})); }},
        {"MIL", M::CmdMil, [] {}, 27, [&] { EXPECT_EQ(state.requests.Block2Patches, (QList<P> {{64, 2, 64}})); }},
        {"load band", M::CmbSogliaVac, [&] { pick(L::SogliaVac, 2); }, 28, [&] { EXPECT_EQ(edited(11), 2); }},
        {"OBD load", M::ChkLeggiCaricoMotore, [&] { controls.leggiCarico = true; }, 99,
         [&] { EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{4, 0, 4}})); }},
        {"erase at key on", M::ChkEraseKeyOn, [&] { controls.eraseKeyOn = false; }, 99,
         [&] { EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{0, 0, 16}})); }},
        {"reset tables", M::CmdCancIsto, [] {}, 32, [] {}},
        {"idle point off", M::CmdWizSIOBDMin, [&] { state.map.MapDescriptor[11] = 4; }, 28,
         [&] { EXPECT_EQ(edited(11), 0); EXPECT_EQ(edited(5), 0); }},
    };
    for (const Case& c : cases) {
        // Patch lists are not cleared between cases: the second hours case sees only its own two
        // patches, so each post replaces the block's list.
        state.link.PendingRequest = 0;
        c.set();
        panel[c.mark] = true;
        const ObdAdvancedService out = serve();
        EXPECT_EQ(out.posted, c.request) << c.name;
        EXPECT_EQ(out.served, c.mark) << c.name;
        EXPECT_FALSE(out.beep) << c.name;
        c.check();
    }
}

TEST_F(ObdAdvanced, EraseAtKeyOffIsRefusedWhileTheEcuForbidsIt)
{
    // With this bit set the tick shows message 38 and leaves the request slot free.
    ecu(3, 33) = 0x01;
    controls.eraseKeyOff = true;
    panel[M::ChkEraseKeyOff] = true;
    ObdAdvancedService out = serve();
    EXPECT_EQ(out.message, 38);
    EXPECT_EQ(out.posted, 0);
    EXPECT_EQ(state.link.PendingRequest, 0);
    // Unticking is let through although the bit is still set; only switching the option on is
    // refused.
    controls.eraseKeyOff = false;
    panel[M::ChkEraseKeyOff] = true;
    out = serve();
    EXPECT_EQ(out.posted, 99);
    EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{0, 0, 2}}));
}

TEST_F(ObdAdvanced, ItemsThatAreNoNumberOrDoNotFitPostNothing)
{
    struct Case {
        M mark;
        L list;
        const char* text;
    };
    // Each text just misses what its target can hold: a byte stops at 255, the signed target runs
    // from -128 to 127, and the delay is a 16-bit number of thousandths, so 70 would be 70000
    // against a limit of 65535. Hours may not be negative.
    const Case cases[] {{M::CmbPeriodAcq, L::PeriodAcq, "300"},   {M::CmbPeriodAcq, L::PeriodAcq, "abc"},
                        {M::CmbTarget, L::Target, "-129"},        {M::CmbTarget, L::Target, "128"},
                        {M::CmbMaxValCorr, L::MaxValCorr, "256"}, {M::CmbClosedLoopDelay, L::ClosedLoopDelay, "70"},
                        {M::CmbOreAdat, L::OreAdat, "-1"}};
    for (const Case& c : cases) {
        state.obd.ObdPage.shown = ObdShownValues {};
        controls.index[int(c.list)] = 1;
        controls.text[int(c.list)] = c.text;
        panel[c.mark] = true;
        const ObdAdvancedService out = serve();
        EXPECT_TRUE(out.beep) << c.text;
        EXPECT_EQ(out.posted, 0) << c.text;
        EXPECT_EQ(state.link.PendingRequest, 0) << c.text;
        // The mark is dropped along with the entry; if it stayed, the beep would come back on each
        // tick.
        EXPECT_FALSE(panel[c.mark]);
    }
    // The refresh then puts the ECU's value back.
    ecu(3, 49) = 255;
    controls.text[int(L::MaxValCorr)] = "300";
    panel[M::CmbMaxValCorr] = true;
    serve();
    const ObdAdvancedRefresh r = PlanObdAdvancedRefresh(state, panel, lists, false);
    // The refresh picks the first item not below the ECU's value. Items end at 30 here, so 255
    // finds none and -1 clears the selection.
    EXPECT_EQ(r.select[int(L::MaxValCorr)], -1); // 255 is above every item
}

TEST_F(ObdAdvanced, TheTimedReads)
{
    panel.NextTablesReadTime = 0;
    panel.NextInfoErrorsReadTime = 0;
    double now = 1'000'000;
    EXPECT_EQ(serve(now).posted, 33);
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve(now + 100'000).posted, 0); // without the selective erase, no 103
    QList<double> reads;
    // Steps of 100 ms over ten seconds, with the slot freed each time, so only the due time holds
    // the read back.
    for (double t = now; t < now + 10'000'000; t += 100'000) {
        state.link.PendingRequest = 0;
        if (serve(t).posted == 33)
            reads << t;
    }
    // Guards the indexing below, which needs two reads at least.
    ASSERT_GE(reads.size(), 3);
    // A read can only fall on a tick, so the spacing of 3 s may be off by one step of 100 ms.
    EXPECT_NEAR(reads[1] - reads[0], 3'000'000, 100'001);

    cancErrSel = true;
    // Puts the tables read out of the way, so that the error read is the only one due.
    panel.NextTablesReadTime = 1e12;
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve(now).posted, 103);
    EXPECT_EQ(panel.NextInfoErrorsReadTime, now + 2'100'000);
    // A mark of the first rows goes before a due read, one of the later rows after.
    panel.NextTablesReadTime = 0;
    panel[M::CmbOreAdat] = true;
    // Raised last but served first: the static map mark goes ahead of the due read, the hours mark
    // has to wait until after it.
    panel[M::ChkAdatStat] = true;
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve(now).served, M::ChkAdatStat);
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve(now).posted, 33);
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve(now).served, M::CmbOreAdat);
}

TEST_F(ObdAdvanced, TheRefreshRewritesOnlyWhatChanged)
{
    AzzeraRiferimenti(state.obd.ObdPage);
    state.map.MapDescriptor[13] = char(125); // the sentinel itself
    // 7 lies between the items 5 and 10, so the pick is the first item not below it, index 1.
    state.map.MapDescriptor[12] = 7;
    // 65535 is the stored form of "No limit", the first item; it is not compared as a number of
    // hours.
    ecu(14, 3) = 65535;
    ecu(14, 2) = 2500;
    // Bit 0x08 is the static map. Bit 0x04 is what enables the MIL button: further down, 0x40
    // alone leaves it grey.
    ecu(2, 2) = 0x08 | 0x04 | 0x40;
    ecu(20, 0) = 0x04 | 0x02;
    ObdAdvancedRefresh r = PlanObdAdvancedRefresh(state, panel, lists, false);
    EXPECT_FALSE(r.select[int(L::Target)]);
    EXPECT_EQ(r.select[int(L::PeriodAcq)], 1);
    EXPECT_EQ(r.select[int(L::OreAdat)], 0);
    EXPECT_EQ(r.select[int(L::ClosedLoopDelay)], 1);
    EXPECT_EQ(r.adatStat, true);
    EXPECT_EQ(r.leggiCarico, true);
    EXPECT_EQ(r.eraseKeyOff, true);
    EXPECT_FALSE(r.eraseKeyOn); // its bit is as remembered
    EXPECT_TRUE(r.milEnabled);
    EXPECT_EQ(r.milColour, (RgbColor {255, 176, 112}));

    state.map.MapDescriptor[13] = char(251);
    // Only the target changed since the last plan. The other results stay empty, which tells the
    // caller to leave those controls alone and not disturb what the user is doing there.
    r = PlanObdAdvancedRefresh(state, panel, lists, true);
    EXPECT_EQ(r.select[int(L::Target)], 1); // the first item not below -5
    EXPECT_FALSE(r.select[int(L::PeriodAcq)]);
    EXPECT_FALSE(r.adatStat);
    EXPECT_FALSE(r.leggiCarico);

    ecu(2, 2) = 0x40;
    r = PlanObdAdvancedRefresh(state, panel, lists, true);
    EXPECT_FALSE(r.milEnabled);
    EXPECT_EQ(r.milColour, (RgbColor {181, 181, 181}));

    ecu(14, 3) = 100; // above every item: the selection stays
    r = PlanObdAdvancedRefresh(state, panel, lists, true);
    EXPECT_FALSE(r.select[int(L::OreAdat)]);
}

TEST_F(ObdAdvanced, IdlePointControls)
{
    state.shell.AccessLevel = 4369;
    state.map.MapDescriptor[11] = 3;
    ObdAdvancedRefresh r = PlanObdAdvancedRefresh(state, panel, lists, false);
    ASSERT_TRUE(r.idle);
    // While byte 11 holds a band, the "no" side is disabled and the thresholds show; with bytes 11
    // and 5 at zero the "no" side is enabled and the thresholds are hidden.
    EXPECT_FALSE(r.idle->wizardNoEnabled);
    EXPECT_TRUE(r.idle->wizardYesEnabled);
    EXPECT_TRUE(r.idle->thresholdsVisible);
    EXPECT_EQ(r.select[int(L::SogliaVac)], -1); // band 3 is beyond the three items
    state.map.MapDescriptor[11] = 0;
    state.map.MapDescriptor[5] = 0;
    r = PlanObdAdvancedRefresh(state, panel, lists, false);
    ASSERT_TRUE(r.idle);
    EXPECT_TRUE(r.idle->wizardNoEnabled);
    EXPECT_FALSE(r.idle->thresholdsVisible);
    // A second plan on the same state reports no idle part, since the first one remembered what it
    // gave out.
    EXPECT_FALSE(PlanObdAdvancedRefresh(state, panel, lists, false).idle);
}

} // namespace

namespace {

// Made-up texts that differ from each other, so a result shows which one was chosen.
const ObdLampTexts LampTexts {"T34", "T35", "T36", "T37", "T47"};

TEST(ObdStatusLamp, Rows)
{
    QList<EcuBlock> b = blankBlocks(90);
    // Works on b by reference and computes the lamp again on each call, so every change to the
    // blocks below builds on the ones before.
    const auto lamp = [&](bool feature = true) { return ComputeObdStatusLamp(b, feature, LampTexts); };
    EXPECT_TRUE(lamp(false).grey());
    EXPECT_EQ(lamp(false).text, "");
    b[2].Values[2] = 0x04;
    b[12].Values[0] = 1;
    EXPECT_EQ(lamp().text, "T35"); // neither option on: grey with a text
    EXPECT_TRUE(lamp().grey());
    b[20].Values[0] = 0x01;
    EXPECT_EQ(lamp().colour, (RgbColor {255, 0, 0})); // on petrol
    EXPECT_EQ(lamp().text, "T34");
    b[2].Values[1] = 3;
    EXPECT_EQ(lamp().colour, (RgbColor {143, 0, 255}));
    b[21].Values[0] = 0x01;
    EXPECT_EQ(lamp().colour, (RgbColor {0, 255, 0}));
    EXPECT_EQ(lamp().text, "T47");
    // Value 1 holds the number of codes and the codes follow from value 2. Bit 0x04 makes the
    // difference between cyan with T37 here and yellow with T36 below.
    b[21].Values[0] = 0x07;
    b[21].Values[1] = 2;
    b[21].Values[2] = 0x0133;
    b[21].Values[3] = 0x0420;
    EXPECT_EQ(lamp().colour, (RgbColor {0, 255, 255}));
    EXPECT_EQ(lamp().text, "T37:\r\nP0133\r\nP0420\r\n");
    b[21].Values[0] = 0x03;
    EXPECT_EQ(lamp().colour, (RgbColor {255, 255, 0}));
    EXPECT_EQ(lamp().text, "T36:\r\nP0133\r\nP0420\r\n");
    // The count claims 40 codes, but the text stops at 14: one line end after the heading and one
    // for each code make 15.
    b[21].Values[1] = 40;
    for (int i = 4; i < 20; ++i)
        b[21].Values[i] = 0x0100 + i;
    EXPECT_EQ(lamp().text.count("\r\n"), 1 + 14);
    // The key-on lamp.
    b[20].Values[0] = 0x11;
    EXPECT_EQ(lamp().keyOnColour, (RgbColor {255, 255, 0}));
    b[21].Values[0] = 0x07;
    EXPECT_EQ(lamp().keyOnColour, (RgbColor {0, 255, 255}));
}

TEST(ObdSuggestion, FromThePetrolSamples)
{
    // Writes the cells from byte 6 on and leaves the rest 0, which does not count as a sample.
    const auto table = [](std::initializer_list<int> cells) {
        QByteArray t(127, '\0');
        int at = 6;
        for (int v : cells)
            t[at++] = char(v);
        return t;
    };
    struct Case {
        QByteArray samples;
        int count;
        qint32 minDifference, target;
    };
    // The target is the middle of the lowest and highest sample, with halves going away from zero:
    // -4 and 7 give 1.5, so 2; -3 and 2 give -0.5, so -1. The difference is one more than the
    // distance from the target up to the highest: 7 - 2 + 1 = 6. Ten samples are one too few and
    // give 0 for both.
    const Case cases[] {
        {table({-4, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 11, 6, 2},
        {table({-3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 11, 4, -1},
        {table({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), 12, 1, 5},
        {table({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 10, 0, 0},
        {QByteArray(), 0, 0, 0},
        {QByteArray(20, char(3)), 14, 1, 3}, // short: padded with 0
    };
    for (const Case& c : cases) {
        const ObdSuggestion s = ComputeObdSuggestion(c.samples);
        EXPECT_EQ(s.samples, c.count);
        EXPECT_EQ(s.enough(), c.count >= 11);
        EXPECT_EQ(s.minDifference, c.minDifference) << c.count;
        EXPECT_EQ(s.target, c.target) << c.count;
    }
    QList<EcuBlock> b = blankBlocks(90);
    EXPECT_FALSE(ObdMilCommandAllowed(b));
    // Both conditions are needed: 3 in block 2's first value, and bit 0x01 of block 1's value 37
    // for the key.
    b[2].Values[0] = 3;
    EXPECT_FALSE(ObdMilCommandAllowed(b)); // key off
    b[1].Values[37] = 0x01;
    EXPECT_TRUE(ObdMilCommandAllowed(b));
}

TEST(ObdLayoutGates, LevelsAndFeatures)
{
    // The error controls need both the level and the last flag: 4369 fails with the flag set, and
    // 4420 fails without it.
    EXPECT_FALSE(ComputeObdLayoutGates(4369, false, true).errorControls);
    EXPECT_TRUE(ComputeObdLayoutGates(4386, false, true).errorControls);
    EXPECT_FALSE(ComputeObdLayoutGates(4420, false, false).errorControls);
    const ObdLayoutGates full = ComputeObdLayoutGates(4420, false, false);
    EXPECT_TRUE(full.switchBack);
    EXPECT_TRUE(full.obdLoad);
    const ObdLayoutGates middle = ComputeObdLayoutGates(4386, false, false);
    EXPECT_FALSE(middle.switchBack);
    EXPECT_FALSE(middle.obdLoad);
    // The second flag brings the OBD load to the lowest level, but not the switch-back.
    const ObdLayoutGates basic = ComputeObdLayoutGates(4369, true, false);
    EXPECT_FALSE(basic.switchBack);
    EXPECT_TRUE(basic.obdLoad);
}

} // namespace
