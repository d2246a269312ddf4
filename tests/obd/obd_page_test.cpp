// The OBD page's data and decisions without widgets: the type list and the
// advanced lists from the configuration, the live data, the learned-
// correction charts, the basic settings' marks and records, and the
// selections from the blocks.
#include "editions/edition.h"
#include "pages/obd/obd_live_view.h"
#include "pages/obd/obd_page.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QList<EcuBlock> blocks()
{
    return blankBlocks(90);
}

// ---- load ----

TEST(ObdTypeList, IsReadFromTheInitObdLine)
{
    struct Case {
        QStringList lines;
        QList<ObdTypeEntry> expected;
    };
    const ObdTypeEntry generic {"GENERIC", 11};
    // The list is the line after the key, read as pairs of name and code. Bad pairs are dropped
    // one by one, not the whole line: in A|x|B|12|C|0|D|4 the codes x, 12 and 0 go and D with 4
    // stays. GENERIC stands in when no pair is left.
    const Case cases[] {
        {{"[init obd]", "A|1|B|6|C|11"}, {{"A", 1}, {"B", 6}, {"C", 11}}},
        {{"[init obd]", "A|1|B|6|C|11|D|8"}, {{"A", 1}, {"B", 6}, {"C", 11}, {"D", 8}}},
        {{"x", "[init obd]"}, {generic}},               // on the last line
        {{"nothing"}, {generic}},                       // missing
        {{"[init obd]", "A|1|B"}, {{"A", 1}}},          // incomplete last pair
        {{"[init obd]", "A|x|B|12|C|0|D|4"}, {{"D", 4}}}, // codes outside 1..11 skipped
        {{"[init obd]", "A|x"}, {generic}},             // nothing usable
        {{"[init obd]", ""}, {generic}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadObdTypeList(c.lines), c.expected) << c.lines.join('/').toStdString();
}

TEST(ObdPageLoad, BoundaryCaptionsAndAdvancedListLines)
{
    // Columns 3 and 5 are where the middle and high chart ranges begin, so these captions name the
    // borders between the groups.
    EXPECT_EQ(ObdRpmBoundaryCaption(3), "2000 (RPM)");
    EXPECT_EQ(ObdRpmBoundaryCaption(5), "3100 (RPM)");

    const QStringList lines {"[CmbOreAdat]", "2|4|8", "[CmbTarget]", "1|2", "[CmbPeriodAcq]", "05|10",
                             "[CmbTarget]", "-5|0|5", "[CmbMiDiff]"};
    // A key takes the line right after it. The OreAdat list gets the extra text as its first item,
    // which shifts the configured items by one. A key without a following line and an absent key
    // both leave an empty optional.
    const auto out = ObdAdvancedListLines(lines, "No limit");
    EXPECT_EQ(out[int(ObdAdvancedList::OreAdat)], "No limit|2|4|8");
    EXPECT_EQ(out[int(ObdAdvancedList::Target)], "-5|0|5"); // the second key wins
    EXPECT_EQ(out[int(ObdAdvancedList::PeriodAcq)], "05|10");
    EXPECT_FALSE(out[int(ObdAdvancedList::MiDiff)]); // on the last line
    EXPECT_FALSE(out[int(ObdAdvancedList::SogliaVac)]);
}

TEST(ObdPageLoad, ResetPutsTheSentinelsBack)
{
    ObdPageData page;
    page.shown.ShownTarget = 3;
    page.shown.ShownClosedLoopDelay = 7;
    page.GestureDataLabelClicked = true;
    AzzeraRiferimenti(page);
    const ObdShownValues s = page.shown;
    // The reset value differs by field, so one constant cannot clear them all: these six take 255,
    // the target 125 and the last three 0xFFFFF. The reset also drops a half-made gesture.
    for (qint32 v : {s.ShownAcquisitionPeriod, s.ShownMaxCorrection, s.ShownMinDifference, s.ShownIdleRpmColumn,
                     s.ShownIdleLoadBand, s.ShownStaticMapBit})
        EXPECT_EQ(v, 255);
    EXPECT_EQ(s.ShownTarget, 125);
    for (qint32 v : {s.ShownClosedLoopDelay, s.ShownAdaptiveHours, s.ShownAdaptiveTemperature})
        EXPECT_EQ(v, 0xFFFFF);
    EXPECT_FALSE(page.GestureDataLabelClicked);
}

TEST(ObdPageLoad, TheGestureNeedsItsThreeSteps)
{
    ObdPageData page;
    // The check is not a pure query: the call itself records the connector click, even when it
    // returns false.
    EXPECT_FALSE(ObdMilGestureComplete(page));
    EXPECT_TRUE(page.GestureConnectorLabelClicked);
    page.GestureDataLabelClicked = true;
    EXPECT_FALSE(ObdMilGestureComplete(page));
    page.GestureResetButtonHovered = true;
    // With the other two flags set the call succeeds and clears all three, so the next gesture has
    // to start over.
    EXPECT_TRUE(ObdMilGestureComplete(page));
    EXPECT_FALSE(page.GestureDataLabelClicked || page.GestureResetButtonHovered || page.GestureConnectorLabelClicked);
}

// ---- live data ----

const ObdLiveTexts Texts {"ECUs", {"S1", "S2", "S3", "S4", "S5", "S6"}, ","};
// The scale starts at 120 and is 1920 high, which puts its centre line at 120 + 960 = 1080. The
// marker is 120 high, so its top sits 60 above the point it shows.
const ObdGaugeGeometry Gauge {120, 1920, 120};

TEST(ObdLiveView, TechnicalTextAndValues)
{
    QList<EcuBlock> b = blocks();
    b[2].Values[2] = 0x04;
    b[12].Values[0] = 1;
    b[12].Values[1] = 8;
    const int address[] {0x18, 0xDB, 0x33, 0xF1};
    for (int k = 0; k < 4; ++k)
        b[12].Values[14 + k] = address[k];
    for (int slot = 18; slot <= 22; ++slot)
        b[12].Values[slot] = 1;
    b[12].Values[26] = 0x06;
    b[12].Values[27] = 0;
    // Trims are bytes centred on 128: (24 - 128) x 100 / 128 = -81.25 and (8 - 128) x 100 / 128 =
    // -93.75. They print as -81,2 and -93,8, so a tie goes to the even digit. A whole result such
    // as 0 has no decimal.
    b[12].Values[30] = 24;
    b[12].Values[34] = 8;
    b[12].Values[38] = 255;
    b[12].Values[42] = 128;
    // Slot 32 is a signed byte, 200 - 256 = -56, and feeds both the average text and the marker.
    b[12].Values[32] = 200;
    b[3].Values[49] = 20;
    const ObdLiveView v = ComputeObdLiveView(b, QByteArray(20, '\0'), Texts, Gauge);
    EXPECT_EQ(v.technicalText, "NUM ECU: 1\r\nINIT: CAN EXT500\r\nADR: 18DB33F1");
    EXPECT_EQ(v.status[0], "S2"); // 0x06: bit 0x02 first, M + 3
    EXPECT_EQ(v.status[1], "S6"); // 0: none of the bits, M + 7
    EXPECT_EQ(v.statusTip[0], "S2");
    EXPECT_EQ(v.trims[0], "-81,2");
    EXPECT_EQ(v.trims[1], "-93,8");
    EXPECT_EQ(v.trims[2], "99,2");
    EXPECT_EQ(v.trims[3], "0");
    EXPECT_EQ(v.average, "-56");
    EXPECT_TRUE(v.markerVisible);
    // -56 x 48 twips a unit lies far below the scale: clamped at its bottom.
    EXPECT_EQ(v.markerTop, 120 + 1920 - 120);
    EXPECT_TRUE(v.stopVisible);
    EXPECT_FALSE(v.runVisible);
    EXPECT_TRUE(v.scanEnabled);
}

TEST(ObdLiveView, NoDataCases)
{
    struct Case {
        const char* name;
        qint32 flags;
        qint32 units;
        qint32 protocol;
        bool run;
    };
    // Live values need the OBD bit 0x04 and at least one unit. Stop and scan follow 0x04 alone, so
    // the first case offers them without a unit. Run shows when neither 0x04 nor the emulation bit
    // 0x10 is set.
    const Case cases[] {
        {"OBD on, no unit", 0x04, 0, 8, false},
        {"OBD off", 0x00, 1, 8, true},
        {"OBD off, emulation on", 0x10, 1, 8, false},
    };
    for (const Case& c : cases) {
        QList<EcuBlock> b = blocks();
        b[2].Values[2] = c.flags;
        b[12].Values[0] = c.units;
        b[12].Values[1] = c.protocol;
        const ObdLiveView v = ComputeObdLiveView(b, {}, Texts, Gauge);
        EXPECT_EQ(v.technicalText, "ECUs - - ") << c.name;
        EXPECT_EQ(v.average, " - - ") << c.name;
        EXPECT_EQ(v.trims[2], " - - ") << c.name;
        EXPECT_EQ(v.status[0], " - - ") << c.name;
        EXPECT_FALSE(v.markerVisible) << c.name;
        // The position is an empty optional here, not 0, so a caller has to test it before moving
        // the marker.
        EXPECT_FALSE(v.markerTop) << c.name;
        EXPECT_EQ(v.runVisible, c.run) << c.name;
        EXPECT_EQ(v.stopVisible, (c.flags & 0x04) != 0) << c.name;
        EXPECT_EQ(v.scanEnabled, (c.flags & 0x04) != 0) << c.name;
    }
}

TEST(ObdLiveView, ScaleBandAndProtocolNames)
{
    QList<EcuBlock> b = blocks();
    b[2].Values[2] = 0x04;
    b[12].Values[0] = 1;
    b[12].Values[32] = 5;
    QByteArray descriptor(20, '\0');
    // The target is a signed byte, 251 - 256 = -5. The labels are the target minus M, the target
    // and the target plus M: with 20 that is -25, -5 and 15.
    descriptor[13] = char(251); // target -5
    struct Case {
        qint32 m, d;
        QStringList labels;
        double bandHeight, bandTop, markerTop;
    };
    // In the last case a unit is 1920 / 20 = 96 twips, so the marker lies 5 x 96 = 480 above the
    // centre. The band would be 2 x 30 x 96 = 5760 high and is cut to the scale's 1920.
    const Case cases[] {
        // 1920 / 40 = 48 twips a unit: band 2 x 5 x 48, marker 5 units above the centre.
        {20, 5, {"-25", "-5", "15"}, 480, 120 + 960 - 240, 120 + 960 - 240 - 60},
        // No maximum: no band, the marker on the centre line.
        {0, 5, {"-5", "-5", "-5"}, 0, 120 + 960, 120 + 960 - 60},
        // A tolerance above the maximum fills the scale.
        {10, 30, {"-15", "-5", "5"}, 1920, 120, 120 + 960 - 480 - 60},
    };
    for (const Case& c : cases) {
        b[3].Values[49] = c.m;
        b[3].Values[51] = c.d;
        const ObdLiveView v = ComputeObdLiveView(b, descriptor, Texts, Gauge);
        EXPECT_EQ(QStringList(v.scaleLabels.begin(), v.scaleLabels.end()), c.labels) << c.m;
        EXPECT_EQ(v.bandHeight, c.bandHeight) << c.m;
        EXPECT_EQ(v.bandTop, c.bandTop) << c.m;
        EXPECT_EQ(v.markerTop, c.markerTop) << c.m;
    }
    // Codes outside the named protocols, negative or larger than a byte included, leave the name
    // empty but keep the INIT line.
    for (qint32 code : {0, 12, 255, -1, 300}) {
        b[12].Values[1] = code;
        EXPECT_TRUE(ComputeObdLiveView(b, descriptor, Texts, Gauge).technicalText.contains("INIT: \r\n")) << code;
    }
    EXPECT_EQ(ObdTrimText(129, ","), "0,8");
    EXPECT_EQ(ObdTrimText(0, ","), "-100");
}

// ---- charts ----

QByteArray resultMap(std::initializer_list<std::tuple<int, int, int>> cells)
{
    // Six bytes precede the cells, then come 15 bands of 8 columns: 6 + 120 = 126, with the last
    // cell at 6 + 14 x 8 + 7 = 125. Values are cut to one byte, so -5 and 251 store the same cell.
    QByteArray map(126, '\0');
    for (const auto& [band, column, value] : cells)
        map[6 + band * 8 + column] = char(value);
    return map;
}

ObdChartInput chartInput(const QByteArray& map, ObdChartRange range, qint32 m)
{
    ObdChartInput in;
    in.resultMap = map;
    in.range = range;
    // The bounds are half open: low covers columns 0 to 2, middle 3 and 4, high 5 to 7. Change
    // first, end and the range together, or the average covers the wrong columns.
    in.first = range == ObdChartRange::Low ? 0 : range == ObdChartRange::Middle ? 3 : 5;
    in.end = range == ObdChartRange::Low ? 3 : range == ObdChartRange::Middle ? 5 : 8;
    in.maxCorrection = m;
    in.stripLeft = 660;
    in.stripWidth = 1155;
    in.row = 0;
    in.column = 0;
    in.decimalSeparator = ".";
    return in;
}

TEST(ObdChart, BarsLabelsAndColours)
{
    const double centre = 660 + 578; // half of 1155, halves to even
    struct Case {
        const char* name;
        QByteArray map;
        ObdChartRange range;
        qint32 m;
        int band;
        QString label;
        double left, width;
        RgbColor fill;
    };
    // Both scales are exact in binary, 19.25 and 28.875, which is what lets the cases compare with
    // EXPECT_DOUBLE_EQ.
    const double k30 = float(1155) / float(60);
    const double k20 = float(1155) / float(40);
    // Zero cells count in the average: 128 and 255 read as -128 and -1, and over three columns
    // -129 / 3 = -43. That bar stops at 30 units while its label keeps -43. Colour runs from
    // yellow at 0 to green at +M and red at -M: 7.5 of 30 takes 63.75, rounded to 64, off the red,
    // and -1 of 30 takes 8.5, rounded to the even 8, off the green.
    const Case cases[] {
        {"empty table", QByteArray(), ObdChartRange::Low, 30, 3, "+0", centre, 0, {255, 255, 0}},
        {"short table", QByteArray(50, '\0'), ObdChartRange::High, 30, 14, "+0", centre, 0, {255, 255, 0}},
        {"-5, 0, 2", resultMap({{2, 0, -5}, {2, 2, 2}}), ObdChartRange::Low, 30, 2, "-1", centre - k30, k30,
         {255, quint8(255 - 8), 0}},
        {"7, 8", resultMap({{1, 3, 7}, {1, 4, 8}}), ObdChartRange::Middle, 30, 1, "+7.5", centre, k30 * 7.5,
         {quint8(255 - 64), 255, 0}},
        {"128 and 255", resultMap({{0, 5, 128}, {0, 6, 255}}), ObdChartRange::High, 30, 0, "-43",
         centre - k30 * 30, k30 * 30, {255, 0, 0}},
        {"beyond the maximum", resultMap({{4, 0, 25}, {4, 1, 25}, {4, 2, 25}}), ObdChartRange::Low, 20, 4, "+25",
         centre, k20 * 20, {0, 255, 0}},
        {"no maximum", resultMap({{4, 0, 25}}), ObdChartRange::Low, 0, 4, "+8.3", centre, 0, {255, 255, 0}},
    };
    for (const Case& c : cases) {
        const ObdChart chart = ComputeObdChart(chartInput(c.map, c.range, c.m));
        const ObdChartBar& bar = chart.bars[c.band];
        EXPECT_EQ(bar.label, c.label) << c.name;
        EXPECT_DOUBLE_EQ(bar.left, c.left) << c.name;
        EXPECT_DOUBLE_EQ(bar.width, c.width) << c.name;
        EXPECT_EQ(bar.fill, c.fill) << c.name;
    }
    // The right edge of the strip for a bar at the maximum.
    const ObdChart full = ComputeObdChart(chartInput(resultMap({{4, 0, 25}, {4, 1, 25}, {4, 2, 25}}),
                                                     ObdChartRange::Low, 20));
    // The centre was rounded up by half a unit, so a full bar ends at 1238 + 577.5 = 1815.5 and
    // not at 1815; the tolerance covers that.
    EXPECT_NEAR(full.bars[4].left + full.bars[4].width, 660 + 1155, 1.0);
}

TEST(ObdChart, OnlyTheLiveRangeHighlightsTheLiveBand)
{
    const ObdChartRange ranges[] {ObdChartRange::Low, ObdChartRange::Middle, ObdChartRange::High};
    for (qint32 column = 0; column < 8; ++column) {
        // Counting the current charts over the three ranges shows that the columns are split
        // without gap or overlap: column 4 is live in the middle range and in no other.
        int current = 0;
        for (ObdChartRange r : ranges) {
            ObdChartInput in = chartInput({}, r, 30);
            in.row = 6;
            in.column = column;
            const ObdChart chart = ComputeObdChart(in);
            current += chart.current;
            // In a range without the live column no bar may be highlighted, not even band 6.
            for (int band = 0; band < 15; ++band)
                EXPECT_EQ(chart.bars[band].current, chart.current && band == 6);
        }
        EXPECT_EQ(current, 1) << column;
    }
    ObdChartInput in = chartInput({}, ObdChartRange::Middle, 30);
    in.row = 6;
    in.column = 4;
    EXPECT_TRUE(ComputeObdChart(in).bars[6].current);
    EXPECT_EQ(ObdNextFrameColour(Rgb::Black), Rgb::Yellow);
    EXPECT_EQ(ObdNextFrameColour(Rgb::Yellow), Rgb::Black);
}

TEST(ObdChart, LoadCursorText)
{
    const QStringList eight {"0", "7", "13", "20", "27", "33", "40", "47"};
    EXPECT_EQ(ObdLoadCursorText(9, eight, false, 0, "."), "---");
    EXPECT_EQ(ObdLoadCursorText(-1, eight, false, 0, "."), "---");
    EXPECT_EQ(ObdLoadCursorText(3, eight, false, 0, "."), "20%");
    // With the OBD flag set the byte replaces the list item as a share of 255: 200 x 100 / 255 =
    // 78.4 shows as 78%, and 128 gives 50.2, shown as 50%.
    EXPECT_EQ(ObdLoadCursorText(3, eight, true, 200, "."), "78%");
    EXPECT_EQ(ObdLoadCursorText(3, eight, true, 128, "."), "50%");
    EXPECT_EQ(ObdLoadCursorText(3, eight, true, 255, "."), "100%");

    // Starts from a state in which the OBD load applies. Either a false second argument or a
    // cleared slot 24 is then enough to go back to the list.
    QList<EcuBlock> b = blocks();
    b[20].Values[0] = 0x04;
    b[12].Values[24] = 1;
    b[12].Values[0] = 1;
    b[2].Values[2] = 0x04;
    EXPECT_TRUE(ObdLoadFromObd(b, true));
    EXPECT_FALSE(ObdLoadFromObd(b, false));
    b[12].Values[24] = 0;
    EXPECT_FALSE(ObdLoadFromObd(b, true));
}

// ---- settings and selections ----

class ObdSettings : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        state.link.EcuBlocks = blocks();
        // The order matters: a control holds a position in this list and the ECU gets the code
        // found there, so index 2 sends 6 and index 1 sends 1.
        state.obd.ObdPage.ObdTypeList = {{"GENERIC", 11}, {"ISO", 1}, {"CAN", 6}};
    }
    // Returns a reference into the live blocks, so a test plays the ECU by assigning through it.
    // Do not hold on to it after the block list is replaced.
    qint32& ecu(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    using P = ParamPatch;

    ObdBasicControls controls;
};

