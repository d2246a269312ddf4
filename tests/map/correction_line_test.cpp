/*
 * Exercises the correction line, a curve of nine breakpoints that can stand in for the fuel map.
 * The tests follow the data both ways: a model is built into a float table, the table is packed
 * into map bytes, and bytes are unpacked and read back into a model. Other tests convert between
 * line and map, and check the switch that stages a descriptor, a patch and a request in the shared
 * state. Table tests work on local arrays, while the CorrectionLineState tests use the fixture's
 * state, link and live blocks.
 */
#include "map_fixture.h"
#include "support/test_paths.h"

#include "config/config_sections.h"
#include "config/map_file_readers.h"
#include "link/message_dictionary.h"
#include "link/correction_line.h"
#include "session/request_codes.h"
#include "pages/map/line_switch.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

// The offset is set before the defaults are laid out, so this helper relies on
// DisponiMatriceModDefault leaving it alone. The patch value 640 in the first test depends on
// that.
CorrectionLineModelData defaultModel(qint32 offset = 0)
{
    CorrectionLineModelData model;
    model.offset = offset;
    DisponiMatriceModDefault(model);
    return model;
}

QList<qint32> positions(const CorrectionLineModelData& model)
{
    QList<qint32> list;
    for (const CorrectionLinePoint& p : model.points)
        list.append(p.position);
    return list;
}

// Rows that are not listed keep time 0. The list must not be longer than InjTimeAxisLength, and
// the cast stores times above 127, such as 200, as one raw byte.
QByteArray axisOf(std::initializer_list<int> values)
{
    QByteArray axis(InjTimeAxisLength, '\0');
    int r = 0;
    for (int v : values)
        axis[r++] = static_cast<char>(v);
    return axis;
}

// Where plain char is signed, a byte such as 0xFF would compare as -1 without this cast.
quint8 byteAt(const QByteArray& map, int n) { return static_cast<quint8>(map[n]); }

} // namespace

TEST(CorrectionLineTable, DefaultModelBuildsAFlatLineWithItsPositionsAndTheOffsetPatch)
{
    CorrectionLineTableArray table {};
    CorrectionLineModelData model = defaultModel(640);
    QList<ParamPatch> patches;
    ASSERT_TRUE(BuildCorrectionLineTable(table, model, patches));
    for (int j = 0; j <= LineLastIndex; ++j)
        ASSERT_EQ(table[j], 128.0f) << j;
    EXPECT_EQ(table[LineAlphaEntry], 128.0f);
    // The breakpoints are 19 entries apart up to 133, and the last segment is longer, 23 entries,
    // to end at 156.
    const int expected[] {0, 19, 38, 57, 76, 95, 114, 133, 156};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(table[LinePositionEntry + i], float(expected[i]));
    // The build reports the offset as a patch for parameter 73 and does not put it in the table.
    EXPECT_EQ(patches, (QList<ParamPatch> {{640, 73, 0}}));
}

// The gas time, index times correction, is what grows linearly, not the correction itself. It goes
// from 19 * 128 = 2432 to 38 * 160 = 6080, which is 192 per entry. Entry 20 is then 2624 / 20 =
// 131.2, stored as 131, and entry 29 is 4352 / 29 = 150.07, stored as 150.
TEST(CorrectionLineTable, ASegmentGrowsTheExtraGasTimeLinearly)
{
    CorrectionLineTableArray table {};
    CorrectionLineModelData model = defaultModel();
    model.points[1] = {19, 128};
    model.points[2] = {38, 160};
    QList<ParamPatch> patches;
    ASSERT_TRUE(BuildCorrectionLineTable(table, model, patches));
    EXPECT_EQ(table[19], 128.0f);
    EXPECT_EQ(table[20], 131.0f);
    EXPECT_EQ(table[29], 150.0f);
    EXPECT_EQ(table[37], 159.0f);
    EXPECT_EQ(table[38], 160.0f);
    EXPECT_EQ(model.points[0].correction, 128); // first segment flat
}

