/*
 * Checks the simplified map page: which face it shows, the live petrol and gas display, headings
 * and colours, its settings, and the correction ramps for release and full power. The live tests
 * feed samples tick by tick into one SimplifiedLive, which carries the filtered values, the
 * references and the label from call to call. The ramp tests work on a plain vector of pressures
 * and percentages. The last group runs the service that takes a mark, changes block 16 with a ramp
 * and posts request 15.
 */
#include "pages/map/simplified_map.h"
#include "support/test_paths.h"

#include "link/block_codec.h"
#include "link/map_data.h"
#include "map_state.h"
#include "link/message_dictionary.h"
#include "session/offline_requests.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
const QLocale C = QLocale::c();
// German has a decimal comma, which the heading and gain tests rely on.
const QLocale German(QLocale::German, QLocale::Germany);

// Fields not set here keep the defaults of SimplifiedSample, so audio and similar switches are set
// by the tests that need them.
SimplifiedSample onGas(qint32 petrolTime)
{
    SimplifiedSample s;
    s.keyOn = true;
    s.onGas = true;
    s.petrolTime = petrolTime;
    return s;
}
} // namespace

// The three conditions must hold together: 4420 is the first value of the second argument that
// hides the face, 3 the first of the third, and a first argument of 0 hides it too.
TEST(SimplifiedFace, EasyOnlyBelowFullAccessOnOlderHardware)
{
    EXPECT_TRUE(easyFaceShown(0x10, 4419, 0));
    EXPECT_TRUE(easyFaceShown(0x10, 100, 2));
    EXPECT_FALSE(easyFaceShown(0x10, 4420, 0));
    EXPECT_FALSE(easyFaceShown(0x00, 100, 0));
    EXPECT_FALSE(easyFaceShown(0x10, 100, 3));
}

// A tick moves the value by a quarter of the gap: from -1 towards 400 that is -1 + 401/4 = 99.25,
// shown as 99. Because of the rounding, a small gap may never close: from 10 towards 12 the value
// stays at 10.
TEST(SimplifiedLive, LowPassStartsFromMinusOne)
{
    EXPECT_EQ(lowPass(-1, 400), 99);
    EXPECT_EQ(lowPass(10, 12), 10); // 10.5 goes to even
    EXPECT_EQ(lowPass(11, 12), 11); // 11.25
}

// The middle of the bar is 128. A petrol time 10 percent above the reference gives 128 x 1.1 =
// 140.8, so 141, and the label shows the distance from the middle.
TEST(SimplifiedLive, DeviationOnGasAgainstThePetrolReference)
{
    SimplifiedLive live;
    live.petrolReference = 3000;
    // The filtered time is set to the sample's value, so the low pass has no gap to work on and
    // the result is exact.
    live.petrolTime = 3300;
    const LiveBars bars = stepLiveDisplay(live, onGas(3300));
    EXPECT_EQ(bars.gas, 141);
    EXPECT_EQ(bars.petrol, 128);
    EXPECT_EQ(live.label, "+13");
}

TEST(SimplifiedLive, NoReferenceKeyOffAndLimits)
{
    SimplifiedLive live;
    LiveBars bars = stepLiveDisplay(live, onGas(3000));
    EXPECT_EQ(bars.gas, 128);
    EXPECT_EQ(live.label, "+ 0"); // no bar of its own: the label keeps its text

    // Ten times the reference would give 1280, so the bar stops at 256 and the label at +128.
    live.petrolReference = 100;
    live.petrolTime = 1000;
    bars = stepLiveDisplay(live, onGas(1000));
    EXPECT_EQ(bars.gas, 256);
    EXPECT_EQ(live.label, "+128");

    // A default sample has the key off. That also drops the reference, which is -1 when there is
    // none.
    bars = stepLiveDisplay(live, SimplifiedSample {});
    EXPECT_EQ(live.label, "---");
    EXPECT_EQ(bars.gas, 128);
    EXPECT_EQ(live.petrolReference, -1);
}

TEST(SimplifiedLive, SteadyPetrolShowsPlusZero)
{
    SimplifiedLive live;
    SimplifiedSample petrol;
    petrol.keyOn = true;
    petrol.petrolTime = 3000;
    LiveBars bars;
    // The low pass takes many ticks to settle. Then the reference learned on petrol equals the
    // filtered value, and the deviation is 0.
    for (int i = 0; i < 60; ++i)
        bars = stepLiveDisplay(live, petrol);
    EXPECT_EQ(bars.petrol, 128);
    EXPECT_EQ(live.label, "+0");
    EXPECT_EQ(live.referencePressure, live.pressure);
}

