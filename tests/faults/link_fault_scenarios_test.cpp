#include "fault_session.h"

#include "link/ecu_frame.h"
#include "session/block_writers.h"
#include "session/request_codes.h"
#include "support/posted_request.h"

#include <QDirIterator>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString ErrorSeven = QStringLiteral("Error 007 - Time Out");
const QString ErrorSix = QStringLiteral("Error 006 - Comunication error");

// Block 2 patch that the writers apply and the encoder can carry.
const ParamPatch SettingsPatch {1, 2, 0x40};

QByteArray faultAfter(const char* name, int after)
{
    return QByteArray("[faults]\n") + name + "_after = " + QByteArray::number(after) + "\n";
}

// The stand-in this test process started last and that still runs.
pid_t runningStandIn()
{
    pid_t found = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || !line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1).startsWith("Nostrel"))
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest[0] == "Z" || rest[1].toInt() != getpid())
            continue;
        found = std::max<pid_t>(found, line.left(line.indexOf(' ')).toInt());
    }
    return found;
}

class LinkFaultScenario : public FaultSession {
protected:
    // The session after a time-out: the box once, offline, then closing.
    void expectTimeOutClosesTheProgram()
    {
        EXPECT_TRUE(tickUntil([&] { return state->session.SessionState == SessionStates::Closing; }));
        EXPECT_EQ(state->session.SessionState, SessionStates::Closing);
        EXPECT_EQ(shownTexts().count(ErrorSeven), 1) << shownTexts().join(" | ").toStdString();
        EXPECT_EQ(state->session.ExitRequested, 1);
        EXPECT_EQ(state->session.ConnectRequested, 0);
        EXPECT_EQ(mainWindow.unloads, 1);
    }
};

TEST_F(LinkFaultScenario, SilenceInTheMiddleOfTheDownloadGivesErrorSevenThenOfflineAndClose)
{
    const ConnectionShape clean = cleanConnection();
    ASSERT_GT(clean.requests - clean.downloadStart, 10);
    const int silentFrom = (clean.downloadStart + clean.requests) / 2;

    start(faultAfter("silence", silentFrom));
    Timer1_Timer(*state);

    ASSERT_GT(log->requests.size(), silentFrom);
    ASSERT_EQ(log->requests[silentFrom].command, LINK_SEND_FRAME) << "the silence falls inside the download";
    // Nothing of the broken download reaches the block images.
    for (int b = 1; b < EcuBlockCount; ++b)
        EXPECT_TRUE(state->link.EcuBlocks[b].LastReply.isEmpty()) << b;
    // Going offline sends no mode switch to a link server that stays silent.
    EXPECT_EQ(log->commands(LINK_SET_MODE, silentFrom + 1), 0);
    expectTimeOutClosesTheProgram();
}

TEST_F(LinkFaultScenario, SilenceInTheMiddleOfABlockWriteGivesErrorSevenThenOfflineAndClose)
{
    const ConnectionShape clean = cleanConnection();
    // Mode switch and the read are answered; the write frame is not.
    start(faultAfter("silence", clean.requests + 2));
    connectOnline();
    state->requests.Block2Patches = {SettingsPatch};

    EXPECT_FALSE(WriteBlock2(*state));

    EXPECT_EQ(log->framesWithCommand(CMD_WRITE_BLK2, clean.requests), 1);
    EXPECT_EQ(state->requests.Block2Patches, QList<ParamPatch> {SettingsPatch}) << "a failed write keeps its list";
    expectTimeOutClosesTheProgram();
}

// Where the link server falls silent, counted in the requests of a clean
// connection; a request posted once online runs after them.
struct SilentPoint {
    const char* name;
    std::function<int(const QList<LinkRequest>& clean, int downloadStart)> request;
    qint32 postedRequest; // 0: the silence falls inside the connection
};

void PrintTo(const SilentPoint& point, std::ostream* out) { *out << point.name; }

int firstFrameFrom(const QList<LinkRequest>& requests, int from)
{
    for (qsizetype i = from; i < requests.size(); ++i) {
        if (requests[i].command == LINK_SEND_FRAME)
            return static_cast<int>(i);
    }
    return -1;
}

