#include "pages/logger/replay_player.h"

#include "../link/sample_blocks.h"
#include "editions/edition.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_ops.h"

#include <gtest/gtest.h>

namespace {

class CountingObdPage final : public FrmObdOps {
public:
    void AggiornaParametriObd() override { ++refreshes; }
    int refreshes = 0;
};

// Keeps the last map and factor it was handed, so that a test can tell what the grid would show.
class CountingMatrix final : public FrmMatrixOps {
public:
    void CaricaMatriceInGriglia(const QByteArray& map, qint32 factor) override
    {
        shown = map;
        shownFactor = factor;
    }
    QByteArray shown;
    qint32 shownFactor = 0;
};

// The program state and the clock come from TestProgram; the two pages below are hooked into its
// form list.
class ReplayTest : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop
        // as well if the dictionary fails to load.
        ASSERT_NO_FATAL_FAILURE(loadSampleDictionary(state.link));
        state.forms.FrmObd = &obdPage;
        state.forms.FrmMatrix = &matrix;
    }

    // Live-data replies with rpm-like value 0 = 10, 20, 30 ... at the times.
    void loadTimes(const QList<qint32>& times)
    {
        // Frames and times are parallel lists and must keep the same length. For the times 0, 100,
        // 300 the frames carry 10, 20, 30 in value 0, so liveValue0 tells which entry was decoded
        // last.
        state.replay.ReplayFrames.clear();
        state.replay.ReplayTimes = times;
        for (int i = 0; i < times.size(); ++i)
            state.replay.ReplayFrames.append(liveEntry(10 * (i + 1)));
        state.replay.ReplayPosition = 0;
    }

    QString liveEntry(qint32 value0)
    {
        return BytesToHex(replyWithValues(state.link.EcuBlocks[EcuBlockIndex::LiveData], {{0, value0}}));
    }

    qint32 liveValue0() const { return state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[0]; }

    // Steps until something was played or the data ended.
    ReplayStep stepAfter(ReplayPlayer& player, double us, int slider = 100)
    {
        // One call makes one step, after the clock has moved by the given microseconds.
        clock.advance(us);
        return player.step(slider);
    }

    CountingObdPage obdPage;
    CountingMatrix matrix;
};

