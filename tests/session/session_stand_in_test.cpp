#include "session_fakes.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "link/adaptive_tables.h"
#include "link/request_gate.h"
#include "pages/changeover/delay_table.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "session/session_tick.h"
#include "startup/dev_lister.h"
#include "base/hex.h"
#include "session/request_executor.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"
#include "support/stand_in.h"
#include "support/test_paths.h"
#include "forms/forms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A program state driving the real stand-in through the session tick, with
// short link windows.
class SessionWithStandIn : public StandInTest {
protected:
    void start(const QByteArray& settings)
    {
        ASSERT_NO_FATAL_FAILURE(startStandIn({.settings = settings, .linkWindowUs = 300'000}));
        channel = &standIn.requests();
        preset = standIn.preset();
        state->session.OfflineDefaultsPending = 1;
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.ConnectRequested = 1;
    }

    int linkRequests() const { return channel->requests.size(); }

    // The default LPG preset with a learned result table of its own.
    QByteArray startImageWithResultTable(const QByteArray& table)
    {
        QFile base(stagePath(QStringLiteral("/TorvinOBD/lng/06 LPG_STL14.xmx")));
        EXPECT_TRUE(base.open(QIODevice::ReadOnly));
        const QString image = scratch.writeBytes(QStringLiteral("learned.xmx"),
                                                 base.readAll() + "[TRisultExt]\r\n" + table.toHex().toUpper() + "\r\n");
        return "[ecu]\nstart_image = " + image.toLocal8Bit() + "\n";
    }

    // The link lost, then a new connection.
    void reconnect()
    {
        // The loss and the connect request need a tick each: the first must bring the session
        // Offline before the second starts a search. The outcome of the second tick is left to the
        // caller, since one test expects it to end Offline.
        state->session.LinkLost = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Offline);
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
    }

    static QByteArray learnedTable()
    {
        // The values run from 1 to 40 and start over: index 39 gives 40 and index 40 gives 1
        // again. No byte is 0, so the table cannot be taken for an empty one.
        QByteArray table(AdaptiveTableLength, '\0');
        for (int i = 0; i < table.size(); ++i)
            table[i] = char(1 + i % 40);
        return table;
    }

    // The block as the stand-in sends it now.
    QByteArray readNow(int block)
    {
        QByteArray raw;
        EXPECT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[block].RequestFrame),
                                  state->link.PipeTimeout, raw),
                  0);
        // This is the whole frame, with its five-byte head and its checksum, so a caller that
        // wants the data alone cuts off six bytes.
        return state->link.server.LinkReplyPayload;
    }

    RecordingWindow mainWindow;
    ScriptedPortSearch banner;
    RecordingLinkChannel* channel = nullptr;
    QString preset;
    ScratchFolder scratch;
};

TEST_F(SessionWithStandIn, AConnectionDownloadsWhatTheSimulatedEcuHolds)
{
    start({});
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state->session.OfflineDefaultsPending, 0);

    // Blocks the engine and the car do not move.
    for (int b : {0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20}) {
        const QByteArray now = readNow(b);
        // Block 0 is kept without head and checksum: five bytes off the front and one off the end,
        // so a 20-byte frame would leave 14.
        const QByteArray expected = b == 0 ? now.mid(5, now.size() - 6) : now;
        EXPECT_EQ(state->link.EcuBlocks[b].LastReply, expected) << b;
    }
    QByteArray map(FuelMapLength, '\0');
    QByteArray descriptor(MapDescriptorLength, '\0');
    ASSERT_EQ(ReadFuelMap(*state, map, descriptor), 0);
    EXPECT_EQ(state->map.FuelMap, map);
    EXPECT_EQ(state->map.MapDescriptor, descriptor);
    QByteArray rpm(RpmAxisVectorLength, '\0');
    QByteArray inj(InjTimeAxisVectorLength, '\0');
    // Used for reading here: with 0 as the last argument the two zeroed buffers are expected to
    // come back filled with the ECU's axes. The two adaptive table calls below follow the same
    // pattern.
    ASSERT_EQ(WriteMapAxes(*state, rpm, inj, 0), 0);
    EXPECT_EQ(state->map.RpmAxisVector, rpm);
    EXPECT_EQ(state->map.InjTimeAxisVector, inj);
    QByteArray lock;
    ASSERT_EQ(TransferAdaptiveLockBits(*state, lock, 0), 0);
    EXPECT_EQ(state->tables.AdaptiveLockBits, lock);
    QByteArray result;
    ASSERT_EQ(TransferAdaptiveResultMap(*state, result, 0, 0), 0);
    EXPECT_EQ(state->tables.AdaptiveResultMap, result);
    EXPECT_EQ(state->map.RpmAxis.size(), RpmAxisLength);
}