TEST_F(ObdSettings, EnableEntriesAreRefusedByTheLockBit)
{
    EXPECT_EQ(ObdEnableRefusal(state.link.EcuBlocks, 3), 0);
    ecu(15, 5) = 0x08;
    // A result of 0 means the entry is allowed; the other results differ by entry. Entries 1 and 0
    // pass even with the lock bit set.
    EXPECT_EQ(ObdEnableRefusal(state.link.EcuBlocks, 3), 52);
    EXPECT_EQ(ObdEnableRefusal(state.link.EcuBlocks, 2), 53);
    EXPECT_EQ(ObdEnableRefusal(state.link.EcuBlocks, 1), 0);
    EXPECT_EQ(ObdEnableRefusal(state.link.EcuBlocks, 0), 0);
}

TEST_F(ObdSettings, EnableEntryOneWritesBlocksThreeAndTwo)
{
    ecu(3, 51) = 7;
    ecu(3, 49) = 22;
    controls.abilEntry = 1;
    // Marking posts no request. ServeObdMarks does that when the slot is free, and then drops the
    // mark.
    MarkObdControl(state, ObdMark::CmbAbilObd, controls, state.link.Connected);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(ServeObdMarks(state, controls), ObdMark::CmbAbilObd);
    EXPECT_EQ(state.link.PendingRequest, 36);
    // A patch is a value, a slot and a bit mask, where mask 0 writes the whole value. Slots 51 and
    // 49 are sent back with the 7 and 22 the ECU already holds. With no OreAdat pick, block 14
    // gets 65535 in both slots.
    EXPECT_EQ(state.requests.Block3Patches, (QList<P> {{7, 51, 0}, {22, 49, 0}, {1, 50, 0x01}}));
    EXPECT_EQ(state.requests.Block2Patches, (QList<P> {{1, 2, 0x04}, {0, 2, 0x20}, {1, 2, 0x08}}));
    EXPECT_EQ(state.requests.Block14Patches, (QList<P> {{65535, 3, 0}, {65535, 4, 0}}));
    EXPECT_FALSE(state.obd.ObdPage.marks[ObdMark::CmbAbilObd]);
}