// The filtered pressure of 0 is 5000 away from its reference, so the warning is due throughout the
// loop, but the sound alternates between ticks.
TEST(SimplifiedLive, OutsideTheWindowBeepsEverySecondTick)
{
    SimplifiedLive live;
    live.petrolReference = 3000;
    live.petrolTime = 3000;
    live.referencePressure = 5000; // far from the filtered pressure
    live.referenceSpeed = 0;
    live.pressure = 0;
    live.speed = 0;
    SimplifiedSample s = onGas(3000);
    s.audio = true;
    QList<bool> beeps;
    for (int i = 0; i < 4; ++i)
        beeps.append(stepLiveDisplay(live, s).beep);
    EXPECT_EQ(beeps, (QList<bool> {true, false, true, false}));
    s.warningOff = true;
    // This is the fifth tick, which would have beeped in the pattern above, so the silence comes
    // from warningOff.
    EXPECT_FALSE(stepLiveDisplay(live, s).beep);
    s.warningOff = false;
    live.referencePressure = 0;
    // Two ticks are needed, since one silent tick could also be the quiet half of the pattern.
    EXPECT_FALSE(stepLiveDisplay(live, s).beep);
    EXPECT_FALSE(stepLiveDisplay(live, s).beep);
}

// One map index moves the box by half a cell, here 300 across and 200 down, less a fixed 30. Index
// 23 is held at 22 and negative ones at 0, so the box stays within the small grid's last and first
// cell.
TEST(SimplifiedLive, BoxPlaceInHalfCellsLimitedBothWays)
{
    const BoxPlace top = liveBoxPlace(0, 0, 600, 400, 0, 0);
    EXPECT_EQ(top.left, 600 - 30);
    EXPECT_EQ(top.top, 400 - 30);
    const BoxPlace edge = liveBoxPlace(0, 0, 600, 400, 23, 23);
    EXPECT_EQ(edge.left, 600 + 22 * 300 - 30);
    EXPECT_EQ(edge.top, 400 + 22 * 200 - 30);
    const BoxPlace below = liveBoxPlace(0, 0, 600, 400, -4, -1);
    EXPECT_EQ(below.left, top.left);
    EXPECT_EQ(below.top, top.top);
    EXPECT_EQ(liveMapIndex(23), 22);
    EXPECT_EQ(liveMapIndex(-3), 0);
}

// Whole numbers carry no decimals, as in "4". The axis value 1 still falls to "0", while 2 already
// gives "0,5".
TEST(SimplifiedHeaders, RoundedToQuarterThousandsAndHalfMilliseconds)
{
    EXPECT_EQ(smallRpmHeader(20, C), "1250");
    struct Case {
        quint8 axis;
        const char* text;
    } cases[] {{12, "1,5"}, {31, "4"}, {1, "0"}, {2, "0,5"}};
    for (const Case& c : cases)
        EXPECT_EQ(smallInjTimeHeader(c.axis, German), QString::fromLatin1(c.text)) << int(c.axis);
}

// An index n above 0 gives n / 2 + 1 reached lines with whole division: 5 gives 3 and 20 gives 11.
// Index 0 gives none, and rows stop at 11 although 22 would give 12.
TEST(SimplifiedHeaders, ReachedAreaColouring)
{
    EXPECT_EQ(reachedLimits(0, 0).columns, 0);
    EXPECT_EQ(reachedLimits(20, 0).rows, 11);
    EXPECT_EQ(reachedLimits(22, 23).rows, 11); // the twelfth row is never inside
    EXPECT_EQ(reachedLimits(0, 23).columns, 12);
    EXPECT_EQ(reachedLimits(5, 5).rows, 3);

    GridModel grid(13, 13);
    grid.setFixed(1, 1);
    // The colouring must leave the user's selection as it was, which the last two checks confirm.
    grid.setSelection(4, 5, 6, 7);
    ColoraIlFontDelleCelle(grid, 20, 0, Rgb::Black, RgbColor {255, 0, 0});
    // With column 0 there are no reached columns, so even the first cell gets the outside colour
    // although 11 rows are reached.
    EXPECT_EQ(grid.cellForeColor(1, 1), (RgbColor {255, 0, 0}));
    ColoraIlFontDelleCelle(grid, 20, 23, Rgb::Black, RgbColor {255, 0, 0});
    EXPECT_EQ(grid.cellForeColor(11, 12), Rgb::Black);
    EXPECT_EQ(grid.cellForeColor(12, 1), (RgbColor {255, 0, 0}));
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.ColSel(), 7);
}

