/*
 * Drives the adaptive page without a window: a test fills controls or tables and marks an action,
 * and ServeMapMark turns one mark into staged data and a request number. While PendingRequest is
 * not 0 the next mark waits, so tests clear it where the executor would. Other tests cover cyclic
 * reads, grid contents, axis captions and fonts, configured ranges, the working cell and the
 * sounds. Reads and sounds are held to an interval, so their tests move the clock themselves.
 */
#include "pages/adaptive/adaptive_page.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "link/map_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

namespace {

using namespace EcuBlockIndex;

class AdaptivePage : public ::testing::Test, protected TestProgram {
protected:
    AdaptivePage()
    {
        state.link.EcuBlocks = sizedBlocks(90);
        for (EcuBlock& block : state.link.EcuBlocks) {
            // These types and scales let the numbers of most tests through unchanged; a test that
            // needs a refusal narrows a field to UB.
            block.FieldTypes.fill(QStringLiteral("UW"));
            block.FieldScales.fill(1);
        }
        grid.setFixed(1, 1);
    }
    qint32& value(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    std::optional<MapServed> serve() { return ServeMapMark(state, page, controls, grid, locale); }
    // Serves one mark and lets the executor take the request.
    qint32 serveAndRun()
    {
        const auto served = serve();
        // A request left pending would block the mark that a later call is meant to serve.
        state.link.PendingRequest = 0;
        // -1 says that no mark was served, which keeps it apart from request 0, a mark taken
        // without posting anything.
        return served ? served->request : -1;
    }

    AdaptiveMapPageData page;
    AdaptivePageControls controls;
    GridModel grid {AdaptiveRows + 1, AdaptiveColumns + 1};
    QLocale locale = QLocale::c();
};

TEST_F(AdaptivePage, MarksAreServedOneATickInTheirOwnOrder)
{
    controls.tolerance = "8";
    controls.maxValue = "50";
    // Tolerance is marked first but MaxValue is served first, so the order belongs to the marks
    // and not to the calls. A patch reads value, index, mask: 50 goes to index 49 and 8 to index
    // 51.
    page.mark(MapMark::Tolerance, state.link.Connected);
    page.mark(MapMark::MaxValue, state.link.Connected);
    EXPECT_EQ(serve()->request, 7);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{50, 49, 0}}));
    EXPECT_FALSE(serve()) << "a pending request keeps the next mark waiting";
    state.link.PendingRequest = 0;
    EXPECT_EQ(serve()->request, 7);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{8, 51, 0}}));
    state.link.PendingRequest = 0;
    EXPECT_FALSE(serve());
}

TEST_F(AdaptivePage, DescriptorButtonsStageTheClampedByteAndAlwaysPost)
{
    // Byte 13 is signed and kept within -100..100, byte 12 within 0..5. At a limit the byte stays
    // as it is, and request 28 is posted all the same.
    const struct {
        MapMark mark;
        quint8 before;
        int index;
        quint8 staged;
    } cases[] {
        {MapMark::TargetDown, 0, 13, 255},      // -1 as its byte
        {MapMark::TargetUp, 0xFF, 13, 0},
        {MapMark::TargetUp, 100, 13, 100},      // at the top already
        {MapMark::TargetDown, 0x9C, 13, 0x9C},  // -100 stays
        {MapMark::StabilityUp, 3, 12, 2},       // up lowers the byte
        {MapMark::StabilityDown, 3, 12, 4},
        {MapMark::StabilityDown, 5, 12, 5},     // at the top already
        {MapMark::StabilityUp, 0, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mark));
        // Staging starts from the read image, so the starting value goes here and not into the
        // edit copy.
        state.map.MapDescriptor[c.index] = char(c.before);
        page.mark(c.mark, state.link.Connected);
        EXPECT_EQ(serveAndRun(), 28);
        EXPECT_EQ(quint8(state.map.MapDescriptorEdit[c.index]), c.staged);
    }
}