// The build writes its limits back into the model as well, so model, table and patch agree
// afterwards: alpha 300 becomes 250 and offset -10 becomes 0.
TEST(CorrectionLineTable, AlphaAndOffsetAreClampedInModelTableAndPatch)
{
    CorrectionLineTableArray table {};
    CorrectionLineModelData model = defaultModel(-10);
    model.alpha = 300;
    QList<ParamPatch> patches;
    ASSERT_TRUE(BuildCorrectionLineTable(table, model, patches));
    EXPECT_EQ(model.alpha, 250);
    EXPECT_EQ(table[LineAlphaEntry], 250.0f);
    EXPECT_EQ(model.offset, 0);
    EXPECT_EQ(patches, (QList<ParamPatch> {{0, 73, 0}}));
}

// A segment of length zero has no slope, so the build returns false there. The segments up to 38
// are already written by then, while alpha, its clamping and the patch list come after the
// segments and stay as they were. A caller must therefore expect a half-updated table on failure.
TEST(CorrectionLineTable, EqualNeighbouringPositionsStopTheBuildAtThatSegment)
{
    CorrectionLineTableArray table {};
    table.fill(7.0f);
    CorrectionLineModelData model = defaultModel(100);
    model.points[3].position = model.points[2].position; // 38, 38
    model.alpha = 999;
    QList<ParamPatch> patches {{1, 2, 3}};
    EXPECT_FALSE(BuildCorrectionLineTable(table, model, patches));
    EXPECT_EQ(table[20], 128.0f);      // segments before it rebuilt
    EXPECT_EQ(table[60], 7.0f);        // later ones not
    EXPECT_EQ(table[LineAlphaEntry], 7.0f);
    EXPECT_EQ(model.alpha, 999);
    EXPECT_EQ(patches, (QList<ParamPatch> {{1, 2, 3}}));
}

// A breakpoint past the table's end or below zero makes the build fail instead of being used as an
// index. The model is reset in between so that the second failure comes from -4 alone.
TEST(CorrectionLineTable, PositionsOutsideTheTableNeverIndexIt)
{
    CorrectionLineTableArray table {};
    CorrectionLineModelData model = defaultModel();
    model.points[8].position = 5000;
    QList<ParamPatch> patches;
    EXPECT_FALSE(BuildCorrectionLineTable(table, model, patches));
    model = defaultModel();
    model.points[1].position = -4;
    EXPECT_FALSE(BuildCorrectionLineTable(table, model, patches));
}

// Entry n sits at bytes 2n and 2n + 1. Entries 3 and 4 carry 8 bits with a zero high byte, so 300
// (0x012C) leaves 0x2C = 44, while entry 160 is written as a full signed 16-bit value and -1
// becomes FF FF.
TEST(CorrectionLinePacking, EntriesLandAtTheirBytesLowByteFirst)
{
    CorrectionLineTableArray table {};
    table[LineAlphaEntry] = 128.0f;
    table[174] = 156.0f;
    table[160] = -1.0f;
    table[3] = 300.0f;  // only its low 8 bits travel
    table[4] = 100.5f;  // rounds to even
    QByteArray map(FuelMapLength, '\x5A');
    PackCorrectionLineIntoMap(map, table);
    EXPECT_EQ(byteAt(map, 330), 0x80);
    EXPECT_EQ(byteAt(map, 331), 0x00);
    EXPECT_EQ(byteAt(map, 348), 0x9C);
    EXPECT_EQ(byteAt(map, 349), 0x00);
    EXPECT_EQ(byteAt(map, 320), 0xFF);
    EXPECT_EQ(byteAt(map, 321), 0xFF);
    EXPECT_EQ(byteAt(map, 6), 44);
    EXPECT_EQ(byteAt(map, 7), 0);
    EXPECT_EQ(byteAt(map, 8), 100);
    // The 0x5A filling shows that packing clears the rest of the map instead of leaving old bytes
    // behind the line.
    for (int n = LineMapBytes; n < FuelMapLength; ++n)
        ASSERT_EQ(byteAt(map, n), 0) << n;

    CorrectionLineTableArray back {};
    UnpackCorrectionLineFromMap(map, back);
    EXPECT_EQ(back[160], -1.0f);
    EXPECT_EQ(back[LineAlphaEntry], 128.0f);
    EXPECT_EQ(back[174], 156.0f);
    // The round trip loses the high byte: 300 went in and 44 comes back.
    EXPECT_EQ(back[3], 44.0f);
}