TEST_F(ObdSettings, EnableEntriesAndStopGiveTheirBits)
{
    struct Case {
        int entry;
        bool stop;
        qint32 b04, b08, p50;
    };
    // Entry 1 sets all three bits, entry 2 just 0x08, entry 3 both block 2 bits without slot 50.
    // Stop clears them whatever the entry says, here with entry 3 still selected.
    const Case cases[] {{0, false, 0, 0, 0}, {1, false, 1, 1, 1}, {2, false, 0, 1, 0}, {3, false, 1, 1, 0},
                        {3, true, 0, 0, 0}};
    for (const Case& c : cases) {
        // Serving leaves a request pending, and a pending request would keep the next case from
        // being served.
        state.link.PendingRequest = 0;
        state.obd.ObdPage.marks = {};
        controls.abilEntry = c.entry;
        controls.oreAdatIndex = 2;
        controls.oreAdatText = "20";
        MarkObdControl(state, c.stop ? ObdMark::CmdStopObd : ObdMark::CmbAbilObd, controls, state.link.Connected);
        ServeObdMarks(state, controls);
        // Patches are checked by position: 0x04 is first and 0x08 third in block 2, slot 50 third
        // in block 3. Reordering the staged records breaks these lines.
        EXPECT_EQ(state.requests.Block2Patches[0].value, c.b04) << c.entry;
        EXPECT_EQ(state.requests.Block2Patches[2].value, c.b08) << c.entry;
        EXPECT_EQ(state.requests.Block3Patches[2].value, c.p50) << c.entry;
        EXPECT_EQ(state.requests.Block14Patches[0], (P {20, 3, 0}));
    }
}