TEST_F(AdaptivePage, ComboWritesAndTheirSelection)
{
    locale = QLocale(QLocale::Italian);
    // The Italian locale reads the comma as the decimal sign, and the delay is written in
    // thousandths: 1.5 * 1000 = 1500.
    controls.openLoopDelay = "1,5";
    page.mark(MapMark::OpenLoopDelay, state.link.Connected);
    EXPECT_EQ(serveAndRun(), 49);
    EXPECT_EQ(state.requests.Block14Patches, (QList<ParamPatch> {{1500, 2, 0}}));
    // The way back scales the items by the same 1000 and returns the position of the match, here
    // item 2.
    EXPECT_EQ(AssegnaValoreAllaCombo({"0,5", "1", "1,5"}, 1000, 0, false, 1500, locale), 2);

    // Item 0 writes 0xFFFF to fields 3 and 4. Item 2 further down writes its 20 to field 3 and
    // 0xFFFF to field 4.
    controls.hoursIndex = 0;
    controls.hours = "---";
    page.mark(MapMark::AdaptiveHours, state.link.Connected);
    EXPECT_EQ(serveAndRun(), 49);
    EXPECT_EQ(state.requests.Block14Patches, (QList<ParamPatch> {{0xFFFF, 3, 0}, {0xFFFF, 4, 0}}));
    controls.hoursIndex = 2;
    controls.hours = "20";
    page.mark(MapMark::AdaptiveHours, state.link.Connected);
    serveAndRun();
    EXPECT_EQ(state.requests.Block14Patches, (QList<ParamPatch> {{20, 3, 0}, {0xFFFF, 4, 0}}));
    // 0xFFFF is the stored form of the first item. A value missing from the list, such as 30,
    // gives -1 and not the nearest item.
    EXPECT_EQ(AssegnaValoreAllaCombo({"---", "10", "20"}, 1, 0xFFFF, true, 0xFFFF, locale), 0);
    EXPECT_EQ(AssegnaValoreAllaCombo({"---", "10", "20"}, 1, 0xFFFF, true, 30, locale), -1);
}