// Bytes 00 80 read as -32768 at entry 170. Entry 10 takes only its low byte, 0x81 = 129, whatever
// its high byte holds.
TEST(CorrectionLinePacking, UnpackReadsSigned16BitEntriesAndIgnoresTheRest)
{
    QByteArray map(FuelMapLength, '\0');
    map[2 * 170] = '\x00';
    map[2 * 170 + 1] = '\x80';
    map[2 * 10 + 1] = '\x44'; // high byte of a correction entry: ignored
    map[2 * 10] = '\x81';
    map[400] = '\x11';
    CorrectionLineTableArray table {};
    UnpackCorrectionLineFromMap(map, table);
    EXPECT_EQ(table[170], -32768.0f);
    EXPECT_EQ(table[10], 129.0f);
}

// NaN and 1e12 have no integer form here, so their bytes keep the old 0x21. Byte 12 belongs to
// entry 6 and is still written, which shows that one bad entry does not end the packing.
TEST(CorrectionLinePacking, AnEntryThatDoesNotConvertKeepsItsBytes)
{
    CorrectionLineTableArray table {};
    table[5] = std::numeric_limits<float>::quiet_NaN();
    table[170] = 1e12f;
    QByteArray map(FuelMapLength, '\x21');
    PackCorrectionLineIntoMap(map, table);
    EXPECT_EQ(byteAt(map, 10), 0x21);
    EXPECT_EQ(byteAt(map, 340), 0x21);
    EXPECT_EQ(byteAt(map, 12), 0);
}

// Each point takes its position from the table and then uses that position as the index of its
// correction: position 20 leads to table[20] = 260. The values are taken as they are, so limits
// have to be applied by another step.
TEST(CorrectionLineModelRules, ReadTakesTheTableUnclampedAndStopsAtAnIndexOutside)
{
    CorrectionLineTableArray table {};
    table[LineAlphaEntry] = 300.0f;
    for (int i = 0; i < 9; ++i)
        table[LinePositionEntry + i] = float(i * 10);
    table[20] = 260.0f;
    CorrectionLineModelData model;
    ReadCorrectionLineModel(table, model, 7000);
    EXPECT_EQ(model.alpha, 300);
    EXPECT_EQ(model.offset, 7000);
    EXPECT_EQ(model.points[2], (CorrectionLinePoint {20, 260}));

    // Position 400 is stored before it is found to be no valid index. The read ends there, and the
    // later points keep what the model held before.
    table[LinePositionEntry + 4] = 400.0f;
    model.points[5].correction = -3;
    ReadCorrectionLineModel(table, model, 0);
    EXPECT_EQ(model.points[4].position, 400);
    EXPECT_EQ(model.points[5].correction, -3); // stopped at point 4's correction
}

// The ends are forced to 0 and 156, and -3 becomes 0. A position above its right neighbour drops
// to it: 70 becomes 60, 200 becomes 10 and 300 becomes 120. Each point is compared with the next
// one only once, so 60 can still stand before 10, and the full order needs
// ControllaScavalcamentoPunti afterwards.
TEST(CorrectionLineModelRules, CalcolaForcesTheEndsAndOrdersTheTablePositions)
{
    CorrectionLineTableArray table {};
    table.fill(90.0f);
    const float raw[9] {40, -3, 70, 60, 200, 10, 300, 120, 12};
    for (int i = 0; i < 9; ++i)
        table[LinePositionEntry + i] = raw[i];
    table[LineAlphaEntry] = 2.0f;
    CorrectionLineModelData model;
    CalcolaPuntiDaTabellaCorrezioni(table, model, 6000);
    EXPECT_EQ(positions(model), (QList<qint32> {0, 0, 60, 60, 10, 10, 120, 120, 156}));
    EXPECT_EQ(model.alpha, 5);
    EXPECT_EQ(model.offset, 5120);
    EXPECT_EQ(model.points[3].correction, 90);
}