// The flag goes up when a position exceeds the highest one so far. Whoever repaints has to clear
// it, as the test does here.
TEST(SimplifiedLive, ReachedAreaOnlyGrows)
{
    SimplifiedLive live;
    AggiornaXY(live, 0, 0);
    EXPECT_FALSE(live.recolour);
    AggiornaXY(live, 3, 0);
    EXPECT_TRUE(live.recolour);
    live.recolour = false;
    AggiornaXY(live, 2, 0);
    EXPECT_FALSE(live.recolour);
    EXPECT_EQ(live.highestRow, 3);
}

// The two values after the first key count, and a repeated key is ignored. If one of them is
// missing or no number, both fall back to 1000 and 250, even when the other one is good.
TEST(SimplifiedSettings, TolerancesFirstKeyBadOnesKeepTheDefaults)
{
    SimplifiedLive live;
    PescaTolleranze({"[Tolleranze]", "500", "100", "[Tolleranze]", "1", "2"}, live);
    EXPECT_EQ(live.pressureTolerance, 500);
    EXPECT_EQ(live.speedTolerance, 100);
    for (const QStringList& bad : {QStringList {"[Tolleranze]", "500"}, QStringList {"[Tolleranze]", "x", "100"},
                                   QStringList {}})
    {
        PescaTolleranze(bad, live);
        EXPECT_EQ(live.pressureTolerance, 1000);
        EXPECT_EQ(live.speedTolerance, 250);
    }
}