TEST_F(ObdSettings, ControlsStageTheirRecords)
{
    // Entry 1 writes half of this maximum, 30 / 2 = 15, and entry 2 the full 30. Staging leaves
    // the block itself at 30, so a second pick does not halve it again.
    ecu(3, 49) = 30;
    controls.gestEntry = 1;
    MarkObdControl(state, ObdMark::CmbGestObd, controls, state.link.Connected);
    EXPECT_EQ(state.requests.Block14Patches, (QList<P> {{1, 0, 0}}));
    EXPECT_EQ(state.requests.Block3Patches, (QList<P> {{15, 49, 0}}));
    EXPECT_EQ(ServeObdMarks(state, controls), ObdMark::CmbGestObd);
    EXPECT_EQ(state.link.PendingRequest, 86);

    // Freed by hand, because a pick made while a request is pending is not staged at once.
    state.link.PendingRequest = 0;
    controls.gestEntry = 2;
    MarkObdControl(state, ObdMark::CmbGestObd, controls, state.link.Connected);
    EXPECT_EQ(state.requests.Block3Patches, (QList<P> {{30, 49, 0}}));

    // Bit 0x01 of slot 84 decides what the tick stages: zeros without it, 8 and 9 with it. Staging
    // replaces the block's patch list, so a later control's records do not join the earlier ones.
    controls.bankTicked = true;
    MarkObdControl(state, ObdMark::ChkBankB2, controls, state.link.Connected); // PID 08 not supported
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{0, 21, 0}, {0, 22, 0}}));
    ecu(12, 84) = 0x01;
    MarkObdControl(state, ObdMark::ChkBankB2, controls, state.link.Connected);
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{8, 21, 0}, {9, 22, 0}}));

    controls.tipoIndex = 2;
    MarkObdControl(state, ObdMark::CmbTipoObd, controls, state.link.Connected);
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{6, 1, 0}}));
    controls.spegniTicked = true;
    MarkObdControl(state, ObdMark::ChkSpegnispia, controls, state.link.Connected);
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{1, 25, 0}}));
}