// Positions are pushed up until each lies at least 2 above the one before, so 1, 1 becomes 2, 4.
// Corrections are brought into 5 to 250.
TEST(CorrectionLineModelRules, ControllaSpreadsPositionsAndFitsCorrections)
{
    CorrectionLineModelData model = defaultModel();
    model.points[1].position = 1;
    model.points[2].position = 1;
    model.points[3].correction = 300;
    model.points[4].correction = 1;
    ControllaScavalcamentoPunti(model);
    EXPECT_EQ(model.points[1].position, 2);
    EXPECT_EQ(model.points[2].position, 4);
    EXPECT_EQ(model.points[3].correction, 250);
    EXPECT_EQ(model.points[4].correction, 5);

    // At 156 (19.968 ms) a correction of 192 is the last below the top.
    model = defaultModel();
    // Without an offset, 19.968 ms * 192 / 128 gives 29.952 ms, and one step more would add 0.156
    // ms. The point's limit therefore depends on its position and can be tighter than 250.
    model.points[8].correction = 250;
    ControllaScavalcamentoPunti(model);
    EXPECT_EQ(model.points[8].correction, 192);
}

// The two rules run in this order because the first can leave equal or falling positions, which
// the second then spreads. Nine points with gaps of 2 need only 16 of the 156 entries, so there is
// room for a solution. The fixed seed repeats the same rounds under the same library.
TEST(CorrectionLineModelRules, ThePositionRulesAlwaysRestoreTheInvariants)
{
    std::srand(17);
    for (int round = 0; round < 2000; ++round) {
        CorrectionLineTableArray table {};
        // The values run from -35000 to 34999, some of them fractions, so positions far outside
        // the table turn up often.
        for (float& v : table)
            v = float(std::rand() % 70000 - 35000) / float(1 + std::rand() % 3);
        CorrectionLineModelData model;
        CalcolaPuntiDaTabellaCorrezioni(table, model, std::rand() % 9000 - 1000);
        ControllaScavalcamentoPunti(model);
        ASSERT_EQ(model.points[0].position, 0) << round;
        ASSERT_EQ(model.points[8].position, 156) << round;
        for (int i = 1; i < 9; ++i)
            ASSERT_GE(model.points[i].position, model.points[i - 1].position + 2) << round << " " << i;
        for (const CorrectionLinePoint& p : model.points) {
            ASSERT_GE(p.correction, 5);
            ASSERT_LE(p.correction, 250);
        }
    }
}

// One conversion: a single table entry is set to the given value, the rest stay 0, and the
// expected byte is looked up in one row.
struct LineToMapCase {
    QByteArray axis;
    float entry;
    int entryIndex;
    qint32 offset;
    int row;
    int expected;
};

// The offset is shared out over the row's time: 128 + 256 / 16 = 144. A row at time 0 cannot
// divide by its own time and takes that of the next row, so the second case gives 128 + 512 / 8 =
// 192. The fourth would reach 250 + 5000 / 20 = 500 and stops at 255.
TEST(CorrectionLineConversion, LineToMapFoldsTheOffsetIntoEveryRpmColumn)
{
    const LineToMapCase cases[] {
        {axisOf({16}), 128, 16, 256, 0, 144},
        {axisOf({0, 8}), 128, 0, 512, 0, 192},
        {axisOf({0, 8}), 0, 0, 0, 0, 1},          // never 0
        {axisOf({20}), 250, 20, 5000, 0, 255},    // capped
        {QByteArray(InjTimeAxisLength, '\0'), 128, 0, 100, 22, 100}, // last row at time 0: the offset
    };
    for (const LineToMapCase& c : cases) {
        CorrectionLineTableArray table {};
        table[c.entryIndex] = c.entry;
        QByteArray map(FuelMapLength, '\0');
        ConvertCorrectionLineToMap(c.axis, map, table, c.offset);
        for (int column = 0; column < FuelMapColumns; ++column)
            ASSERT_EQ(byteAt(map, fuelMapIndex(c.row, column)), c.expected) << c.expected << " column " << column;
    }
}