TEST_F(SessionWithStandIn, PollingReadsBlockOneEveryTickAndTheSlowBlocksInTurn)
{
    start({});
    // OBD management on in the ECU before the connection reads block 2.
    {
        QByteArray raw;
        ASSERT_EQ(SendLinkCommand(*state, LINK_OPEN_PORT, QByteArray(1, '\0'), state->link.PipeTimeout, raw), 0);
        QByteArray reply = readNow(EcuBlockIndex::Settings);
        // Changes a single bit of the block and writes the rest back as read. The cut takes off
        // the old head and checksum, because buildEcuRequest makes a new frame around the data.
        QByteArray data = reply.mid(5, reply.size() - 6);
        data[2] = char(quint8(data[2]) | 0x04);
        ASSERT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, buildEcuRequest(CMD_WRITE_BLK2, data),
                                  state->link.PipeTimeout, raw),
                  0);
    }
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    state->session.ScanToolOpen = -1;
    state->session.PollCounter = 0;

    const int before = channel->requests.size();
    for (int i = 0; i < 13; ++i)
        Timer1_Timer(*state);
    QList<int> read;
    for (qsizetype i = before; i < channel->requests.size(); ++i) {
        const LinkRequest& r = channel->requests[i];
        if (r.command != LINK_SEND_FRAME)
            continue;
        for (int b = 0; b < EcuBlockCount; ++b) {
            if (HexToBytes(state->link.EcuBlocks[b].RequestFrame) == r.text)
                read.append(b);
        }
    }
    // Thirteen ticks give thirteen reads of block 1. From the third tick on, every second one adds
    // a slow block, in the order 12, 18, 2 and then again: tick 3 reads 12, tick 5 reads 18, tick
    // 7 reads 2 and tick 9 reads 12.
    EXPECT_EQ(read, (QList<int> {1, 1, 1, 12, 1, 1, 18, 1, 1, 2, 1, 1, 12, 1, 1, 18, 1, 1, 2}));
    EXPECT_EQ(channel->commands(LINK_CYCLIC_READ), 2);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SessionWithStandIn, SilenceGivesErrorSevenAndTheExitPath)
{
    // Count the requests of one connection first.
    start({});
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    const int connection = linkRequests();
    SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);

    start("[faults]\nsilence_after = " + QByteArray::number(connection + 3) + "\n");
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    for (int i = 0; i < 10 && state->session.SessionState != SessionStates::Closing; ++i)
        Timer1_Timer(*state);

    EXPECT_EQ(state->session.SessionState, SessionStates::Closing);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().text, QStringLiteral("Error 007 - Time Out"));
    EXPECT_EQ(mainWindow.unloads, 1);
    EXPECT_EQ(state->session.ExitRequested, 1);
}