class OneTimeOut : public LinkFaultScenario, public ::testing::WithParamInterface<SilentPoint> {};

// One lost link, one box: nothing more goes to the link server once it has
// timed out, neither the rest of the request or connection, nor a mode
// restore, nor the going offline.
TEST_P(OneTimeOut, ShowsErrorSevenOnceAndSendsNothingAfterIt)
{
    const SilentPoint& point = GetParam();
    start();
    connectOnline();
    const QList<LinkRequest> clean = log->requests;
    int downloadStart = 0;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        if (clean[i].command == LINK_OPEN_PORT)
            downloadStart = static_cast<int>(i) + 1;
    }
    const int silentFrom = point.request(clean, downloadStart);
    quitStandIn();

    start(faultAfter("silence", silentFrom));
    if (point.postedRequest != 0) {
        connectOnline();
        postAsAPage(state->link, point.postedRequest);
    }
    Timer1_Timer(*state);
    expectTimeOutClosesTheProgram();

    ASSERT_GT(log->requests.size(), silentFrom);
    EXPECT_EQ(log->requests[silentFrom].command, LINK_SEND_FRAME);
    EXPECT_EQ(log->requests.size(), silentFrom + 1) << "commands went out after the time-out";
    EXPECT_EQ(shownTexts().join(" | ").toStdString(), ErrorSeven.toStdString());
    if (point.postedRequest != 0)
        EXPECT_EQ(state->link.PendingRequest, 0) << "a follow-up was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cascade, OneTimeOut,
    ::testing::Values(
        SilentPoint {"AtTheIdentification",
                     [](const QList<LinkRequest>& clean, int downloadStart) {
                         return firstFrameFrom(clean, downloadStart);
                     },
                     0},
        SilentPoint {"InTheMiddleOfTheDownload",
                     [](const QList<LinkRequest>& clean, int downloadStart) {
                         return (downloadStart + static_cast<int>(clean.size())) / 2;
                     },
                     0},
        // Request 1 writes block 2, the map descriptor, blocks 14 and 3; the
        // silence falls on block 2's write.
        SilentPoint {"InTheMiddleOfRequestOne",
                     [](const QList<LinkRequest>& clean, int) { return static_cast<int>(clean.size()) + 2; },
                     REQ_WRITE_OBD_SETUP},
        // The installer log's block 17 write.
        SilentPoint {"InTheInstallerLogAppend",
                     [](const QList<LinkRequest>& clean, int) { return static_cast<int>(clean.size()) + 2; },
                     REQ_APPEND_INSTALLER_LOG}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFaultScenario, StandInKilledWhileOnlineGivesErrorSevenThenOfflineAndClose)
{
    start();
    connectOnline();
    const pid_t standIn = runningStandIn();
    ASSERT_GT(standIn, 0);
    ASSERT_EQ(::kill(standIn, SIGKILL), 0);

    expectTimeOutClosesTheProgram();
    EXPECT_FALSE(standInRuns());
}

TEST_F(LinkFaultScenario, StatusZeroDuringPollingReconnectsOnTheNextTick)
{
    const ConnectionShape clean = cleanConnection();
    start(faultAfter("status_zero", clean.requests + 1));
    connectOnline();
    const QByteArray liveBefore = state->link.EcuBlocks[EcuBlockIndex::LiveData].LastReply;
    const int opens = log->commands(LINK_OPEN_PORT);

    ASSERT_TRUE(tickUntil([&] { return state->session.ConnectRequested == 1; }));
    // A poll the ECU did not answer decodes nothing.
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::LiveData].LastReply, liveBefore);

    // The ECU stays silent behind the link server, so the new search goes on
    // until STOP.
    banner.onMessage = [&, seen = banner.messages](int n) {
        if (n >= seen + 3)
            state->session.LinkLost = 1;
    };
    Timer1_Timer(*state);
    EXPECT_GT(log->commands(LINK_OPEN_PORT), opens) << "the next tick searched again";
    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_FALSE(shownTexts().contains(ErrorSeven));
}

// A read-modify-write whose read goes wrong must write nothing and leave
// the local image of the block as it was.
struct ReadFault {
    const char* name;
    QByteArray settings;      // linkserver.ini, "%1" = the requests of a clean connection
    QByteArray controlLines;  // written to the control file once online
    bool linkErrorShown;      // "Error 006" for a record the link client rejects
};