// Entries 157..164 lie past the last breakpoint: no segment writes them.
struct LineTailCase {
    // Also serves as the name of the test instance, so it may hold only letters, digits and
    // underscores.
    const char* what;
    std::array<float, 8> tail;     // entries 157..164 as a preset or an ECU holds them
    std::array<float, 8> expected; // what the line gives there
};

// GoogleTest finds this overload by the argument's type. Without it, a failing case would be
// printed as raw bytes.
void PrintTo(const LineTailCase& c, std::ostream* os) { *os << c.what; }

class CorrectionLineTail : public ::testing::TestWithParam<LineTailCase> {
protected:
    // Differs from the default correction of 128, so a 122 in the tail can only come from the
    // line's last entry.
    static constexpr float LastValue = 122.0f;
    static constexpr int TailFirst = LineLastIndex + 1;

    // Leaves all entries before 156 at zero, so the map test sees nothing but the last value and
    // the tail.
    CorrectionLineTableArray tableWithTheTail() const
    {
        CorrectionLineTableArray table {};
        table[LineLastIndex] = LastValue;
        for (int k = TailFirst; k <= LineTailEntryLast; ++k)
            table[k] = GetParam().tail[k - TailFirst];
        return table;
    }
};

// A zero in the tail counts as unwritten and takes the value at 156, while any other value is
// kept. The last breakpoint is set to 122 because the build rewrites entry 156 from the model.
TEST_P(CorrectionLineTail, TheBuildContinuesTheLastValueWhereTheTailHoldsZero)
{
    CorrectionLineTableArray table = tableWithTheTail();
    CorrectionLineModelData model = defaultModel();
    model.points[8].correction = qint32(LastValue);
    QList<ParamPatch> patches;
    ASSERT_TRUE(BuildCorrectionLineTable(table, model, patches));
    for (int k = TailFirst; k <= LineTailEntryLast; ++k)
        EXPECT_EQ(table[k], GetParam().expected[k - TailFirst]) << k;
    // Alpha lies directly behind the tail at entry 165, so a filling loop that ran one entry too
    // far would show here.
    EXPECT_EQ(table[LineAlphaEntry], 128.0f);
}

// The table is const, so the replacement has to happen while the entry is being read. Offset 0
// lets the entry reach the map unchanged, and rows 0 to 7 are given the times 157 to 164.
TEST_P(CorrectionLineTail, TheMapsTopRowsTakeTheLinesValueWhereTheTailHoldsZero)
{
    const CorrectionLineTableArray table = tableWithTheTail();
    QByteArray axis(InjTimeAxisLength, '\0');
    for (int r = 0; r < 8; ++r)
        axis[r] = static_cast<char>(TailFirst + r);
    QByteArray map(FuelMapLength, '\0');
    ConvertCorrectionLineToMap(axis, map, table, 0);
    for (int r = 0; r < 8; ++r) {
        for (int column = 0; column < FuelMapColumns; ++column)
            ASSERT_EQ(byteAt(map, fuelMapIndex(r, column)), int(GetParam().expected[r]))
                << "row " << r << " column " << column;
    }
}

// In the partly written case the zeros after 90 and after 200 still give 122: the filling value is
// the line's last one, not the nearest written neighbour.
INSTANTIATE_TEST_SUITE_P(
    Tails, CorrectionLineTail,
    ::testing::Values(
        LineTailCase {"Unwritten", {0, 0, 0, 0, 0, 0, 0, 0}, {122, 122, 122, 122, 122, 122, 122, 122}},
        LineTailCase {"Written", {140, 141, 142, 143, 144, 145, 146, 147},
                      {140, 141, 142, 143, 144, 145, 146, 147}},
        LineTailCase {"PartlyWritten", {0, 90, 0, 0, 200, 0, 0, 0}, {122, 90, 122, 122, 200, 122, 122, 122}}),
    [](const ::testing::TestParamInfo<LineTailCase>& info) { return std::string(info.param.what); });