TEST_F(SessionWithStandIn, StatusZeroRaisesAConnectRequestAndTheNextTickReconnects)
{
    start({});
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    const int connection = linkRequests();
    SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);

    start("[faults]\nstatus_zero_after = " + QByteArray::number(connection + 2) + "\n");
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    // Remembered after the connection, so that a higher count later shows a new search.
    const int opens = channel->commands(LINK_OPEN_PORT);
    for (int i = 0; i < 5 && state->session.ConnectRequested == 0; ++i)
        Timer1_Timer(*state);
    ASSERT_EQ(state->session.ConnectRequested, 1);

    // The ECU keeps answering with status 0: STOP the new search.
    const int messages = banner.messages.size();
    banner.onMessage = [&](int n) {
        // The banner lives as long as the fixture and still holds the messages of the earlier
        // connections, so the third message of this search is found by counting on from there.
        if (n >= messages + 3)
            state->session.LinkLost = 1;
    };
    Timer1_Timer(*state);
    EXPECT_GT(channel->commands(LINK_OPEN_PORT), opens) << "the next tick searched again";
    EXPECT_EQ(state->session.ConnectRequested, 0);
    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SessionWithStandIn, StopDuringTheSearchGoesOfflineWithTheDefaultLpgPreset)
{
    start("[port0]\nserve = /nonexistent/device\n");
    // No ECU can be found on this port, so the search ends because the callback raises LinkLost at
    // the third message.
    banner.onMessage = [&](int n) {
        if (n == 3)
            state->session.LinkLost = 1;
    };
    Timer1_Timer(*state);

    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->session.OfflineDefaultsPending, 0);
    for (const QString& key : {QStringLiteral("[BLK_3]"), QStringLiteral("[COM_PRESS]"), QStringLiteral("[OBD_ERR]")}) {
        QString line;
        ASSERT_TRUE(ReadLineAfterKey(preset, key, line)) << key.toStdString();
        const int block = key == QStringLiteral("[BLK_3]") ? 3 : key == QStringLiteral("[COM_PRESS]") ? 9 : 20;
        EXPECT_EQ(state->link.EcuBlocks[block].LastReply, HexToBytes(line)) << key.toStdString();
    }
    QString mapChunk;
    ASSERT_TRUE(ReadLineAfterKey(preset, QStringLiteral("[MAP_0]"), mapChunk));
    // The [MAP_0] line holds a whole reply frame: its 110 map bytes start after the five-byte
    // head.
    EXPECT_EQ(state->map.FuelMap.left(110), HexToBytes(mapChunk).mid(5, 110));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Whatever ECU came before it in the run, an ECU whose firmware keeps the
// adaptive tables has its own downloaded; a first-generation HW5 ECU's come
// from the preset.
TEST_F(SessionWithStandIn, AnHw3EcuDownloadsItsOwnAdaptiveTablesAfterAFirstGenerationHw5Ecu)
{
    const QByteArray learned = learnedTable();
    start("[ecu]\nidentity = S3\n" + startImageWithResultTable(learned));
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    ASSERT_EQ(state->tables.AdaptiveResultMap, learned) << "the HW3 ECU's own table";

    ASSERT_TRUE(standIn.writeControl("identity = S5N\r\n"));
    ASSERT_NO_FATAL_FAILURE(reconnect());
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    QString presetTable;
    ASSERT_TRUE(ReadLineAfterKey(preset, ConfigKey::TRisultExt, presetTable));
    ASSERT_EQ(state->tables.AdaptiveResultMap, HexToBytes(presetTable)) << "the first-generation ECU's, the preset's";

    ASSERT_TRUE(standIn.writeControl("identity = S3\r\n"));
    ASSERT_NO_FATAL_FAILURE(reconnect());
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->tables.AdaptiveResultMap, learned);
}