TEST_F(ObdSettings, MarksGoOutOneATickInTheDispatchersOrder)
{
    controls.tipoIndex = 1;
    controls.gestEntry = 0;
    MarkObdControl(state, ObdMark::CmbTipoObd, controls, state.link.Connected);
    MarkObdControl(state, ObdMark::CmdRunObd, controls, state.link.Connected);
    // Run goes first although the type was marked before it, so the order of the clicks does not
    // count. The type mark waits until request 20 is no longer pending.
    EXPECT_EQ(ServeObdMarks(state, controls), ObdMark::CmdRunObd);
    EXPECT_EQ(state.link.PendingRequest, 20);
    EXPECT_EQ(ServeObdMarks(state, controls), std::nullopt); // pending: nothing served
    state.link.PendingRequest = 0;
    EXPECT_EQ(ServeObdMarks(state, controls), ObdMark::CmbTipoObd);
    EXPECT_EQ(state.link.PendingRequest, 21);
    state.link.PendingRequest = 0;
    EXPECT_EQ(ServeObdMarks(state, controls), std::nullopt);
}

TEST_F(ObdSettings, AClickWhileARequestIsPendingLeavesItsRecordsToTheService)
{
    state.link.PendingRequest = 1;
    state.requests.Block12Patches = {P {5, 60, 0}}; // staged for the running request
    controls.tipoIndex = 2;
    MarkObdControl(state, ObdMark::CmbTipoObd, controls, state.link.Connected);
    // The click must not touch this list, since the running request still needs its own records.
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{5, 60, 0}}));
    state.link.PendingRequest = 0;
    controls.tipoIndex = 1; // the running request's refresh put the ECU's type back
    EXPECT_EQ(ServeObdMarks(state, controls), ObdMark::CmbTipoObd);
    // Index 2 was saved at the click, so code 6 is written although the control now points at ISO
    // with code 1.
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{6, 1, 0}}));
    EXPECT_EQ(state.link.PendingRequest, 21);
}