// Time 200 lies past the last line entry, 164, so the row is skipped and keeps its 9.
TEST(CorrectionLineConversion, AnAxisBeyondTheTableLeavesItsRow)
{
    CorrectionLineTableArray table {};
    QByteArray map(FuelMapLength, '\x09');
    ConvertCorrectionLineToMap(axisOf({200}), map, table, 0);
    EXPECT_EQ(byteAt(map, fuelMapIndex(0, 5)), 9);
}

// Row r supplies cell (r, r), and that value holds from the row's time up to the next row's. With
// times 8 apart, row 0 fills entries 0 to 7 with 100 and row 1 starts at entry 8 with 101.
TEST(CorrectionLineConversion, MapToLineIsAStepCurveOfTheDiagonal)
{
    QByteArray axis(InjTimeAxisLength, '\0');
    QByteArray map(FuelMapLength, '\0');
    for (int r = 0; r < FuelMapRows; ++r) {
        axis[r] = static_cast<char>(r * 8);
        map[fuelMapIndex(r, r)] = static_cast<char>(100 + r);
    }
    map[fuelMapIndex(3, 3)] = '\0'; // clamps to 1
    axis[22] = static_cast<char>(170); // writes nothing
    CorrectionLineTableArray table {};
    // A marker: the conversion ends at entry 163 and must leave this one alone.
    table[164] = 42.0f;
    ConvertMapToCorrectionLine(axis, map, table);
    EXPECT_EQ(table[0], 100.0f);
    EXPECT_EQ(table[7], 100.0f);
    EXPECT_EQ(table[8], 101.0f);
    EXPECT_EQ(table[24], 1.0f);
    EXPECT_EQ(table[163], 120.0f); // rows 21 and 22 lie beyond 163
    EXPECT_EQ(table[164], 42.0f);
}

// The cases fit columns 256 rpm wide from 768 to 2560 (columns 1 to 8) and 512 rpm wide above
// that, so 2816 is still in column 8 and 6144 is in 15. With the key off the column is 0 at any
// speed.
TEST(AdaptiveMapColumn, FollowsTheEngineSpeedWithTheKeyOn)
{
    const std::pair<qint32, int> cases[] {{767, 0}, {768, 1}, {2560, 8}, {2815, 8}, {2816, 8}, {3072, 9}, {6144, 15}, {0, 0}};
    for (auto [rpm, column] : cases) {
        EXPECT_EQ(adaptiveMapColumn(rpm, true), column) << rpm;
        EXPECT_EQ(adaptiveMapColumn(rpm, false), 0) << rpm;
    }
}

class CorrectionLineState : public MapStateTest {};

// Live parameter 32 holds the engine speed and 37 the key, so the column stays 0 until 37 is set.
TEST_F(CorrectionLineState, TheRpmColumnReadsBlockOne)
{
    b(EcuBlockIndex::LiveData, 32) = 3072;
    EXPECT_EQ(AdaptiveMapRpmColumn(state), 0);
    b(EcuBlockIndex::LiveData, 37) = 1;
    EXPECT_EQ(AdaptiveMapRpmColumn(state), 9);
}