// A download that fails at every attempt and is stopped leaves the
// session's adaptive tables as they were, as it leaves its blocks and map.
TEST_F(SessionWithStandIn, ADownloadThatNeverCompletesLeavesTheAdaptiveTablesAsTheyWere)
{
    start({});
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    const QByteArray customer = learnedTable();
    // Put only in the program, not in the ECU, so a partly applied download would replace it and
    // be noticed.
    state->tables.AdaptiveResultMap = customer;
    const QByteArray map = state->map.FuelMap;
    const QByteArray block9 = HexToBytes(state->link.EcuBlocks[9].RequestFrame);
    ASSERT_GT(block9.size(), 3);
    // The fault is tied to the fourth byte of block 9's request, given in hex; the size check
    // above makes sure that byte is there.
    ASSERT_TRUE(standIn.writeControl("short_reply = " + block9.mid(3, 1).toHex() + ":10\r\n"));

    banner.messages.clear();
    banner.onMessage = [&](int n) {
        if (n == 8) // two attempts failed at block 9
            state->session.LinkLost = 1;
    };
    ASSERT_NO_FATAL_FAILURE(reconnect());
    banner.onMessage = nullptr;
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_EQ(state->tables.AdaptiveResultMap, customer);
    EXPECT_EQ(state->map.FuelMap, map);
}

// The pages stay open while the program searches and downloads. A table
// request posted then carries a whole table built from the images before
// the download; the download's own values replace them, the write fails
// with its box, and the ECU is never written with the old table.
TEST_F(SessionWithStandIn, ATableWritePostedBeforeTheDownloadIsNotRunAgainstTheEcuFound)
{
    start({});
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    // Request 14 carries the frame of the complete table, not just the changed delay. Run against
    // another ECU it would overwrite the delays there with the ones shown at the time of posting.
    // The edit is made on a copy, so the program's own block does not change here.
    const auto postDelayEdit = [&](int value, qint32 change) {
        // The changeover page's edit of one delay, on what it shows now.
        EcuBlock edited = state->link.EcuBlocks[EcuBlockIndex::ChangeoverDelays];
        edited.Values[value] += change;
        state->requests.ChangeoverDelayFrame = changeoverDelayFrame(edited);
        EXPECT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, 14, true, state->link.Connected));
        return edited.Values;
    };
    // The ECU's table now differs from the preset's.
    const QList<qint32> ecuTable = postDelayEdit(3, 30);
    Timer1_Timer(*state);
    ASSERT_EQ(state->link.EcuBlocks[EcuBlockIndex::ChangeoverDelays].Values, ecuTable);

    // Offline, the preset opened: the pages show its table.
    state->session.LinkLost = 1;
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Offline);
    state->session.ConfigFileToLoad = preset;
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, 18, true, state->link.Connected));
    Timer1_Timer(*state);
    // Without this difference the old and the new table could not be told apart, and the checks
    // below would prove nothing.
    ASSERT_NE(state->link.EcuBlocks[EcuBlockIndex::ChangeoverDelays].Values, ecuTable);

    QList<qint32> oldTableEdited;
    banner.messages.clear();
    banner.onMessage = [&](int n) {
        // The first message falls inside the search, when the block still holds the preset's
        // delays. The edit therefore builds its table before the download brings the ECU's.
        if (n == 1)
            oldTableEdited = postDelayEdit(1, 10);
    };
    state->session.ConnectRequested = 1;
    prompts.shown.clear();
    Timer1_Timer(*state);
    banner.onMessage = nullptr;
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    ASSERT_FALSE(oldTableEdited.isEmpty());
    for (int i = 0; i < 3; ++i)
        Timer1_Timer(*state);

    EXPECT_EQ(state->link.PendingRequest, 0);
    ASSERT_EQ(prompts.shown.size(), 1) << "the edit's failure box";
    EXPECT_EQ(prompts.shown.first().text, state->language.LanguageDictionary.currentText(RequestFailedEntry));
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::ChangeoverDelays].Values, ecuTable) << "the page shows the ECU's";
    // The page values alone could be right while the ECU had been written, so a new connection
    // reads the table back from the ECU.
    ASSERT_NO_FATAL_FAILURE(reconnect());
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::ChangeoverDelays].Values, ecuTable)
        << "read back: the ECU never got the old table";
}

} // namespace