TEST_F(ObdSettings, EachPickMadeWhileARequestIsPendingIsTheOneWritten)
{
    struct Case {
        // The set function moves the control to the pick or back again. The written member is a
        // function so that the patch list is read after serving, not when the table of cases is
        // built.
        ObdMark mark;
        std::function<void(ObdBasicControls&, bool picked)> set;
        std::function<QList<P>()> written;
        QList<P> expected;
    };
    ecu(12, 84) = 0x81;
    const auto block12 = [&] { return state.requests.Block12Patches; };
    const Case cases[] {
        {ObdMark::CmbGestObd, [](ObdBasicControls& c, bool p) { c.gestEntry = p ? 2 : 0; },
         [&] { return state.requests.Block14Patches; }, {{2, 0, 0}}},
        {ObdMark::ChkBankB2, [](ObdBasicControls& c, bool p) { c.bankTicked = p; }, block12, {{8, 21, 0}, {9, 22, 0}}},
        {ObdMark::ChkSpegnispia, [](ObdBasicControls& c, bool p) { c.spegniTicked = p; }, block12, {{1, 25, 0}}},
        {ObdMark::CmbAbilObd, [](ObdBasicControls& c, bool p) { c.abilEntry = p ? 1 : 0; },
         [&] { return state.requests.Block2Patches; }, {{1, 2, 0x04}, {0, 2, 0x20}, {1, 2, 0x08}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mark));
        state.obd.ObdPage.marks = {};
        state.link.PendingRequest = 1;
        c.set(controls, true);
        MarkObdControl(state, c.mark, controls, state.link.Connected);
        // With the control put back before the service runs, the expected records can come only
        // from what was saved at the click.
        c.set(controls, false);
        state.link.PendingRequest = 0;
        EXPECT_EQ(ServeObdMarks(state, controls), c.mark);
        EXPECT_EQ(c.written(), c.expected);
    }
}