TEST_F(ReplayTest, PlaysAtTheRecordedPaceAndStopsBeforeTheLastEntry)
{
    loadTimes({0, 100, 300});
    ReplayPlayer player(state);
    ASSERT_TRUE(player.play());
    EXPECT_FALSE(stepAfter(player, 99'000).shownTime) << "the recorded gap of 100 ms first";
    // 99'000 + 1'001 is one microsecond more than the gap of 100 ms. The first time shown is 100,
    // with 20 from the second frame.
    const ReplayStep first = stepAfter(player, 1'001);
    ASSERT_TRUE(first.shownTime);
    EXPECT_EQ(*first.shownTime, 100);
    EXPECT_EQ(liveValue0(), 20);
    EXPECT_FALSE(stepAfter(player, 199'000).stopped);
    // The next gap, 300 - 100 = 200 ms, has now passed, but only the last entry is left: the
    // player stops, returns to position 0 and leaves the live values as they were.
    const ReplayStep end = stepAfter(player, 1'001);
    EXPECT_TRUE(end.stopped) << "200 ms later";
    EXPECT_FALSE(end.shownTime) << "the entry at 300 ms is never played";
    EXPECT_EQ(liveValue0(), 20);
    EXPECT_EQ(state.replay.ReplayPosition, 0);
    EXPECT_FALSE(player.running());
}

TEST_F(ReplayTest, TheSliderScalesEveryGapAfterTheFirst)
{
    const struct {
        int slider;
        // The recorded gap from 100 to 300 ms times slider / 100: 50 halves the 200 ms to 100, and
        // 199 stretches it to 398.
        double laterGapUs;
    } cases[] {{50, 100'000}, {100, 200'000}, {199, 398'000}};
    for (const auto& c : cases) {
        // The entry at 400 is there so that the one at 300 is not the last and does get played.
        loadTimes({0, 100, 300, 400});
        ReplayPlayer player(state);
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(stepAfter(player, 100'001, c.slider).shownTime) << "first gap as recorded at " << c.slider;
        EXPECT_FALSE(stepAfter(player, c.laterGapUs - 1'000, c.slider).shownTime) << c.slider;
        const ReplayStep second = stepAfter(player, 1'001, c.slider);
        ASSERT_TRUE(second.shownTime) << c.slider;
        EXPECT_EQ(*second.shownTime, 300);
    }
}

TEST_F(ReplayTest, FastModePlaysUpToTheEntryBeforeTheLastWithoutWaiting)
{
    loadTimes({0, 1000, 2000, 3000, 4000});
    ReplayPlayer player(state);
    ASSERT_TRUE(player.playFast());
    QList<qint32> shown;
    // The clock never moves in this loop, so any waiting would show as missing times. The limit of
    // ten steps ends the test even if the player failed to stop.
    for (int i = 0; i < 10 && player.running(); ++i)
        if (const ReplayStep s = player.step(100); s.shownTime)
            shown.append(*s.shownTime);
    EXPECT_EQ(shown, (QList<qint32> {1000, 2000, 3000}));
    EXPECT_FALSE(player.running());
    EXPECT_EQ(state.replay.ReplayPosition, 0);
}

TEST_F(ReplayTest, TooFewEntriesOrAShortenedLoadPlayNothing)
{
    // With no entry or a single one there is nothing before the last entry to play, so both starts
    // are refused and a step is skipped.
    for (const QList<qint32>& times : {QList<qint32> {}, QList<qint32> {0}}) {
        loadTimes(times);
        ReplayPlayer player(state);
        EXPECT_FALSE(player.play());
        EXPECT_FALSE(player.playFast());
        EXPECT_TRUE(player.step(100).skipped);
    }
    // A new load shorter than the position reached starts from its beginning.
    loadTimes({0, 100, 200, 300, 400, 500});
    ReplayPlayer player(state);
    ASSERT_TRUE(player.playFast());
    for (int i = 0; i < 4; ++i) // the first step only leaves the recorded gap
        player.step(100);
    ASSERT_EQ(state.replay.ReplayPosition, 3);
    loadTimes({0, 100, 200});
    // loadTimes has just set the position to 0. Putting it back to 3, one past the last index of
    // the new list, makes the step meet a position that no longer exists; it must stop instead of
    // reading there.
    state.replay.ReplayPosition = 3;
    EXPECT_TRUE(player.step(100).stopped);
}

TEST_F(ReplayTest, AStepNeverRunsInsideTheSessionTick)
{
    loadTimes({0, 0, 0, 0});
    ReplayPlayer player(state);
    ASSERT_TRUE(player.playFast());
    // While Timer1Busy is set a step changes nothing, not even the position, so no entry is lost.
    // All gaps are zero here, so once the flag is cleared a single microsecond is enough for the
    // next entry.
    state.session.Timer1Busy = 1;
    EXPECT_TRUE(player.step(100).skipped);
    EXPECT_EQ(state.replay.ReplayPosition, 0);
    state.session.Timer1Busy = 0;
    clock.advance(1);
    EXPECT_TRUE(player.step(100).shownTime);
}

TEST_F(ReplayTest, TheStopLeavesEveryMapCellAtZero)
{
    // Filled with a nonzero byte so that the clearing shows. Stopping also hands the zeroed map to
    // the grid, with factor 1.
    state.map.FuelMap.fill('\x55');
    loadTimes({0, 100, 200});
    ReplayPlayer player(state);
    ASSERT_TRUE(player.play());
    player.stop();
    EXPECT_EQ(state.map.FuelMap, QByteArray(FuelMapLength, '\0'));
    EXPECT_EQ(matrix.shown, QByteArray(FuelMapLength, '\0'));
    EXPECT_EQ(matrix.shownFactor, 1);
}

TEST_F(ReplayTest, EntriesByTheirPrefix)
{
    // The prefixes differ only in their fourth byte, which selects the table. The whole entry is
    // stored, header bytes included, and no log line comes back.
    const struct {
        QString entry;
        std::function<QByteArray(const ProgramState&)> target;
    } tables[] {
        {"42017D1B00010203", [](const ProgramState& s) { return s.tables.ObdPetrolSamples; }},
        {"42017D1C00010203", [](const ProgramState& s) { return s.tables.ObdGasSamples; }},
        {"42017D2000010203", [](const ProgramState& s) { return s.tables.ObdResultMap; }},
        {"42017D1F00010203", [](const ProgramState& s) { return s.tables.ObdHistogram; }},
    };
    for (const auto& t : tables) {
        EXPECT_FALSE(playReplayEntry(state, t.entry, 5));
        EXPECT_EQ(t.target(state), HexToBytes(t.entry)) << t.entry.toStdString();
    }
    // Lower case, unknown prefixes and hex that does not convert do nothing.
    const EcuTablesData before = state.tables;
    const EcuBlock live = state.link.EcuBlocks[EcuBlockIndex::LiveData];
    const QString good = liveEntry(77);
    // The third entry damages only the first byte after the prefix, so it gets as far as the
    // conversion and must be turned down there. The last one fails the same way behind a table
    // prefix.
    for (const QString& entry : {good.toLower(), QStringLiteral("42017D2100010203"), good.left(8) + "ZZ" + good.mid(10),
                                 QStringLiteral("42017D1B0G")}) {
        EXPECT_FALSE(playReplayEntry(state, entry, 5));
        EXPECT_EQ(state.tables.ObdPetrolSamples, before.ObdPetrolSamples) << entry.toStdString();
        EXPECT_EQ(state.link.EcuBlocks[EcuBlockIndex::LiveData].Values, live.Values) << entry.toStdString();
        EXPECT_EQ(state.link.EcuBlocks[EcuBlockIndex::LiveData].LastReply, live.LastReply);
    }
    // The same entry in its proper form is accepted, so the refusals above were not caused by its
    // content.
    playReplayEntry(state, good, 5);
    EXPECT_EQ(liveValue0(), 77);
    EXPECT_EQ(state.link.EcuBlocks[EcuBlockIndex::LiveData].LastReply, HexToBytes(good));
}

TEST_F(ReplayTest, ABlock3EntrySetsTheRpmFactor)
{
    const QString entry =
        BytesToHex(replyWithValues(state.link.EcuBlocks[EcuBlockIndex::GasParameters], {{0, 2}, {1, 4}}));
    // The prefix comes from the sample dictionary; if that changed, the entry would no longer
    // reach the branch under test, so the test ends here with a clear reason.
    ASSERT_EQ(entry.left(8), "42014F0E");
    playReplayEntry(state, entry, 0);
    EXPECT_FLOAT_EQ(state.link.RpmFactor, 7'500'000.0f);
}

TEST_F(ReplayTest, OnlyTheShortBlock12FormWritesALogLineAndRefreshesTheObdPage)
{
    EcuBlock& obd = state.link.EcuBlocks[EcuBlockIndex::ObdData];
    const QString longForm = BytesToHex(replyWithValues(obd, {{26, 125}, {33, 80}}));
    ASSERT_EQ(longForm.left(8), "42015C44");
    EXPECT_FALSE(playReplayEntry(state, longForm, 10));
    EXPECT_EQ(obd.Values[26], 125);
    EXPECT_EQ(obd.Values[33], 80);
    EXPECT_EQ(obdPage.refreshes, 0);

    // The short form is made by exchanging the eight prefix digits and keeping the data, so any
    // difference in behaviour comes from the prefix alone.
    const QString shortForm = QStringLiteral("42013E44") + longForm.mid(8);
    const std::optional<QString> line = playReplayEntry(state, shortForm, 4321);
    ASSERT_TRUE(line);
    EXPECT_EQ(obdPage.refreshes, 1);
    EXPECT_EQ(obd.LastReply, HexToBytes(shortForm));
    // The time comes first, then eight values: field 26 with 125 at the front, field 33 with 80 at
    // the end, and zeros between.
    EXPECT_EQ(*line, "#4321 #125 #0 #0 #0 #0 #0 #0 #80\r\n");
}

TEST_F(ReplayTest, TheLogHeaderLines)
{
    const QString header = replayLogHeader(QStringLiteral("Main"), QDateTime(QDate(2026, 2, 1), QTime(10, 5, 7)));
    const QStringList lines = header.split(QStringLiteral("\r\n"));
    // The header ends in CR LF, so the split leaves an empty third piece.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Main - "));
    EXPECT_TRUE(lines[0].contains("10:05:07"));
    EXPECT_EQ(lines[1], "#Tempo #Pid03 #Pid06 #Pid07 #Pid08 #Pid09 #Pid11 #Pid14 #Pid15");
    EXPECT_EQ(lines[2], "");
}

} // namespace