// The switch copies the whole descriptor into the edit buffer and sets bit 0x04 in byte 15, which
// turns 0x08 into 0x0C. The line is taken from the map's diagonal, here 140 in each row, and the
// old offset of 320 is replaced by a patch to 0.
TEST_F(CorrectionLineState, TheSwitchToTheLinePreparesTheWriteAndPosts51)
{
    state.map.MapDescriptor[15] = 0x08;
    state.map.MapDescriptor[2] = 0x33;
    for (int r = 0; r < FuelMapRows; ++r) {
        state.map.InjTimeAxis[r] = static_cast<char>(r * 7);
        state.map.FuelMap[fuelMapIndex(r, r)] = static_cast<char>(140);
    }
    b(EcuBlockIndex::ExtendedSettings, 73) = 320; // left over from an earlier line
    state.map.FuelMapUndoValid = 1;
    ASSERT_TRUE(SwitchMapToCorrectionLine(state, state.link.Connected));
    EXPECT_EQ(state.link.PendingRequest, REQ_SWITCH_TO_CORRECTION_LINE);
    EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptorEdit[15]), 0x0C);
    EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptorEdit[2]), 0x33);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0, 73, 0}}));
    EXPECT_EQ(positions(state.map.CorrectionLineModel), (QList<qint32> {0, 19, 38, 57, 76, 95, 114, 133, 156}));
    EXPECT_EQ(state.map.CorrectionLineModel.points[4].correction, 140);
    EXPECT_EQ(state.map.FuelMapUndoValid, 0); // the map the copy belongs to goes
    // What request 51 builds from the model keeps the new line's offset at 0.
    EXPECT_EQ(state.map.CorrectionLineModel.offset, 0);
    // The build replaces the patch list from the model, so an offset of 320 left in the model
    // would undo the patch to 0 here.
    ASSERT_TRUE(BuildCorrectionLineTable(state));
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0, 73, 0}}));
}

// The pending request is checked before anything is staged, so model, patches and descriptor edit
// stay untouched. The alpha of 77 would be lost if the line had been rebuilt.
TEST_F(CorrectionLineState, TheSwitchDoesNothingWhileARequestIsPending)
{
    state.link.PendingRequest = 11;
    state.map.CorrectionLineModel.alpha = 77;
    EXPECT_FALSE(SwitchMapToCorrectionLine(state, state.link.Connected));
    EXPECT_EQ(state.map.CorrectionLineModel.alpha, 77);
    EXPECT_EQ(state.requests.Block15Patches, emptyPatchList());
    EXPECT_EQ(state.map.MapDescriptorEdit, QByteArray(16, '\0'));
}

// Here the unpacking is called through the callable held in the program state, not as the free
// function: 0x90 at alpha's low byte gives 144.
TEST_F(CorrectionLineState, EveryProgramStateUnpacksWithTheLineRoutine)
{
    QByteArray map(FuelMapLength, '\0');
    map[2 * LineAlphaEntry] = '\x90';
    state.map.UnpackCorrectionLineFromMap(map, state.map.CorrectionLineTable);
    EXPECT_EQ(state.map.CorrectionLineTable[LineAlphaEntry], 144.0f);
}

// Reads the installed preset files themselves, so changed presets can fail this test without any
// change in the code.
TEST_F(CorrectionLineState, TheSampleLinePresetsHoldAPackedLineAndAnOffset)
{
    SilentPrompts quiet;
    ASSERT_TRUE(LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"), state.link, clock,
                                      quiet));
    for (const char* name : {"06 LPG_STL14_RETTA.xzq", "02 CNG_STM14_RETTA.xzq"}) {
        const QString path = sourcePath("/install/lng/") + QLatin1String(name);
        ReadMapFromFile(state, path, state.map.FuelMap, state.map.CorrectionLineTable);
        CorrectionLineModelData model;
        // The packed line carries no offset, hence the 0. The offset is read from the file's block
        // section further down.
        ReadCorrectionLineModel(state.map.CorrectionLineTable, model, 0);
        EXPECT_EQ(model.alpha, 128) << name;
        EXPECT_EQ(model.points[8].position, 156) << name;
        EXPECT_GT(model.points[3].correction, 128) << name;
        for (int k = LineLastIndex + 1; k <= LineTailEntryLast; ++k)
            EXPECT_EQ(state.map.CorrectionLineTable[k], state.map.CorrectionLineTable[LineLastIndex])
                << name << " " << k;
        qint32 offset = 0;
        qint32 deadTime = 0;
        EXPECT_TRUE(ReadFileBlockParameter(state.link, 15, path, QStringLiteral("[BLK_6]"), 73, offset));
        EXPECT_TRUE(ReadFileBlockParameter(state.link, 15, path, QStringLiteral("[BLK_6]"), 0, deadTime));
        EXPECT_GT(offset, 0) << name;
        EXPECT_GT(deadTime, 0) << name;
    }
}