TEST_F(AdaptivePage, AnItemThatIsNoNumberOrDoesNotFitPostsNothing)
{
    // As a UB field, index 51 takes at most 255, so the 300 below is a whole number that still
    // does not fit.
    state.link.EcuBlocks[GasParameters].FieldTypes[51] = "UB";
    // The member pointer lets the loop fill the control that belongs to the mark. 70000 is too
    // large for its 16-bit field even before it is multiplied by 1000.
    const struct {
        MapMark mark;
        QString AdaptivePageControls::*item;
        QString text;
    } cases[] {
        {MapMark::Tolerance, &AdaptivePageControls::tolerance, "abc"},
        {MapMark::Tolerance, &AdaptivePageControls::tolerance, "300"},
        {MapMark::Tolerance, &AdaptivePageControls::tolerance, "2.5"},
        {MapMark::MaxValue, &AdaptivePageControls::maxValue, ""},
        {MapMark::AgentTiming, &AdaptivePageControls::agentTiming, "x"},
        {MapMark::OpenLoopDelay, &AdaptivePageControls::openLoopDelay, "70000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        controls.*c.item = c.text;
        page.mark(c.mark, state.link.Connected);
        const auto served = serve();
        ASSERT_TRUE(served);
        // The mark is used up although nothing is posted; otherwise the same bad item would be
        // tried again on the next tick.
        EXPECT_EQ(served->request, 0);
        EXPECT_TRUE(served->refreshControls);
        EXPECT_EQ(state.link.PendingRequest, 0);
        EXPECT_FALSE(page.marked(c.mark));
    }
}

TEST_F(AdaptivePage, JumpersAreWrittenOnlyWhenAllFifteenFit)
{
    // Only the last field is narrowed, so a bad fifteenth box shows that the first fourteen, which
    // would fit, are held back with it.
    state.link.EcuBlocks[ObdSettings2].FieldTypes[44] = "UB";
    for (int i = 0; i < AdaptiveRows; ++i)
        controls.jumpers[i] = QString::number(i + 1);
    page.mark(MapMark::WriteJumpers, state.link.Connected);
    EXPECT_EQ(serveAndRun(), 49);
    ASSERT_EQ(state.requests.Block14Patches.size(), 15);
    EXPECT_EQ(state.requests.Block14Patches[14], (ParamPatch {15, 44, 0}));
    for (const QString& bad : QStringList {"256", "", "4.5", "-1"}) {
        SCOPED_TRACE(bad.toStdString());
        // Patches left by the good run would hide whether the refused one staged anything.
        state.requests.Block14Patches = emptyPatchList();
        controls.jumpers[14] = bad;
        page.mark(MapMark::WriteJumpers, state.link.Connected);
        const auto served = serve();
        EXPECT_EQ(served->request, 0);
        EXPECT_TRUE(served->jumpersRefused);
        EXPECT_FALSE(served->refreshControls) << "the boxes keep what was typed";
        EXPECT_EQ(state.link.PendingRequest, 0);
        EXPECT_EQ(state.requests.Block14Patches, emptyPatchList());
    }
}

TEST_F(AdaptivePage, SwitchingAdaptivityOffStagesFlagsAndPreset)
{
    controls.adaptivityPressed = false;
    page.mark(MapMark::ActivateAdaptivity, state.link.Connected);
    EXPECT_EQ(serve()->request, 1);
    // Three flag bits change through their masks: 0x20 is cleared in field 2, while in field 5
    // 0x04 is set and 0x10 is cleared. AdaptiveModeFromFlags reads this combination as mode 1.
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{0, 2, 0x20}, {4, 5, 0x04}, {0, 5, 0x10}}));
    const AdaptivePreset& preset = state.startup.config.MapAdaptivePreset;
    // The same press carries the preset: entries 19 and 17 go out as block 3 patches and entry 18
    // as descriptor byte 12, under the single request 1.
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{preset[19], 49, 0}, {preset[17], 51, 0}}));
    EXPECT_EQ(quint8(state.map.MapDescriptorEdit[12]), preset[18]);
    EXPECT_TRUE(state.link.PendingRequest == 1);
}

TEST_F(AdaptivePage, APresetThatDoesNotFitPostsNothing)
{
    // Entry 18 has to fit one descriptor byte, and 300 does not. The block 2 patches must stay
    // empty too, so a refusal may not leave half of the change staged.
    state.startup.config.MapAdaptivePreset[18] = 300;
    controls.adaptivityPressed = true;
    page.mark(MapMark::ActivateAdaptivity, state.link.Connected);
    const auto served = serve();
    EXPECT_EQ(served->request, 0);
    EXPECT_TRUE(served->refreshControls);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.requests.Block2Patches, emptyPatchList());
}

TEST_F(AdaptivePage, AdaptiveModeTable)
{
    // Field 2 supplies bit 0x20, field 5 bits 0x04 and 0x10. 0x10 without 0x04 matches no mode and
    // gives -1.
    const struct {
        qint32 p2, p5;
        int mode;
    } cases[] {{0x20, 0, 0}, {0, 0x04, 1}, {0x20, 0x04, 2}, {0x20, 0x14, 3}, {0, 0, 4}, {0, 0x10, -1}, {0x20, 0x10, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(AdaptiveModeFromFlags(c.p2, c.p5), c.mode) << c.p2 << " " << c.p5;
    controls.adaptiveMode = 3;
    page.mark(MapMark::AdaptiveMode, state.link.Connected);
    EXPECT_EQ(serveAndRun(), 27);
    // Mode 3 has the three flags set, so a 1 is written under each mask, with the two bits of
    // field 5 as separate patches.
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{1, 2, 0x20}, {1, 5, 0x04}, {1, 5, 0x10}}));
}

