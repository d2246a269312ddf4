/*
 * Steps the session by calling Timer1_Timer directly and checks what one call, or a short run of
 * calls, leaves behind. The tests raise request flags in state->session, put a code in the link
 * mailbox PendingRequest, tick, and then read the session state, the commands on the simulated
 * channel and what the window, banner and hook fakes recorded. The order of the steps inside a
 * tick is the main subject: a waiting chain end, the connection, the loss of the link, the
 * firmware update and the close compete for the same call. Some sequences need several ticks,
 * because one tick may only raise the flag that the next one acts on. Two plain tests call
 * DeriveCylinderEnableFlags and ApplyMapDescriptorEdit on a state built by hand.
 */
#include "session_fakes.h"
#include "support/sim_ecu_fixture.h"

#include "link/ecu_frame.h"
#include "link/ecu_identity.h"
#include "session/request_codes.h"
#include "session/session_tick.h"
#include "forms/forms.h"
#include "support/posted_request.h"

namespace {

// Puts recording fakes in the places where the tick looks for its main window, port search banner
// and hooks. The state stores only their addresses, so they are members here and live as long as
// the test that ticks.
class SessionTick : public SimEcuFixture<> {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the pointers written below are the ones in force when a
        // test starts ticking.
        SimEcuFixture::SetUp();
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.Hooks = &hooks;
    }

    // One tick with ConnectRequested raised is enough to get online. ASSERT_EQ in a helper leaves
    // only the helper, so after a failure here the calling test still goes on.
    void connectOnline()
    {
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }

    RecordingWindow mainWindow;
    ScriptedPortSearch banner;
    RecordingHooks hooks;
};

TEST_F(SessionTick, ABusyTickChangesNothing)
{
    SessionData& s = state->session;
    // A tick that finds Timer1Busy raised returns without acting, which keeps a second tick from
    // starting inside a running one. It also leaves the flag at 1, since only the call that raised
    // it may lower it.
    s.Timer1Busy = 1;
    s.ConnectRequested = 1;
    s.LinkLost = 1;
    s.AutoCalStartRequested = 1;
    s.FirmwareUpdatePhase = 1;
    s.ExitRequested = 1;
    state->link.PendingRequest = 18;

    Timer1_Timer(*state);

    EXPECT_EQ(s.Timer1Busy, 1);
    EXPECT_EQ(s.ConnectRequested, 1);
    EXPECT_EQ(s.LinkLost, 1);
    EXPECT_EQ(s.AutoCalStartRequested, 1);
    EXPECT_EQ(s.FirmwareUpdatePhase, 1);
    // Connecting is the state a new fixture starts in, so this shows that no transition took
    // place.
    EXPECT_EQ(s.SessionState, SessionStates::Connecting);
    EXPECT_EQ(state->link.PendingRequest, 18);
    EXPECT_TRUE(channel->commands.isEmpty());
    EXPECT_TRUE(mainWindow.captions.isEmpty());
    EXPECT_EQ(mainWindow.unloads, 0);
}

TEST_F(SessionTick, AConnectRequestBeforeALossConnectsAndForgetsTheLoss)
{
    state->session.ConnectRequested = 1;
    // With both flags up the connection step comes first and clears LinkLost. If the loss outlived
    // the connection, the session would end Offline instead of Online.
    state->session.LinkLost = 1;

    Timer1_Timer(*state);

    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->session.LinkLost, 0);
    EXPECT_EQ(state->session.ConnectRequested, 0);
    EXPECT_EQ(state->session.Timer1Busy, 0);
    ASSERT_FALSE(mainWindow.captions.isEmpty());
    // Only the first caption is compared, because later ones can carry more text, as the one set
    // on going offline does.
    EXPECT_EQ(mainWindow.captions.first(), QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023"));
}