TEST_F(ObdSettings, TheGenericTypeIsStagedWhenServed)
{
    // The generic type is wanted in this state. A 7 in place of the 8, or a type that is already
    // 11, is enough to end that.
    ecu(2, 2) = 0x10;
    ecu(5, 6) = 8;
    ecu(12, 1) = 4;
    EXPECT_TRUE(ObdGenericTypeWanted(state.link.EcuBlocks));
    state.link.PendingRequest = 1;
    MarkGenericObdType(state.obd.ObdPage, state.link.Connected);
    EXPECT_EQ(state.requests.Block12Patches, emptyPatchList());
    state.link.PendingRequest = 0;
    // No list entry is selected, yet 11 is written: the mark carries its own type and does not
    // depend on the control.
    controls.tipoIndex = -1;
    EXPECT_EQ(ServeObdMarks(state, controls), ObdMark::CmbTipoObd);
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{11, 1, 0}}));
    ecu(5, 6) = 7;
    EXPECT_FALSE(ObdGenericTypeWanted(state.link.EcuBlocks));
    ecu(5, 6) = 8;
    ecu(12, 1) = 11;
    EXPECT_FALSE(ObdGenericTypeWanted(state.link.EcuBlocks));
}

TEST_F(ObdSettings, SelectionsFromTheBlocks)
{
    struct Case {
        qint32 b2p2, p50;
        int abil;
    };
    // Reads back the bits the enable entries write: 0x0C is entry 3 with slot 50 clear and entry 1
    // with it set. 0x04 without 0x08 fits no entry and gives -1. With both bits clear, slot 50 has
    // no say.
    for (const Case& c : {Case {0x0C, 0, 3}, Case {0x0C, 1, 1}, Case {0x04, 0, -1}, Case {0x08, 0, 2},
                          Case {0x00, 1, 0}}) {
        ecu(2, 2) = c.b2p2;
        ecu(3, 50) = c.p50;
        EXPECT_EQ(PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList).abilEntry, c.abil)
            << c.b2p2 << " " << c.p50;
    }
    // Without the support bits the lamp box keeps its stored tick but is disabled, while the bank
    // box is hidden and unticked even though slot 21 still holds 8.
    ecu(12, 84) = 0;
    ecu(12, 25) = 1;
    ecu(12, 21) = 8;
    ObdSelections s = PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList);
    EXPECT_TRUE(s.spegniTicked);
    EXPECT_FALSE(s.spegniEnabled);
    EXPECT_FALSE(s.bankVisible);
    EXPECT_FALSE(s.bankTicked);
    ecu(12, 84) = 0x81;
    s = PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList);
    EXPECT_TRUE(s.spegniEnabled);
    EXPECT_TRUE(s.bankVisible);
    EXPECT_TRUE(s.bankTicked);

    // The code is looked up in the type list, so 11 gives position 0. Code 3 is absent from this
    // list and gives -1, as does 0.
    for (const auto& [code, index] : {std::pair {6, 2}, {11, 0}, {3, -1}, {0, -1}}) {
        ecu(12, 1) = code;
        EXPECT_EQ(PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList).tipoIndex, index);
    }
    for (const auto& [mode, index] : {std::pair {0, 0}, {2, 2}, {3, -1}, {-1, -1}}) {
        ecu(14, 0) = mode;
        EXPECT_EQ(PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList).gestIndex, index);
    }
    // A missing value counts as 0, which is mode 0 and index 0, unlike the unknown mode 3 that
    // gives -1. With no blocks at all the same rule gives enable entry 0, and type code 0 finds no
    // list entry.
    state.link.EcuBlocks[14].Values.clear();
    EXPECT_EQ(PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList).gestIndex, 0);
    state.link.EcuBlocks.clear(); // a block table not read yet
    s = PlanObdSelections(state.link.EcuBlocks, state.obd.ObdPage.ObdTypeList);
    EXPECT_EQ(s.abilEntry, 0);
    EXPECT_EQ(s.tipoIndex, -1);
}

TEST_F(ObdSettings, LampSwitchOffRefusal)
{
    // Refused while the stored option is 0 and bit 0x80 of slot 84 is missing. Either a stored 1
    // or that bit lifts the refusal.
    ecu(12, 25) = 0;
    EXPECT_TRUE(ObdLampSwitchOffRefused(state.link.EcuBlocks));
    ecu(12, 25) = 1; // switching it off is still allowed
    EXPECT_FALSE(ObdLampSwitchOffRefused(state.link.EcuBlocks));
    ecu(12, 25) = 0;
    ecu(12, 84) = 0x80;
    EXPECT_FALSE(ObdLampSwitchOffRefused(state.link.EcuBlocks));
}

} // namespace
