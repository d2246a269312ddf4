/*
 * Checks the plain functions behind the adaptive map viewer: table bytes become cell texts,
 * headings, layout rectangles and side bars, and a due time decides when the tables are read
 * again. The simple tests pass values straight in and compare the result. Those on the fixture
 * change one shared state, with its blocks, feature flags and single request slot, so a request
 * left in the slot affects the next step until the test clears it.
 */
#include "support/obd_windows_fixture.h"

#include "link/ecu_tables_data.h"
#include "pages/obd/adaptive_map_viewer.h"
#include "pages/obd/obd_live_panel.h"
#include "pages/obd/obd_live_view.h"
#include "pages/obd/tables_read_schedule.h"
#include "session/request_codes.h"

namespace {

using namespace ObdViewer;

TEST(ViewerGrid, BytesReadAsSignedAndMissingOnesAsZero)
{
    struct Case {
        int byte;
        const char* text;
    };
    for (const Case c : {Case {0x80, "-128"}, Case {0xFF, "-1"}, Case {0x7F, "127"}, Case {0x00, "0"}}) {
        QByteArray t(127, '\0');
        // Six bytes come before 15 rows of 8 one-byte cells, so row 3, column 5 is byte 35 of the
        // table and text 29 of the result.
        t[6 + 8 * 3 + 5] = char(c.byte);
        EXPECT_EQ(gridValueTexts(t)[3 * 8 + 5], QString::fromLatin1(c.text)) << c.byte;
    }
    EXPECT_EQ(gridValueTexts(QByteArray()), QStringList(120, QStringLiteral("0")));
    // A text cut after band 0's first value: the rest reads 0.
    QByteArray shortText(7, '\0');
    shortText[6] = char(0xFE);
    const QStringList values = gridValueTexts(shortText);
    EXPECT_EQ(values[0], QStringLiteral("-2"));
    EXPECT_EQ(values.mid(1), QStringList(119, QStringLiteral("0")));
}

TEST(ViewerGrid, HeadingsCarryTheRpmAndTheBandWidth)
{
    EXPECT_EQ(columnHeading(0), QStringLiteral("0"));
    EXPECT_EQ(columnHeading(1), QStringLiteral("512"));
    EXPECT_EQ(columnHeading(8), QStringLiteral("4096"));
    EcuBlock block14;
    block14.Values = QList<qint32>(45, 0);
    // Row n takes its second figure from value 29 + n: row 1 reads index 30 and row 15 index 44,
    // the last of the 45 values. The first figure is n times the band width, as in 15 x 64 = 960.
    block14.Values[30] = 7;
    block14.Values[44] = 250;
    EXPECT_EQ(rowHeading(1, 64, block14), QStringLiteral("64 7"));
    EXPECT_EQ(rowHeading(15, 64, block14), QStringLiteral("960 250"));
    EXPECT_EQ(rowHeading(1, 128, block14), QStringLiteral("128 7"));
    EXPECT_EQ(rowHeading(15, 128, block14), QStringLiteral("1920 250"));
    EXPECT_EQ(rowHeading(3, 64, EcuBlock {}), std::nullopt);
}

class ViewerRules : public ObdWindowsTest {};

TEST_F(ViewerRules, TheBandWidthFollowsTheTurboBitUnlessTheEcuGivesTheObdLoad)
{
    struct Case {
        int turbo;
        int block20;
        bool euro6;
        int width;
    };
    // Bit 0x40 of the turbo value widens the band from 64 to 128. Block 20's bit 0x04 brings it
    // back to 64, but only with Euro 6: the third and fourth cases differ in that flag alone.
    for (const Case c : {Case {0x00, 0x04, true, 64}, Case {0x40, 0x00, true, 128}, Case {0x40, 0x04, false, 128},
                         Case {0x40, 0x04, true, 64}, Case {0xFF, 0x00, false, 128}}) {
        setValue(EcuBlockIndex::GasParameters, 33, c.turbo);
        setValue(EcuBlockIndex::ObdErrors, 0, c.block20);
        state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = c.euro6;
        EXPECT_EQ(viewerLoadBandWidth(state), c.width) << c.turbo << " " << c.block20 << " " << c.euro6;
    }
}

TEST(ViewerLayout, FontStepsByWidth)
{
    // Each limit still belongs to the smaller font: 15765 gives 9, 15766 gives 10.
    for (const auto& [w, size] : std::initializer_list<std::pair<int, int>> {
             {0, 9}, {15765, 9}, {15766, 10}, {17625, 10}, {17626, 11}, {19000, 11}, {19001, 12}})
        EXPECT_EQ(fontSizeForWidth(w), size) << w;
}

TEST(ViewerLayout, NothingBelowThreeHundredTwipsEachWay)
{
    // One side of 300 is enough; there is no layout only when both fall short.
    EXPECT_FALSE(layoutFor(299, 299));
    EXPECT_TRUE(layoutFor(300, 10));
    EXPECT_TRUE(layoutFor(10, 300));
}

TEST(ViewerLayout, PerMillePlacesAndWholeCells)
{
    const auto l = layoutFor(5850, 5865);
    ASSERT_TRUE(l);
    // Places are shares of the window with the fraction dropped: 20 per mille of 5850 is 117, and
    // 70 per mille of 5865 is 410.55, hence the buttons' height of 410.
    EXPECT_EQ(l->grid, QRect(117, 117, 5440, 3753));
    EXPECT_EQ(l->columnWidth, 603); // 362 pixels / 9 x 15
    EXPECT_EQ(l->rowHeight, 234);   // 250 pixels / 16 x 15
    EXPECT_EQ(l->gridWhole, QRect(117, 117, 603 * 9, 234 * 16));
    const int B = 117 + 3753 + 75;
    EXPECT_EQ(l->buttons[0], QRect(117, B, 468, 410));
    EXPECT_EQ(l->buttons[1].x(), 117 + 468 + 117);
    EXPECT_EQ(l->buttons[3].x(), 117 + 3 * (468 + 117));
    EXPECT_EQ(l->statusB1.y(), B + 410 + 75);
    EXPECT_EQ(l->statusB2.y(), B + 410 + 75 + 410 + 75);
    EXPECT_EQ(l->pid08.x(), l->pid06.x());
    EXPECT_EQ(l->shortTerm.x(), l->pid06.x());
    EXPECT_EQ(l->longTerm, QRect(l->pid07.x(), B + 75, 877, 293));
    EXPECT_EQ(l->fontSize, 9);
}

TEST(ViewerRegions, BarsFollowTheDescriptorAndStopAtTheGridBottom)
{
    const QRect grid(0, 0, 900, 1600); // row 0 and 15 band rows of 100
    QByteArray d(16, '\0');
    d[2] = char(5);  // 3 green rows
    d[3] = char(10); // 6 rows in all
    auto bars = regionBars(d, grid, 100, 5000);
    // Bars start below row 0. Three rows are 300 high less a gap of 30, and the next bar starts
    // the full 300 further down; the last one runs to the bottom without a gap.
    EXPECT_EQ(bars[0].place, QRect(900, 100, 100, 270));
    EXPECT_EQ(bars[1].place, QRect(900, 400, 100, 270));
    EXPECT_EQ(bars[2].place, QRect(900, 700, 100, 900));
    for (const RegionBar& b : bars)
        EXPECT_TRUE(b.visible);

    // Sixteen green rows are one more than the grid has. The total is the same, so no rows are
    // left for the second bar, and the third would start below the bottom.
    d[2] = char(23);
    d[3] = char(23);
    EXPECT_EQ(greenRows(d), 16);
    bars = regionBars(d, grid, 100, 5000);
    EXPECT_EQ(bars[0].place, QRect(900, 100, 100, 1500)); // cut at the grid's bottom
    EXPECT_FALSE(bars[1].visible);
    EXPECT_FALSE(bars[2].visible);

    d[2] = char(0);
    d[3] = char(0);
    bars = regionBars(d, grid, 100, 5000);
    EXPECT_FALSE(bars[0].visible);
    EXPECT_FALSE(bars[1].visible);
    EXPECT_EQ(bars[2].place, QRect(900, 100, 100, 1500));
}

TEST_F(ViewerRules, TheTablesAreReadAtOnceThenTwoSecondsAfterEachPost)
{
    double next = 0;
    EXPECT_TRUE(postTablesReadWhenDue(state, next));
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_OBD_TABLES);
    state.link.PendingRequest = 0;
    clock.advance(1'999'000);
    EXPECT_FALSE(postTablesReadWhenDue(state, next));
    clock.advance(2'000);
    // The read is due by 1 ms now, but the slot is taken, and the waiting request must not be
    // overwritten.
    state.link.PendingRequest = 27;
    EXPECT_FALSE(postTablesReadWhenDue(state, next));
    EXPECT_EQ(state.link.PendingRequest, 27);
    clock.advance(5'000'000);
    state.link.PendingRequest = 0;
    EXPECT_TRUE(postTablesReadWhenDue(state, next));
    // The next read counts from this post, not from the moment it first fell due.
    EXPECT_DOUBLE_EQ(next, clock.microseconds() + 2'000'000);
}

TEST(ViewerLivePanel, TrimsAndStatusTexts)
{
    // The byte is centred on 128 and scaled by 100/128: 24 gives -104 x 100 / 128 = -81.25. That
    // and -93.75 are exact ties and go to the even digit.
    for (const auto& [a, text] : std::initializer_list<std::pair<int, const char*>> {
             {24, "-81,2"}, {8, "-93,8"}, {255, "99,2"}, {129, "0,8"}, {128, "0"}, {0, "-100"}})
        EXPECT_EQ(ObdTrimText(a, QStringLiteral(",")), QString::fromLatin1(text)) << a;
    // The lowest set bit chooses the text, so 0x06 reads as 0x02; 0 and 0x20 fall to the last
    // text.
    for (const auto& [status, offset] :
         std::initializer_list<std::pair<int, int>> {{0x01, 2}, {0x06, 3}, {0x04, 4}, {0x08, 5}, {0x10, 6}, {0, 7}, {0x20, 7}})
        EXPECT_EQ(ObdFuelStatusText(status, {"2", "3", "4", "5", "6", "7"}), QString::number(offset)) << status;
}

TEST_F(ViewerRules, TheLivePanelNeedsAnAnsweringUnitObdOnAndEachPidInItsSlot)
{
    auto labels = ObdLivePanel::viewerLabels(state);
    for (const auto& l : labels) {
        EXPECT_EQ(l.caption, ObdLivePanel::NoData);
        EXPECT_FALSE(l.toolTip);
    }
    // With a unit answering, the tooltip becomes an empty text, where before none was given.
    setValue(EcuBlockIndex::ObdData, 0, 1);
    labels = ObdLivePanel::viewerLabels(state); // OBD off
    for (const auto& l : labels) {
        EXPECT_EQ(l.caption, ObdLivePanel::NoData);
        EXPECT_EQ(l.toolTip, QString());
    }
    setValue(EcuBlockIndex::Settings, 2, 0x04);
    // Values 18, 19 and 21 name the PID polled in their slot, and a label shows data only while
    // its own PID stands there. Value 30 is the raw trim for PID 06.
    setValue(EcuBlockIndex::ObdData, 18, 3);
    setValue(EcuBlockIndex::ObdData, 19, 6);
    setValue(EcuBlockIndex::ObdData, 30, 24);
    setValue(EcuBlockIndex::ObdData, 21, 0); // PID 08 not polled
    labels = ObdLivePanel::viewerLabels(state);
    EXPECT_EQ(labels[2].caption, QStringLiteral("-81.2"));
    EXPECT_FALSE(labels[2].toolTip);
    EXPECT_EQ(labels[4].caption, ObdLivePanel::NoData);
    EXPECT_NE(labels[0].caption, ObdLivePanel::NoData); // the status text, empty without a dictionary
    setValue(EcuBlockIndex::ObdData, 18, 0);
    EXPECT_EQ(ObdLivePanel::viewerLabels(state)[0].caption, ObdLivePanel::NoData);
}

} // namespace