TEST_F(SessionTick, CalibrationStartsOnlyOnATickThatFindsTheDisplayTickIdle)
{
    connectOnline();
    state->session.AutoCalStartRequested = 1;
    // A busy display tick puts the start off without dropping it: AutoCalStartRequested stays 1,
    // so a later tick can still take it.
    state->shell.DisplayTickBusy = 1;

    Timer1_Timer(*state);
    EXPECT_EQ(state->session.AutoCalStartRequested, 1);
    EXPECT_EQ(hooks.calibrations, 0);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);

    state->shell.DisplayTickBusy = 0;
    // This one call lowers the flag, runs the calibration and returns to Online. The state in
    // between cannot be seen from here, so the hook's counter is the evidence that it ran.
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.AutoCalStartRequested, 0);
    EXPECT_EQ(hooks.calibrations, 1) << "the calibration runs in the tick that entered state 7";
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
}

TEST_F(SessionTick, FirmwarePhaseOneRefusedKeepsTheStateAndConsumesTheFlag)
{
    connectOnline();
    // The refusal comes from the prepare hook. The phase still drops to 0, so the question is not
    // put again on the next tick, and the display tick is left alone.
    hooks.firmwareMayStart = false;
    state->session.FirmwareUpdatePhase = 1;

    Timer1_Timer(*state);

    EXPECT_EQ(hooks.prepares, 1);
    EXPECT_EQ(state->session.FirmwareUpdatePhase, 0);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_TRUE(mainWindow.displayTick.isEmpty());
}

TEST_F(SessionTick, FirmwarePhaseOneStartsTheUpdateForAnEcuWithoutApplication)
{
    connectOnline();
    hooks.firmwareMayStart = false;
    // A last reply in block 0 equal to FaultVersionId marks an ECU without application firmware.
    // The hook refuses just as in the previous test, yet here the update starts, so this reply
    // outweighs the refusal.
    state->link.EcuBlocks[0].LastReply = state->startup.values.FaultVersionId;
    state->session.FirmwareUpdatePhase = 1;

    Timer1_Timer(*state);

    EXPECT_EQ(hooks.prepares, 1) << "always asked, also without application firmware";
    EXPECT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate);
    EXPECT_EQ(mainWindow.displayTick, QList<bool> {false});

    // Phase 2 reconnects on the next tick and switches the display tick on.
    state->session.FirmwareUpdatePhase = 2;
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.ConnectRequested, 1);
    EXPECT_EQ(mainWindow.displayTick, (QList<bool> {false, true}));
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
}

TEST_F(SessionTick, DuringAFirmwareUpdateALostLinkAndTheExitWaitForTheSequence)
{
    connectOnline();
    // The state is set directly instead of through phase 1, so the prepare hook and the display
    // tick switch play no part in this test.
    state->session.SessionState = SessionStates::FirmwareUpdate;
    state->session.LinkLost = 1;
    state->session.ExitRequested = 1;

    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate);
    EXPECT_EQ(state->session.LinkLost, 1);
    EXPECT_EQ(mainWindow.unloads, 0);

    // Phase 2 ends the update in two steps. The first tick leaves it and raises ConnectRequested
    // but closes nothing; the second finds ExitRequested still up and unloads the window.
    state->session.FirmwareUpdatePhase = 2;
    Timer1_Timer(*state);
    EXPECT_EQ(mainWindow.unloads, 0);
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::Closing) << "held flags act once the update ends";
    EXPECT_EQ(mainWindow.unloads, 1);
}

TEST_F(SessionTick, DuringAFirmwareUpdateAConnectRequestWaitsForTheSecondPhase)
{
    connectOnline();
    state->session.SessionState = SessionStates::FirmwareUpdate;
    state->session.ConnectRequested = 1;
    // Getting online has already sent commands, so the test compares against the count at this
    // point and not against zero.
    const qsizetype sent = channel->commands.size();

    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate);
    EXPECT_EQ(channel->commands.size(), sent) << "nothing talks to the ECU under the update";

    state->session.FirmwareUpdatePhase = 2;
    // The first tick takes phase 2 and the second makes the connection that was waiting.
    Timer1_Timer(*state);
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
}

