/*
 * Checks the calculations behind the mobile OBD views: grouping RPM columns, blackening sampled
 * cells, choosing the load cursor text, drawing correction bars and wording the vacuum prompt.
 * Table cells are signed bytes, and the cells of a column group are averaged into one bar per
 * band. Sample marks pile up over successive tables until blank() is called. The fixture tests
 * write ECU values into the shared state and then call plain functions; the stop test also needs
 * the request slot free before anything is posted.
 */
#include "support/obd_windows_fixture.h"

#include "link/ecu_tables_data.h"
#include "pages/obd/obd_mobile_model.h"
#include "pages/obd/vacuum_prompt.h"
#include "session/request_codes.h"

namespace {

using namespace ObdMobile;

class ObdMobileModel : public ObdWindowsTest {};

TEST(ObdMobileGroups, RangeLabelsAndGroupsOfTheThresholds)
{
    EXPECT_EQ(rpmLabelText(SogliaRpmL), QStringLiteral("2000 (RPM)"));
    EXPECT_EQ(rpmLabelText(SogliaRpmH), QStringLiteral("3100 (RPM)"));
    // The eight columns split 3, 2 and 3, so Middle averages two cells and the outer groups three;
    // the bar cases below depend on that.
    const std::array<int, 8> groups {Left, Left, Left, Middle, Middle, Right, Right, Right};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(groupOfColumn(c), groups[std::size_t(c)]) << c;
}

TEST_F(ObdMobileModel, MoreThanTenSampledCellsAskToClose)
{
    for (int cells : {10, 11}) {
        // A table of 127 bytes is accepted, one of 126 is refused below. Cells start at byte 6, so
        // the eleventh one set here lands on byte 36.
        QByteArray t(127, '\0');
        for (int i = 0; i < cells; ++i)
            t[6 + i * 3] = char(1);
        SampleMarks marks;
        const auto sampled = markSampledCells(t, marks);
        ASSERT_TRUE(sampled);
        EXPECT_EQ(*sampled, cells);
        EXPECT_EQ(asksToClose(*sampled), cells > 10);
    }
}

TEST_F(ObdMobileModel, ASampleBlackensItsGroupsBandUntilBlanked)
{
    SampleMarks marks;
    EXPECT_EQ(markSampledCells(table({{4, 1, 9}}), marks), 1);
    for (int g = 0; g < Groups; ++g)
        for (int b = 0; b < Bands; ++b)
            EXPECT_EQ(marks.black[std::size_t(g)][std::size_t(b)], g == Left && b == 4) << g << " " << b;
    EXPECT_EQ(markSampledCells(table({}), marks), 0);
    EXPECT_TRUE(marks.black[Left][4]); // the sample read 0 again: still black
    marks.blank();
    EXPECT_FALSE(marks.black[Left][4]);
}

TEST_F(ObdMobileModel, AShortSampleTableLeavesTheMarks)
{
    SampleMarks marks;
    marks.black[Right][2] = true;
    // One byte short and full of ones: had it been read, black[Left][0] would turn true. Refusal
    // is an empty optional, distinct from a count of 0.
    QByteArray t(126, char(1));
    EXPECT_FALSE(markSampledCells(t, marks));
    EXPECT_FALSE(markSampledCells(QByteArray(), marks));
    EXPECT_TRUE(marks.black[Right][2]);
    EXPECT_FALSE(marks.black[Left][0]);
}

TEST(ObdMobileGroups, OnlyTheGroupHoldingTheColumnBlinksAtTheBand)
{
    for (int g = 0; g < Groups; ++g)
        for (int b = 0; b < Bands; ++b)
            EXPECT_EQ(cellIsCurrent(g, b, 7, 3), g == Middle && b == 7) << g << " " << b;
}

TEST_F(ObdMobileModel, TheLoadCursorTextComesFromTheListOrTheObdLoad)
{
    const QStringList items {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")};
    EXPECT_EQ(loadCursorText(state, 2, items), QStringLiteral("30%"));
    EXPECT_EQ(loadCursorText(state, 3, items), QStringLiteral("---"));
    EXPECT_EQ(loadCursorText(state, -1, items), QStringLiteral("---"));
    // Together these values switch the source to the OBD load, and list item 2 is ignored.
    // Clearing slot 24 alone brings the list's 30% back.
    setValue(EcuBlockIndex::ObdErrors, 0, 0x04);
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = true;
    setValue(EcuBlockIndex::Settings, 2, 0x04);
    setValue(EcuBlockIndex::ObdData, 0, 1);
    setValue(EcuBlockIndex::ObdData, 24, 1);
    setValue(EcuBlockIndex::ObdData, 50, 108); // 42.35 %
    EXPECT_EQ(loadCursorText(state, 2, items), QStringLiteral("42%"));
    setValue(EcuBlockIndex::ObdData, 24, 0);
    EXPECT_EQ(loadCursorText(state, 2, items), QStringLiteral("30%"));
}

struct BarCase {
    std::initializer_list<std::tuple<int, int, int>> cells;
    int group;
    int m;
    const char* text;
    RgbColor colour;
    double left;
    double width;
};

TEST_F(ObdMobileModel, BarsShowTheGroupAverageFromTheCentreLimitedToTheMaximum)
{
    // Reference 660 wide 1155: centre 660 + 578 (577.5 to even); scale 1155 / (2 M).
    const BarCase cases[] = {
        {{{0, 0, 10}, {0, 1, 20}, {0, 2, 30}}, Left, 20, "+20", {0, 255, 0}, 1238, 577.5},
        {{{0, 3, 255}, {0, 4, 254}}, Middle, 20, "-1.5", {255, 236, 0}, 1238 - 1.5 * 1155 / 40, 1.5 * 1155 / 40},
        {{{0, 0, 7}}, Left, 20, "+2.3", {226, 255, 0}, 1238, 2.3 * 1155 / 40},
        {{}, Right, 20, "+0", {255, 255, 0}, 1238, 0},
        {{{0, 5, 90}, {0, 6, 90}, {0, 7, 90}}, Right, 20, "+90", {0, 255, 0}, 1238, 577.5},
        {{{0, 0, 10}, {0, 1, 20}, {0, 2, 30}}, Left, 0, "+20", {255, 255, 0}, 1238, 0},
    };
    const auto chart = [&](const QByteArray& cells, int group, int m, double left, double width, const char* separator) {
        ObdChartInput in = groupChart(group);
        in.resultMap = cells;
        in.maxCorrection = m;
        in.stripLeft = left;
        in.stripWidth = width;
        in.decimalSeparator = QString::fromLatin1(separator);
        return ComputeObdChart(in);
    };
    for (const BarCase& c : cases) {
        const ObdChartBar bar = chart(table(c.cells), c.group, c.m, 660, 1155, ".").bars[0];
        EXPECT_EQ(bar.label, QString::fromLatin1(c.text));
        EXPECT_EQ(bar.fill, c.colour) << c.text;
        EXPECT_NEAR(bar.left, c.left, 1e-3) << c.text;
        EXPECT_NEAR(bar.width, c.width, 1e-3) << c.text;
    }
    EXPECT_EQ(chart(table({{0, 0, 7}}), Left, 20, 0, 100, ",").bars[0].label, QStringLiteral("+2,3"));
}

class VacuumPromptRules : public ObdWindowsTest {};

TEST(VacuumPromptText, TheItemAfterTheOperatingPointOrOutside)
{
    QStringList load;
    for (int i = 0; i < 15; ++i)
        load << QString::number(i * 5);
    QStringList rpm;
    for (int i = 0; i < 9; ++i)
        rpm << QString::number(1000 + 500 * i);
    // The text takes the item one past the current index: RPM index 7 gives item 8, 1000 + 500 x 8
    // = 5000. Without a next item the placeholder appears, with its % sign even for RPM.
    EXPECT_EQ(VacuumPrompt::liveThresholdText(0, 0, 0, load, rpm), QStringLiteral("5 %"));
    EXPECT_EQ(VacuumPrompt::liveThresholdText(0, 14, 0, load, rpm), QStringLiteral(" --- %"));
    EXPECT_EQ(VacuumPrompt::liveThresholdText(1, 0, 7, load, rpm), QStringLiteral("5000 Rpm"));
    EXPECT_EQ(VacuumPrompt::liveThresholdText(1, 0, 7, load, rpm.mid(0, 8)), QStringLiteral(" --- %"));
    EXPECT_EQ(VacuumPrompt::liveThresholdText(0, 0, 0, {}, {}), QStringLiteral(" --- %"));
}

TEST_F(VacuumPromptRules, AConfirmedStopPostsTheResetAtTheFirstFreeTick)
{
    // An empty mark means there is nothing to serve. A busy slot keeps the mark for a later tick;
    // posting clears it, so the reset is not sent twice.
    std::optional<ConnectedEcu> mark;
    EXPECT_FALSE(VacuumPrompt::serveStop(state, mark));
    EXPECT_EQ(state.link.PendingRequest, 0);
    mark = state.link.Connected;
    state.link.PendingRequest = REQ_READ_OBD_TABLES;
    EXPECT_FALSE(VacuumPrompt::serveStop(state, mark));
    EXPECT_TRUE(mark.has_value());
    state.link.PendingRequest = 0;
    EXPECT_TRUE(VacuumPrompt::serveStop(state, mark));
    EXPECT_EQ(state.link.PendingRequest, REQ_RESET_OBD_PETROL);
    EXPECT_FALSE(mark.has_value());
}

} // namespace