TEST_F(AdaptivePage, LockedSelectionIsPackedBeforeItIsWritten)
{
    // Eight cells make up one packed byte, so this selection fills byte 0 and leaves byte 1 at 0.
    grid.setSelection(1, 1, 1, 8); // cells 0..7
    page.mark(MapMark::LockCells, state.link.Connected);
    EXPECT_EQ(serveAndRun(), 71);
    ASSERT_EQ(state.tables.AdaptiveLockBits.size(), AdaptiveLockBitsLength);
    EXPECT_EQ(quint8(state.tables.AdaptiveLockBits[0]), 0xFF);
    EXPECT_EQ(quint8(state.tables.AdaptiveLockBits[1]), 0x00);
}

TEST_F(AdaptivePage, WritingTheResultMapClampsEachCell)
{
    for (int r = 1; r <= AdaptiveRows; ++r)
        for (int c = 1; c <= AdaptiveColumns; ++c)
            grid.setTextMatrix(r, c, "0");
    grid.setTextMatrix(1, 1, "300");
    grid.setTextMatrix(1, 2, "-1");
    page.mark(MapMark::WriteValues, state.link.Connected);
    const auto served = serve();
    EXPECT_EQ(served->request, 72);
    EXPECT_TRUE(served->leaveEditMode);
    // 300 is held to 127 in the table; -1 is within range and is stored as byte 255.
    EXPECT_EQ(quint8(state.tables.AdaptiveResultMap[0]), 127);
    EXPECT_EQ(quint8(state.tables.AdaptiveResultMap[1]), 255);
    EXPECT_EQ(grid.TextMatrix(1, 1), "300") << "the grid shows what it holds";
}

TEST_F(AdaptivePage, CyclicReadsRunEveryHalfSecondResultMapFirst)
{
    // The first read is due from here on. 25 ticks of 100000 microseconds make 2.5 s, room for
    // five reads half a second apart, so the fifth comes round to 66 again.
    page.NextCyclicRead = clock.microseconds();
    QList<qint32> reads;
    for (int tick = 0; tick < 25; ++tick) {
        clock.advance(100000);
        if (const qint32 code = CyclicTableRead(state, page)) {
            reads.append(code);
            state.link.PendingRequest = 0;
        }
    }
    EXPECT_EQ(reads, (QList<qint32> {66, 64, 65, 67, 66}));
}

TEST_F(AdaptivePage, GridShowsOnlyWholeTablesSignedWhereTheViewIsSigned)
{
    state.tables.AdaptiveHistogram = QByteArray(AdaptiveTableLength, '\0');
    state.tables.AdaptiveHistogram[0] = char(200);
    // Both views get the same bytes, so the difference in text comes from the view alone: byte 200
    // shows as -56 in the histogram and as 200 among the petrol samples.
    state.tables.AdaptivePetrolSamples = state.tables.AdaptiveHistogram;
    EXPECT_TRUE(RefreshMapGrid(state, page, grid, MapView::Histogram, false, false));
    EXPECT_EQ(grid.TextMatrix(1, 1), "-56");
    EXPECT_FALSE(RefreshMapGrid(state, page, grid, MapView::Histogram, false, false)) << "unchanged table";
    EXPECT_TRUE(RefreshMapGrid(state, page, grid, MapView::PetrolSamples, false, false));
    EXPECT_EQ(grid.TextMatrix(1, 1), "200");
    // A table is drawn at 240 bytes. Empty, one byte short or one over, it leaves the earlier text
    // in place and reports no change.
    for (int length : {0, 239, 241}) {
        state.tables.AdaptivePetrolSamples = QByteArray(length, char(9));
        EXPECT_FALSE(RefreshMapGrid(state, page, grid, MapView::PetrolSamples, false, false)) << length;
        EXPECT_EQ(grid.TextMatrix(1, 1), "200");
    }
}