TEST_F(SessionTick, AfterALinkTimeOutAWaitingChainEndHoldsNeitherTheOfflineSwitchNorTheClose)
{
    connectOnline();
    state->link.PendingRequest = 11;
    // A mailbox code equal to WaitingChainEnd normally runs before a loss or a close is handled.
    // LinkTimedOut lifts that hold: request 11 is never executed, and the close follows in the
    // same tick.
    state->requests.WaitingChainEnd = 11;
    state->session.LinkLost = 1;
    state->session.ExitRequested = 1;
    state->session.LinkTimedOut = 1;

    Timer1_Timer(*state);
    EXPECT_TRUE(hooks.executed.isEmpty());
    EXPECT_EQ(state->session.SessionState, SessionStates::Closing);
    EXPECT_EQ(mainWindow.unloads, 1);
}

// A chain end the session served offline, as when it was left while the
// end waited, leaves no mark: the same code posted later is a plain request
// and holds no offline switch.
TEST_F(SessionTick, AChainEndServedOfflineLeavesNoMarkBehind)
{
    connectOnline();
    state->link.PendingRequest = REQ_WRITE_BLK3;
    state->requests.WaitingChainEnd = REQ_WRITE_BLK3;
    // Setting Offline by hand sends the waiting code to the offline hook. Serving it there must
    // also clear WaitingChainEnd, which the second half of the test depends on.
    state->session.SessionState = SessionStates::Offline;
    Timer1_Timer(*state);
    ASSERT_EQ(hooks.offline, QList<qint32> {REQ_WRITE_BLK3});

    connectOnline();
    // Posted after the connection, so the connecting tick cannot consume it. With a stale mark the
    // code would count as a chain end and be executed before the loss; without one the session
    // goes offline first and the offline hook gets it.
    state->link.PendingRequest = REQ_WRITE_BLK3;
    state->session.LinkLost = 1;
    Timer1_Timer(*state);
    EXPECT_TRUE(hooks.executed.isEmpty());
    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_EQ(hooks.offline, (QList<qint32> {REQ_WRITE_BLK3, REQ_WRITE_BLK3}));
}

TEST_F(SessionTick, AChainMarkHoldsOnlyTheRequestItNames)
{
    connectOnline();
    // The hold applies only when the mark and the mailbox name the same code. Here they differ, so
    // the loss acts at once and REQ_WRITE_BLK2 is served offline in the same tick.
    state->requests.WaitingChainEnd = REQ_WRITE_BLK3;
    state->link.PendingRequest = REQ_WRITE_BLK2;
    state->session.LinkLost = 1;
    Timer1_Timer(*state);
    EXPECT_TRUE(hooks.executed.isEmpty());
    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_EQ(hooks.offline, QList<qint32> {REQ_WRITE_BLK2});
}

// A chain end waits for neither the connection the link client asked for
// nor the close: it runs first, in the ECU that began the chain. Without a
// close the held connection's search comes in the next tick.
TEST_F(SessionTick, AWaitingChainEndRunsBeforeTheConnectionStepAndTheClose)
{
    // The closing pass has to come last. It leaves ExitRequested raised, and after that
    // connectOnline could no longer connect.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "with a close" : "without a close");
        connectOnline();
        hooks.executed.clear();
        // Both passes share one window, so unloads are counted from here, just as the executed
        // list is emptied above.
        const int unloads = mainWindow.unloads;
        state->link.PendingRequest = REQ_WRITE_BLK3;
        state->requests.WaitingChainEnd = REQ_WRITE_BLK3;
        state->session.ConnectRequested = 1;
        state->session.ExitRequested = closing ? 1 : 0;
        const qsizetype sent = channel->commands.size();

        Timer1_Timer(*state);
        EXPECT_EQ(hooks.executed, QList<qint32> {REQ_WRITE_BLK3});
        // A close makes the search return at once, so only the close's own
        // step can show that it waited.
        if (closing)
            EXPECT_EQ(state->session.SessionState, SessionStates::Online) << "the close came first";
        else
            EXPECT_EQ(channel->commands.size(), sent) << "no search began";
        // The connection is only put off: its flag survives the tick that ran the chain end, and
        // the next tick acts on it.
        EXPECT_EQ(state->session.ConnectRequested, 1);
        EXPECT_EQ(mainWindow.unloads, unloads);

        Timer1_Timer(*state);
        if (closing) {
            EXPECT_EQ(mainWindow.unloads, unloads + 1);
        } else {
            EXPECT_GT(channel->commands.size(), sent) << "the search";
            EXPECT_EQ(state->session.SessionState, SessionStates::Online);
        }
    }
}