class ReadModifyWriteFault : public FaultSession, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadModifyWriteFault, WritesNothingAndKeepsTheBlockImage)
{
    const ReadFault& fault = GetParam();
    const ConnectionShape clean = cleanConnection();
    // The mode switch is answered, the read of the block is not answered well.
    start(QByteArray(fault.settings).replace("%1", QByteArray::number(clean.requests + 1)));
    connectOnline();
    if (!fault.controlLines.isEmpty()) {
        ASSERT_TRUE(standIn.writeControl(fault.controlLines));
        // The stand-in reads its control file between requests.
        bool applied = false;
        for (int i = 0; i < 50 && !applied; ++i) {
            clock.pumpEvents(50);
            applied = readNow(EcuBlockIndex::Settings).size() < 10;
        }
        ASSERT_TRUE(applied) << "the control file was not taken";
    }
    const EcuBlock before = state->link.EcuBlocks[EcuBlockIndex::Settings];
    const qsizetype from = log->requests.size();
    state->requests.Block2Patches = {SettingsPatch};

    EXPECT_FALSE(WriteBlock2(*state));

    EXPECT_EQ(log->framesWithCommand(CMD_READ_BLK2, from), 1);
    EXPECT_EQ(log->framesWithCommand(CMD_WRITE_BLK2, from), 0) << "a block was written from a failed read";
    const EcuBlock& after = state->link.EcuBlocks[EcuBlockIndex::Settings];
    EXPECT_EQ(after.LastReply, before.LastReply);
    EXPECT_EQ(after.Values, before.Values);
    EXPECT_EQ(state->requests.Block2Patches, QList<ParamPatch> {SettingsPatch});
    EXPECT_EQ(shownTexts().contains(ErrorSix), fault.linkErrorShown) << shownTexts().join(" | ").toStdString();
    EXPECT_FALSE(shownTexts().contains(ErrorSeven));
    EXPECT_EQ(state->session.ExitRequested, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadModifyWriteFault,
    ::testing::Values(ReadFault {"ShortRecord", "[faults]\nshort_record_after = %1\n", {}, true},
                      ReadFault {"StatusZero", "[faults]\nstatus_zero_after = %1\n", {}, false},
                      ReadFault {"ShortEcuFrame", {}, "short_reply = 0D:8\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFaultScenario, RepliesSplitInTwoAreReassembledAndEveryExchangeSucceeds)
{
    // The pause between the pieces must stay inside one window however the
    // machine stalls, so the window here is far longer than the pause.
    start("[faults]\nsplit_reply_after = 0\nsplit_pause_ms = 40\n", 10'000'000);
    connectOnline();
    for (int i = 0; i < 6; ++i)
        Timer1_Timer(*state);
    state->requests.Block2Patches = {SettingsPatch};
    ASSERT_TRUE(WriteBlock2(*state));

    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->session.ConnectRequested, 0);
    EXPECT_TRUE(prompts.shown.isEmpty()) << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::Settings].Values[2] & 0x40, 0x40);
}

TEST_F(LinkFaultScenario, MergedRepliesAreDrainedAndNeverAnswerTheNextRequest)
{
    start("[faults]\nmerge_replies_after = 0\n");
    connectOnline();
    for (int i = 0; i < 6; ++i)
        Timer1_Timer(*state);

    // Each block image holds the reply to its own read, not the copy of the
    // reply before it.
    for (int b : {0, 2, 3, 5, 6, 7, 8, 9, 11, 13, 14, 15}) {
        const QByteArray now = readNow(b);
        ASSERT_FALSE(now.isEmpty()) << b;
        const QByteArray expected = b == 0 ? now.mid(5, now.size() - 6) : now;
        EXPECT_EQ(state->link.EcuBlocks[b].LastReply, expected) << b;
    }
    state->requests.Block2Patches = {SettingsPatch};
    EXPECT_TRUE(WriteBlock2(*state));
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_TRUE(prompts.shown.isEmpty()) << shownTexts().join(" | ").toStdString();
}

} // namespace