TEST_F(AdaptivePage, AxisCaptionsFollowTheLoadStep)
{
    // With a step of 128 the checked load captions are row * 128, as 15 * 128 = 1920, except that
    // row 1 shows 0. The rpm captions fit steps of 256 up to column 9, 768 + 7 * 256 = 2560, and
    // steps of 512 from column 10, 3072 + 6 * 512 = 6144.
    ImpostaAssiMappetta(grid, 128);
    EXPECT_EQ(grid.TextMatrix(0, 1), "0");
    EXPECT_EQ(grid.TextMatrix(0, 2), "768");
    EXPECT_EQ(grid.TextMatrix(0, 9), "2560");
    EXPECT_EQ(grid.TextMatrix(0, 10), "3072");
    EXPECT_EQ(grid.TextMatrix(0, 16), "6144");
    EXPECT_EQ(grid.TextMatrix(1, 0), "0");
    EXPECT_EQ(grid.TextMatrix(2, 0), "256");
    EXPECT_EQ(grid.TextMatrix(15, 0), "1920");
}

TEST_F(AdaptivePage, AxisCellsTakeASmallerFontThanTheData)
{
    // Axis cells take the grid's size less 2: 8.25 gives 6.25 and 12 gives 10. 2.5 would leave 0.5
    // and is held at 1.
    ResizeAss(grid, 8.25);
    for (int c = 0; c <= AdaptiveColumns; ++c)
        EXPECT_DOUBLE_EQ(grid.cellFontSize(0, c), 6.25) << "rpm axis, column " << c;
    for (int r = 1; r <= AdaptiveRows; ++r) {
        EXPECT_DOUBLE_EQ(grid.cellFontSize(r, 0), 6.25) << "load axis, row " << r;
        for (int c = 1; c <= AdaptiveColumns; ++c)
            ASSERT_EQ(grid.cellFontSize(r, c), 0) << "data cells keep the grid's font";
    }
    // A grown grid font carries the axis along; a tiny one never reaches 0,
    // which would give the axis the grid's full font again.
    ResizeAss(grid, 12);
    EXPECT_DOUBLE_EQ(grid.cellFontSize(0, 16), 10);
    ResizeAss(grid, 2.5);
    EXPECT_DOUBLE_EQ(grid.cellFontSize(15, 0), 1);
}

TEST(GridModelFonts, CellFontSizesStayInTheirCellsUntilTheGridIsResized)
{
    GridModel grid(3, 4);
    grid.setCellFontSize(1, 2, 7);
    grid.setCellFontSize(2, 3, -4);
    grid.setCellFontSize(3, 0, 9); // outside: ignored
    grid.setTextMatrix(1, 2, "x");
    EXPECT_EQ(grid.cellFontSize(1, 2), 7);
    EXPECT_EQ(grid.cellFontSize(2, 3), 0) << "a negative size is the grid's font";
    EXPECT_EQ(grid.cellFontSize(3, 0), 0);
    EXPECT_EQ(grid.cellFontSize(1, 1), 0);
    // The dimensions are the same as before, so the call itself clears the sizes, not a change of
    // shape.
    grid.setSize(3, 4);
    EXPECT_EQ(grid.cellFontSize(1, 2), 0) << "a new size clears every cell";
}

TEST_F(AdaptivePage, RangesFromTheConfigurationFitTheirBytes)
{
    // The outer numbers on the line after a key set the range, held to what the byte can store:
    // -300 and 400 become -128 and 127 for the signed target, -4 and 900 become 0 and 255 for the
    // stability time. Items that are no number are skipped. Without a usable number the defaults
    // -100..100 and 0..5 stay, and a repeated key replaces the earlier range.
    const struct {
        QStringList lines;
        qint32 targetMin, targetMax, stabilityMin, stabilityMax;
    } cases[] {
        {{"[CmbTarget]", "-5|0|5", "[CmbPeriodAcqMAP]", "1|2|9"}, -5, 5, 1, 9},
        {{"[CmbTarget]", "-300|x|400", "[CmbPeriodAcqMAP]", "-4|900"}, -128, 127, 0, 255},
        {{"[CmbTarget]", "a|b", "[CmbPeriodAcqMAP]", ""}, -100, 100, 0, 5},
        {{"[CmbTarget]", "1|2", "[CmbTarget]", "3|4"}, 3, 4, 0, 5},
        // A key is a whole line: one with a blank around it is another line.
        {{"[CmbTarget] ", "-5|5", " [CmbPeriodAcqMAP]", "1|9"}, -100, 100, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(' ').toStdString());
        // Fresh page data brings the defaults back, so a range set by one case cannot pass for the
        // default in the next.
        AdaptiveMapPageData fresh;
        const AdaptiveComboLists lists = RiempiCmbSwtch(c.lines, "---", fresh, locale);
        EXPECT_EQ(fresh.TargetMin, c.targetMin);
        EXPECT_EQ(fresh.TargetMax, c.targetMax);
        EXPECT_EQ(fresh.StabilityTimeMin, c.stabilityMin);
        EXPECT_EQ(fresh.StabilityTimeMax, c.stabilityMax);
        EXPECT_FALSE(lists.tolerance);
    }
    AdaptiveMapPageData fresh;
    // The extra item goes in front of the configured hours, which makes it item 0, the one stored
    // as 0xFFFF.
    EXPECT_EQ(RiempiCmbSwtch({"[CmbOreAdat]", "10|20"}, "---", fresh, locale).hours, "---|10|20");
}