TEST_F(SessionTick, AWaitingChainEndRunsBeforeTheFirmwareUpdateStarts)
{
    connectOnline();
    state->link.PendingRequest = REQ_WRITE_BLK3;
    state->requests.WaitingChainEnd = REQ_WRITE_BLK3;
    // The hook would agree to the update, so a prepare count of 0 after the first tick means it
    // was not asked yet. The phase is kept, and the second tick starts the update.
    hooks.firmwareMayStart = true;
    state->session.FirmwareUpdatePhase = 1;

    Timer1_Timer(*state);
    EXPECT_EQ(hooks.executed, QList<qint32> {REQ_WRITE_BLK3});
    EXPECT_EQ(hooks.prepares, 0);

    Timer1_Timer(*state);
    EXPECT_EQ(hooks.prepares, 1);
    EXPECT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate);
}

TEST_F(SessionTick, OnlineARequestRunsInStateThreeAndOtherwiseTheTickPolls)
{
    connectOnline();
    // Frames are counted from here because the connection has already exchanged some. An idle
    // online tick adds one; a tick with a request adds none, as the fake executor sends nothing
    // itself.
    const int before = channel->frames().size();
    Timer1_Timer(*state);
    EXPECT_EQ(channel->frames().size(), before + 1) << "one polling read";

    state->link.PendingRequest = 25;
    Timer1_Timer(*state);
    EXPECT_EQ(hooks.executed, QList<qint32> {25});
    // Executing is visible only from inside the request, so the hook notes the state while it
    // runs. By the end of the tick the state is Online again.
    EXPECT_EQ(hooks.statesDuringRequest, QList<qint32> {SessionStates::Executing});
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(channel->frames().size(), before + 1) << "no poll while a request runs";
}

TEST_F(SessionTick, ExitClosesAndNeverLowersTheFlag)
{
    // Both flags are raised on a session that has never connected. The close happens in this same
    // tick, and the port search banner is not shown.
    state->session.ExitRequested = 1;
    state->session.ConnectRequested = 1;
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::Closing);
    EXPECT_EQ(state->session.ExitRequested, 1);
    EXPECT_EQ(mainWindow.unloads, 1);
    EXPECT_TRUE(channel->commands.isEmpty()) << "ConnectEcu does nothing once the exit is requested";
    EXPECT_EQ(banner.shows, 0);
}

TEST_F(SessionTick, GoingOfflineKeepsTheSuffixInTheCaptionAndPostsTheDefaultPreset)
{
    connectOnline();
    // With this flag up, going offline copies DefaultLpgPresetPath into ConfigFileToLoad and posts
    // request 18, which the offline step of the same tick then serves.
    state->session.OfflineDefaultsPending = 1;
    state->session.CaptionSuffix = QStringLiteral(" - [file.cmx] ");
    state->startup.config.DefaultLpgPresetPath = QStringLiteral("/nowhere/default.xmx");
    // Two non-zero markers in block 1 show how far the clearing goes on the way offline: value 5
    // is reset to 0, while value 40 keeps its 88.
    state->link.EcuBlocks[1].Values[5] = 77;
    state->link.EcuBlocks[1].Values[40] = 88;
    state->session.LinkLost = 1;

    Timer1_Timer(*state);

    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    ASSERT_FALSE(mainWindow.captions.isEmpty());
    // The offline caption is the program title, an empty pair of brackets and then CaptionSuffix.
    // The suffix is used up by this, so it is empty afterwards.
    EXPECT_EQ(mainWindow.captions.last(), QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [] ") + QStringLiteral(" - [file.cmx] "));
    EXPECT_TRUE(state->session.CaptionSuffix.isEmpty());
    EXPECT_EQ(state->session.ConfigFileToLoad, QStringLiteral("/nowhere/default.xmx"));
    EXPECT_EQ(hooks.offline, QList<qint32> {18}) << "the posted request is applied in the same tick";
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->link.EcuBlocks[1].Values[5], 0);
    EXPECT_EQ(state->link.EcuBlocks[1].Values[40], 88);
    EXPECT_EQ(channel->commands.last().command, LINK_SET_MODE);
}