// Fractions are cut, not rounded: "2,7" gives 2. Negative or unreadable text gives 1, values above
// 10 give 10, and 0 is accepted.
TEST(SimplifiedEditing, GainTexts)
{
    struct Case {
        const char* text;
        const char* gain;
    } cases[] {{"abc", "1"}, {"2,7", "2"}, {"-3", "1"}, {"25", "10"}, {"0", "0"}, {"", "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseGain(QString::fromLatin1(c.text), German), QString::fromLatin1(c.gain)) << c.text;
}

// The suffix is taken from the file name alone, so a folder that carries it too stays as it is.
TEST(SimplifiedEditing, ResetLoadsThePlainPreset)
{
    EXPECT_EQ(plainPresetPath("/lng/06 LPG_STL14_RETTA.xmx"), "/lng/06 LPG_STL14.xmx");
    EXPECT_EQ(plainPresetPath("/lng/06 LPG_STL14.xmx"), "/lng/06 LPG_STL14.xmx");
    EXPECT_EQ(plainPresetPath("/Shop_RETTA/lng/06 LPG_STL14_RETTA.xmx"), "/Shop_RETTA/lng/06 LPG_STL14.xmx");
}

namespace {
// Pressure points 200, 400, .. at the even positions, percentages 0.
QList<qint32> compensationVector()
{
    QList<qint32> v(32, 0);
    // Position i holds the pressure 200 x (i / 2 + 1), up to 3000 at position 28; its percentage
    // is at i + 1.
    for (int i = 0; i <= 28; i += 2)
        v[i] = 200 * (i / 2 + 1);
    return v;
}
} // namespace

// Position 1 is stepped to 5. The first pressure to reach 1000 is at position 8, so the ramp runs
// to the percentage at 9, which is 0. The slope is 5/8 per position: 3.75 gives 4, 2.5 gives 2 and
// 1.25 gives 1.
TEST(CorrectionRamps, ReleaseRampToTheThresholdPoint)
{
    QList<qint32> v = compensationVector();
    v[1] = 4;
    releaseRamp(v, 1, 1000, {});
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(v[5], 2);
    EXPECT_EQ(v[7], 1);
    EXPECT_EQ(v[9], 0);
}

// The end of the ramp depends on the threshold: the default 9 when no pressure reaches it, no
// further than the full power position 25, and position 1 itself when the first pressure is
// already enough.
TEST(CorrectionRamps, ReleaseEndsAtDefaultOrFullPowerPosition)
{
    QList<qint32> v = compensationVector();
    v[1] = 10;
    releaseRamp(v, 1, 100000, {}); // no point reaches: ends at 9
    EXPECT_EQ(v[7], 3);            // slope 11/4 from 11 at 1 to 0 at 9
    EXPECT_EQ(v[11], 0);

    v = compensationVector();
    v[1] = 11;
    releaseRamp(v, 1, 2900, {}); // only position 28 (3000) reaches: ends at 25
    // From 12 at position 1 to 0 at 25 the slope is 1/2, so position 23 gets 12 - 11 = 1.
    EXPECT_EQ(v[23], 1);
    EXPECT_EQ(v[27], 0);

    v = compensationVector();
    releaseRamp(v, -1, 100, {}); // the first point reaches: only position 1 changes
    QList<qint32> expected = compensationVector();
    expected[1] = -1;
    EXPECT_EQ(v, expected);
}

// The top position 29 is stepped and the ramp runs down to position 25, which keeps its value:
// position 27 gets (3 + 11) / 2 = 7. The stepped value stays within -100..100.
TEST(CorrectionRamps, FullPowerRampAndLimits)
{
    QList<qint32> v = compensationVector();
    v[25] = 3;
    v[29] = 10;
    fullPowerRamp(v, 1, {});
    EXPECT_EQ(v[29], 11);
    EXPECT_EQ(v[27], 7);

    v[29] = 100;
    fullPowerRamp(v, 1, {});
    EXPECT_EQ(v[29], 100);
    v[1] = -100;
    releaseRamp(v, -1, 1000, {});
    EXPECT_EQ(v[1], -100);
}

namespace {
// Pressure points 200, 400, .. at the even positions, percentage 10 + i at odd position i.
QList<qint32> shortVector(int n)
{
    QList<qint32> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i % 2 == 0 ? 200 * (i / 2 + 1) : 10 + i;
    return v;
}
} // namespace

// A ramp needs both ends inside the vector. If the far end is missing, just the stepped position
// changes; if the stepped position is missing, nothing does. The top for full power is the last
// index less 2, so 12 values give position 9.
TEST(CorrectionRamps, ShortVectorsSkipMissingPositions)
{
    enum Ramp { Release, FullPower };
    struct Case {
        const char* name;
        Ramp ramp;
        int size;
        qint32 threshold;
        QList<std::pair<int, qint32>> changed; // position, new value; the rest stays
    } cases[] {
        {"release, empty", Release, 0, 1000, {}},
        {"release, no position 1", Release, 1, 1000, {}},
        {"release, end 9 missing: only position 1", Release, 2, 100000, {{1, 12}}},
        {"release, end 9 missing in 8 values", Release, 8, 100000, {{1, 12}}},
        {"release, threshold point inside", Release, 8, 600, {{1, 12}, {3, 14}}},
        {"release, default end is the last value", Release, 10, 100000, {{1, 12}, {3, 14}, {5, 16}, {7, 17}}},
        {"full power, empty", FullPower, 0, 0, {}},
        {"full power, no upper bound - 2", FullPower, 2, 0, {}},
        {"full power, start 25 missing: only the top", FullPower, 12, 0, {{9, 20}}},
        {"full power, start is the top", FullPower, 28, 0, {{25, 36}}},
    };
    for (const Case& c : cases) {
        QList<qint32> v = shortVector(c.size);
        // The positions are asked for with the real size, as a short vector must not be ramped
        // with positions it doesn't have.
        const SmoothPositions p = smoothPositions(25, 9, c.size);
        if (c.ramp == Release)
            releaseRamp(v, 1, c.threshold, p);
        else
            fullPowerRamp(v, 1, p);
        QList<qint32> expected = shortVector(c.size);
        for (auto [position, value] : c.changed)
            expected[position] = value;
        EXPECT_EQ(v, expected) << c.name;
    }
}

// Percentages sit at odd positions, so even ones such as 24 or 8 are refused, as are -1 and 31. A
// bad partner also spoils a position: 29 with 30 gives 25 and 9.
TEST(CorrectionRamps, BadSmoothPositionsGiveTheDefaults)
{
    for (auto [full, release] : {std::pair {24, 9}, {25, 8}, {31, 9}, {25, -1}, {29, 30}}) {
        const SmoothPositions p = smoothPositions(full, release, 32);
        EXPECT_EQ(p.fullPower, 25);
        EXPECT_EQ(p.releaseDefault, 9);
    }
    const SmoothPositions good = smoothPositions(27, 11, 32);
    EXPECT_EQ(good.fullPower, 27);
    EXPECT_EQ(good.releaseDefault, 11);
}

class CorrectionService : public MapState {
protected:
    CorrectionService()
    {
        EcuBlock& block = state.link.EcuBlocks[16];
        // The fields get their size first, because the loop writes them by index. The values lie
        // two bytes apart, starting at 5.
        resizeBlockFields(block, 32);
        for (int i = 0; i < 32; ++i) {
            block.FieldTypes[i] = "SW";
            block.FieldPositions[i] = 5 + 2 * i;
            block.FieldScales[i] = 1;
        }
        block.Values = compensationVector();
        value(15, 87) = 1000;
    }
    // The empty braces matter: the tests set single marks and count on the rest being false.
    CorrectionMarks marks {};
};

// The order of service is fixed, not the order of setting: ReleaseUp goes first although
// FullPowerDown was marked before it. A served mark is cleared, and a waiting one survives a tick
// on which the mailbox is busy.
TEST_F(CorrectionService, OneMarkPerTickWhileTheMailboxIsFree)
{
    marks[FullPowerDown] = true;
    marks[ReleaseUp] = true;
    EXPECT_EQ(GestioneRichieste(state, marks, state.link.Connected), ReleaseUp);
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(state.requests.CompensationSelector, CompensationEntry::MultiAir);
    EXPECT_EQ(releaseCorrectionText(state), "1");
    EXPECT_FALSE(GestioneRichieste(state, marks, state.link.Connected)); // request 15 still pending
    EXPECT_TRUE(marks[FullPowerDown]);
    state.link.PendingRequest = 0;
    EXPECT_EQ(GestioneRichieste(state, marks, state.link.Connected), FullPowerDown);
    EXPECT_EQ(fullPowerCorrectionText(state), "-1");
    EXPECT_FALSE(marks[FullPowerDown]);
}

TEST_F(CorrectionService, FrameOnlyWithTheNewFirmware)
{
    marks[ReleaseUp] = true;
    state.session.NewHw3Firmware = true;
    GestioneRichieste(state, marks, state.link.Connected);
    const QByteArray frame = state.requests.CompensationFrames[CompensationEntry::MultiAir];
    ASSERT_GE(frame.size(), 4);
    EXPECT_EQ(quint8(frame[0]), 0x41);
    EXPECT_EQ(quint8(frame[1]), 0x02);
    EXPECT_EQ(quint8(frame[3]), 0x77);
    // Four bytes come before the encoded values and one after them, hence the 5 taken off the
    // size.
    EXPECT_EQ(frame.mid(4, frame.size() - 5), EncodeBlockValues(state.link.EcuBlocks[16]));
    EXPECT_TRUE(state.requests.CompensationFrames[1].isEmpty());

    state.link.PendingRequest = 0;
    state.session.NewHw3Firmware = false;
    // The first call cleared the mark, so it is set again. Without the new firmware the values
    // change but the stored frame stays the one from before.
    marks[ReleaseUp] = true;
    GestioneRichieste(state, marks, state.link.Connected);
    EXPECT_EQ(state.requests.CompensationFrames[CompensationEntry::MultiAir], frame);
}

TEST_F(CorrectionService, OfflineRequest15DecodesTheFrameIntoBlock16)
{
    // Block 16 as the sample message dictionary lays it out.
    SilentPrompts quiet;
    LinkData sample;
    ASSERT_TRUE(LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"), sample, clock,
                                      quiet));
    EcuBlock& block = state.link.EcuBlocks[16];
    // The values are saved before the block is replaced, because the assignment brings the
    // sample's own values along with its layout.
    const QList<qint32> values = block.Values;
    block = sample.EcuBlocks[16];
    for (int i = 0; i < block.Values.size() && i < values.size(); ++i)
        block.Values[i] = values[i];
    marks[ReleaseUp] = true;
    value(16, 1) = 4;
    GestioneRichieste(state, marks, state.link.Connected);
    const QList<qint32> changed = block.Values;
    // Zeroing the values makes sure that a match afterwards comes from the applied request, not
    // from leftovers.
    block.Values.fill(0);
    ApplyOfflineRequest(state, 15);
    EXPECT_EQ(block.Values, changed);
    EXPECT_EQ(value(16, 1), 5);
    // The request uses up the frame, so it is empty afterwards.
    EXPECT_TRUE(state.requests.CompensationFrames[CompensationEntry::MultiAir].isEmpty());
}