TEST_F(AdaptivePage, WorkingCellFromLoadAndRpm)
{
    // The cell is row * 16 + column. Load 127 is still row 0 and 128 starts row 1; 4000 is held in
    // the last row, 14 * 16 + 15 = 239. 2815 and 2816 rpm share column 8, so only the load
    // separates those two cases.
    const struct {
        qint32 status, load, rpm;
        int cell;
    } cases[] {
        {1, 127, 767, 0},         {1, 128, 768, 16 + 1},    {1, 959, 2815, 13 * 16 + 8},
        {1, 960, 2816, 14 * 16 + 8}, {1, 4000, 6144, 14 * 16 + 15}, {0, 960, 6144, 0}, // key off
    };
    for (const auto& c : cases) {
        value(LiveData, 37) = c.status;
        value(LiveData, 48) = c.load;
        value(LiveData, 32) = c.rpm;
        EXPECT_EQ(WorkingCell(state), c.cell) << c.load << " " << c.rpm;
    }
}

class AdaptiveSounds : public AdaptivePage {
protected:
    AdaptiveSounds()
    {
        value(LiveData, 37) = 1; // key on, cell 0
        state.tables.AdaptivePetrolSamples = QByteArray(AdaptiveTableLength, '\0');
        page.NextSoundCheck = clock.microseconds();
    }
    MapSound check(bool on = true)
    {
        // One microsecond past the half second makes the check due whether or not the limit itself
        // counts.
        clock.advance(500001);
        return Suona(state, page, on);
    }
};

TEST_F(AdaptiveSounds, SamplingRunsThenItsFirstSampleIsAnnounced)
{
    value(LiveData, 52) = 0x07;
    // This check has to run while cell 0 is still empty. The sample that appears afterwards is
    // announced once, and the third check is silent.
    EXPECT_EQ(check(), MapSound::SamplingRun);
    state.tables.AdaptivePetrolSamples[0] = 1;
    EXPECT_EQ(check(), MapSound::SampleOk);
    EXPECT_EQ(check(), MapSound::None);
}

TEST_F(AdaptiveSounds, NothingWithTheSoundsOffOrBeforeHalfASecond)
{
    value(LiveData, 52) = 0x07;
    // A muted check uses up the interval as well: the next call comes without a step of the clock
    // and is too early even with the sound on.
    EXPECT_EQ(check(false), MapSound::None);
    EXPECT_EQ(Suona(state, page, true), MapSound::None) << "checked less than 0.5 s ago";
}

TEST_F(AdaptiveSounds, LockedPetrolSamplesWhileOnPetrolPlayNoSamplingSound)
{
    value(LiveData, 52) = 0x07;
    // Parameter 52 is the same as in the run that does sound, so this flag alone silences both
    // checks.
    value(Settings, 5) = 0x08;
    EXPECT_EQ(check(), MapSound::None);
    state.tables.AdaptivePetrolSamples[0] = 1;
    EXPECT_EQ(check(), MapSound::None) << "the cell was never remembered while sampling ran";
}

} // namespace