TEST_F(SessionTick, AfterATimeOutTheTickGoesOfflineWithoutTheModeSwitchAndCloses)
{
    connectOnline();
    // Connecting may have set the mode already, so only a change in this count matters. Compared
    // with the previous test ExitRequested is up as well, and going offline then sends no
    // LINK_SET_MODE before the close.
    const int modes = channel->count(LINK_SET_MODE);
    state->session.LinkLost = 1;
    state->session.ExitRequested = 1;
    Timer1_Timer(*state);
    EXPECT_EQ(channel->count(LINK_SET_MODE), modes);
    EXPECT_EQ(state->session.SessionState, SessionStates::Closing);
}

TEST_F(SessionTick, OfflineStagedCylinderCountIsTakenBeforeTheStagedCopyIsRefreshed)
{
    state->session.SessionState = SessionStates::Offline;
    // The staged copy begins equal to block 3 and then differs in value 1 alone, which is the edit
    // that must survive the tick.
    state->session.Block3Edit = state->link.EcuBlocks[3];
    state->session.Block3Edit.Values[1] = 6;
    // Stands in for the offline handler of request 13 by taking the count from the staged copy.
    // Were the copy refreshed from block 3 before this ran, the old count would overwrite the 6
    // and the edit would be lost.
    hooks.onOffline = [](CoreContext& s, qint32 request) {
        if (request == 13)
            s.link.EcuBlocks[3].Values[1] = s.session.Block3Edit.Values[1];
    };
    state->link.PendingRequest = 13;

    Timer1_Timer(*state);

    EXPECT_EQ(state->link.EcuBlocks[3].Values[1], 6);
    EXPECT_EQ(state->session.Block3Edit.Values[1], 6);
    EXPECT_EQ(state->link.PendingRequest, 0);
}

TEST_F(SessionTick, OfflineEveryRequestClearsTheRunningBitAndTheLiveValues)
{
    state->session.SessionState = SessionStates::Offline;
    EcuBlock& live = state->link.EcuBlocks[1];
    // 0x09 has bits 0 and 3 set. Only bit 0 is cleared, which leaves 0x08, so the other bits of
    // this value must be preserved.
    live.Values[37] = 0x09;
    live.Values[32] = 1234;
    // Value 33 sits right next to a cleared one and must keep its 900, so the live values are
    // cleared by selection and not as one range through 33.
    live.Values[33] = 900;
    state->link.PendingRequest = 22;
    // Offline this request is lowered along with the mailbox, and no prompt is shown for it.
    state->session.LoggerOpenRequest = 1;

    Timer1_Timer(*state);

    EXPECT_EQ(live.Values[37], 0x08);
    EXPECT_EQ(live.Values[32], 0);
    EXPECT_EQ(live.Values[33], 900);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->session.LoggerOpenRequest, 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST(SessionRoutines, CylinderEnableFlagsFollowTheCylinderCount)
{
    // These are declared before the state that is built from them, so they are destroyed after it.
    FakeClock clock;
    SilentPrompts prompts;
    const Edition edition = makeFirstEdition();
    ProgramState state(edition, clock, prompts);
    ASSERT_TRUE(LoadMessageDictionary(kStagedDictionary, state.link, clock, prompts));
    struct Case {
        qint32 cylinders;
        QList<qint32> flags; // parameters 16 down to 9
    };
    // The flags fill from parameter 16 downwards: a count of 3 sets 16, 15 and 14 and leaves 13 to
    // 9 at 0. A count above eight, such as 12, sets the same eight flags as 8 and writes to no
    // further parameter checked here.
    const QList<Case> cases {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {1, 1, 1, 0, 0, 0, 0, 0}},
        {8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {12, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        state.link.EcuBlocks[3].Values[1] = c.cylinders;
        DeriveCylinderEnableFlags(state);
        QList<qint32> flags;
        for (int p = 16; p >= 9; --p)
            flags.append(state.link.EcuBlocks[3].Values[p]);
        EXPECT_EQ(flags, c.flags) << c.cylinders;
    }
}

TEST(SessionRoutines, DescriptorEditIsCopiedWhole)
{
    FakeClock clock;
    SilentPrompts prompts;
    const Edition edition = makeFirstEdition();
    ProgramState state(edition, clock, prompts);
    for (int j = 0; j < 16; ++j)
        state.map.MapDescriptorEdit[j] = char(j + 1);
    ApplyMapDescriptorEdit(state);
    EXPECT_EQ(state.map.MapDescriptor, state.map.MapDescriptorEdit);
}

} // namespace

namespace {

// A block-15 restore that reached only the local image is owed to the ECU;
// the connection's download brings the ECU's own values back, so the tick
// posts the restore again, once per connection, when the mailbox is free,
// and only to the ECU it is owed to.
TEST_F(SessionTick, AnOwedBlockFifteenRestoreIsPostedAgainAfterTheNextDownload)
{
    connectOnline();
    // Read after connecting, when the blocks hold the identity of the simulated ECU. Changing one
    // element of the serial below is enough to make it a different ECU.
    const EcuIdentity ecu = ecuIdentityOf(state->link.EcuBlocks);
    EcuIdentity otherEcu = ecu;
    otherEcu.serial[0] += 1;
    const QList<ParamPatch> restore {{7, 15, 0}, {9, 16, 0}};
    struct Case {
        const char* name;
        bool online;     // the connection reaches the ECU
        qint32 mailbox;  // what the mailbox holds at the connection
        bool owedToThisEcu;
    };
    for (const Case& c : {Case {"free mailbox", true, 0, true}, Case {"busy mailbox", true, 25, true},
                          Case {"no ECU", false, 0, true}, Case {"another ECU", true, 0, false}}) {
        SCOPED_TRACE(c.name);
        hooks.executed.clear();
        // The passes share one fixture, so each starts again from Offline with the lists, the due
        // flag and the patches reset.
        state->session.SessionState = SessionStates::Offline;
        state->link.Connected.ecu = {}; // as going offline leaves it
        const QList<OwedBlock15Restore> owed {{c.owedToThisEcu ? ecu : otherEcu, restore}};
        state->requests.Block15RestoresOwed = owed;
        state->requests.Block15RestoreDue = false;
        state->requests.Block15Patches = emptyPatchList();
        postAsAPage(state->link, c.mailbox);
        // Raising LinkLost from the banner's message callback makes the port search fail, which
        // stands for no ECU answering. The callback is removed after the tick so that the next
        // pass can connect.
        if (!c.online)
            banner.onMessage = [&](int) { state->session.LinkLost = 1; };
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        banner.onMessage = nullptr;
        if (!c.owedToThisEcu) {
            ASSERT_EQ(state->session.SessionState, SessionStates::Online);
            // A second tick rules out a late posting. The entry stays in the list unchanged, still
            // owed to the ECU it names.
            Timer1_Timer(*state);
            EXPECT_FALSE(hooks.executed.contains(REQ_WRITE_BLK15));
            EXPECT_EQ(state->requests.Block15RestoresOwed, owed);
            continue;
        }
        if (!c.online) {
            Timer1_Timer(*state);
            EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
            // Block15RestoreDue stays false because no connection was made, so nothing is posted
            // offline.
            EXPECT_FALSE(state->requests.Block15RestoreDue);
            EXPECT_FALSE(hooks.executed.contains(REQ_WRITE_BLK15));
            continue;
        }
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
        // With a free mailbox the connecting tick has already run the restore. With 25 in the
        // mailbox that tick runs 25 alone, and the restore needs the following tick.
        if (c.mailbox != 0) {
            EXPECT_EQ(hooks.executed, QList<qint32> {c.mailbox}); // the waiting request first
            Timer1_Timer(*state);
        }
        EXPECT_EQ(hooks.executed.last(), REQ_WRITE_BLK15);
        // Posting also fills Block15Patches, emptied before the connection, with the owed list in
        // its original order.
        EXPECT_EQ(state->requests.Block15Patches, restore);
        // The fake executor leaves the list owed; still posted only once.
        Timer1_Timer(*state);
        Timer1_Timer(*state);
        EXPECT_EQ(hooks.executed.count(REQ_WRITE_BLK15), 1);
    }
}

}
