#include "shell/connection_icon.h"
#include "shell/main_window_lifecycle.h"
#include "shell_test_support.h"
#include "link/link_records.h"
#include "support/memory_link_channel.h"
#include "forms/frm_vepconnected_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/forms.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class RecordingConnectionBox final : public FRM_VEPConnectedOps {
public:
    QList<int> pictures;
    void ShowStatePicture(int picture) override { pictures << picture; }
};

class RecordingWizard final : public FrmWizardOps {
public:
    // Must be set before the first SetAbletoExit call. The fixture points it at the window's call
    // list, so wizard and window calls appear in one common order.
    QStringList* log = nullptr;
    void SetAbletoExit(bool able) override { *log << QString("AbletoExit %1").arg(able); }
    bool refuseInstallerClose() override { return holdsTestSetup; }
    bool holdsTestSetup = false;
};

}

TEST(ConnectionIcon, ChangesOnEverySixthCallAndResumesTheAnimation)
{
    ShellData shell;
    QList<int> shown;
    // Feeds the same session state in a number of times and collects just the calls that yield a
    // picture.
    auto tick = [&](qint32 sessionState, int times) {
        for (int i = 0; i < times; ++i)
            if (const std::optional<int> p = nextConnectionPicture(shell, sessionState))
                shown << *p;
    };
    tick(SessionStates::Connecting, 5);
    EXPECT_TRUE(shown.isEmpty());
    tick(SessionStates::Connecting, 1);
    EXPECT_EQ(shown, QList<int> {0});
    // 36 calls give six more pictures. The animation runs from 0 to 4 and starts over, so 0 is
    // followed by 1, 2, 3, 4, 0, 1.
    tick(SessionStates::Connecting, 6 * 6);
    EXPECT_EQ(shown, (QList<int> {0, 1, 2, 3, 4, 0, 1}));
    shown.clear();
    tick(SessionStates::Offline, 6);
    tick(SessionStates::Online, 6);
    for (qint32 other : {SessionStates::Executing, SessionStates::Closing, SessionStates::FirmwareUpdate,
                         SessionStates::Calibration})
        tick(other, 6);
    tick(SessionStates::Connecting, 6);
    // Offline shows 5, while online and the four other states show 6. The animation then goes on
    // with 2, since it had stopped at 1: the fixed pictures do not reset it.
    EXPECT_EQ(shown, (QList<int> {5, 6, 6, 6, 6, 6, 2}));
}

class CloseSequence : public ShellStateTest {
protected:
    CloseSequence()
    {
        wizard.log = &window.calls;
        state.forms.FrmWizard = &wizard;
        state.startup.paths.ProgramFolder = dir.path();
        auto channel = std::make_unique<MemoryLinkChannel>(clock);
        // Keep the pointer before the move, as the server owns the channel afterwards. It stays
        // usable while the state keeps that channel.
        link = channel.get();
        state.link.server.channel = std::move(channel);
        state.link.PipeTimeout = 100000;
    }

    // The first service reports whether the link server runs, the second notes the program to
    // start and claims success. Both read the fixture when called, so a flag changed later still
    // counts.
    CloseServices services()
    {
        return {[this] { return linkServerRunning; },
                [this](const QString& program) {
                    started << program;
                    return true;
                }};
    }

    // An empty file is enough, because the start itself is faked and the close merely needs to
    // find the file.
    void placeOlderProgram()
    {
        QFile f(QDir(dir.path()).filePath("MARLIXOld"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    RecordingWindow window;
    RecordingWizard wizard;
    MemoryLinkChannel* link = nullptr;
    bool linkServerRunning = false;
    QStringList started;
};

TEST_F(CloseSequence, UsersCloseOnlyRaisesTheExitRequestAndStopsTheDisplayTick)
{
    EXPECT_EQ(MDIForm_QueryUnload(state, window, UnloadByUser, services()), 1);
    EXPECT_EQ(state.session.ExitRequested, 1);
    EXPECT_FALSE(window.displayTickEnabled);
    EXPECT_TRUE(window.callsOf("unload").isEmpty());
}

TEST_F(CloseSequence, TheUsersCloseWaitsWhileAGuidedTestHoldsItsSetupButTheProgramsDoesNot)
{
    wizard.holdsTestSetup = true;
    // This close also returns 1, like the one in the test above. The exit request and the display
    // tick tell them apart: here neither is touched, so the program carries on as before.
    EXPECT_EQ(MDIForm_QueryUnload(state, window, UnloadByUser, services()), 1);
    EXPECT_EQ(state.session.ExitRequested, 0);
    EXPECT_TRUE(window.displayTickEnabled);
    EXPECT_EQ(MDIForm_QueryUnload(state, window, UnloadByProgram, services()), 0);
    EXPECT_TRUE(window.calls.contains("AbletoExit 1"));
}

TEST_F(CloseSequence, NothingClosesDuringAFirmwareUpdate)
{
    state.session.SessionState = SessionStates::FirmwareUpdate;
    // The user's and the program's close are both refused here, and no request is kept for after
    // the update.
    for (int mode : {0, 1, 2, 3}) {
        EXPECT_EQ(MDIForm_QueryUnload(state, window, mode, services()), 1);
        EXPECT_EQ(state.session.ExitRequested, 0);
        EXPECT_TRUE(window.displayTickEnabled);
        EXPECT_TRUE(window.calls.isEmpty());
    }
}

TEST_F(CloseSequence, ProgramsCloseUnloadsEveryFormInOrderThenTheWizard)
{
    EXPECT_EQ(MDIForm_QueryUnload(state, window, UnloadByProgram, services()), 0);
    // The list holds 36 unloads and one other entry: the wizard must be told that it may exit just
    // before it is unloaded.
    const QStringList expected {
        "unload FRM_VEPMain", "unload FRM_VEPMap", "unload FRM_VEPMenu", "unload ParamTopBar",
        "unload FRM_VEPMenuTop2", "unload FRM_VEPDashBoard", "unload FRM_VEPPortSearch", "unload FRM_VEPLanguage",
        "unload FRM_VEPConnected", "unload FRM_VEPCommutazione", "unload FRM_VEPCarburazione",
        "unload FRM_VEPDiagnosi", "unload FRM_VEPSensori", "unload FRM_VEPGestione", "unload FRM_VEPLoadSave",
        "unload FrmCommutatore", "unload FrmMisc", "unload FrmLogger", "unload FrmInjSetPopUp", "unload FrmSeqInj",
        "unload FrmUpdate", "unload FrmRetta", "unload FrmError", "unload FrmFirmware", "unload FrmCompensa",
        "unload FrmAutoTuning", "unload FrmReplay", "unload FrmExpert", "unload FRM_VEPLambda", "unload FrmObd",
        "unload FrmEnterValue", "unload FrmMatrix", "unload Frm_OBD_Mobile", "unload FrmArchivioDatiInstallatore",
        "AbletoExit 1", "unload FrmWizard", "unload FrmBivalente",
    };
    EXPECT_EQ(window.calls, expected);
    EXPECT_TRUE(link->written.isEmpty()); // no link server, nothing sent
}

TEST_F(CloseSequence, QuitsTheLinkServerWhenItRuns)
{
    linkServerRunning = true;
    LinkReply reply;
    reply.type = LINK_QUIT;
    reply.status = 1;
    // The answer has to be queued before the close, which sends the quit request and reads the
    // reply within the one call.
    link->scriptReply(encodeLinkReply(reply));
    EXPECT_EQ(MDIForm_QueryUnload(state, window, 2, services()), 0);
    ASSERT_EQ(link->written.size(), 1);
    LinkRequest request;
    ASSERT_TRUE(decodeLinkRequest(link->written.first(), request));
    EXPECT_EQ(request.command, LINK_QUIT);
    EXPECT_TRUE(request.text.isEmpty());
    EXPECT_EQ(window.callsOf("unload").size(), 36);
}

TEST_F(CloseSequence, OlderProgramStartsOnlyWhenAskedInTheFirstEditionAndPresent)
{
    // The conditions are added one by one, and the list of started programs is never cleared. The
    // single entry at the end therefore comes from the third close.
    MDIForm_QueryUnload(state, window, UnloadByProgram, services());
    EXPECT_TRUE(started.isEmpty()); // not asked

    state.startup.values.StartOlderProgram = -1;
    MDIForm_QueryUnload(state, window, UnloadByProgram, services());
    EXPECT_TRUE(started.isEmpty()); // asked, but the file is missing

    placeOlderProgram();
    MDIForm_QueryUnload(state, window, UnloadByProgram, services());
    EXPECT_EQ(started, QStringList {olderProgramPath(state)});
}

TEST_F(CloseSequence, SecondEditionNeverStartsTheOlderProgram)
{
    // Request and file are both in place here, so the edition alone keeps the program from
    // starting.
    const Edition second = makeSecondEdition();
    ProgramState secondState(second, clock, prompts);
    secondState.startup.paths.ProgramFolder = dir.path();
    secondState.startup.values.StartOlderProgram = -1;
    placeOlderProgram();
    MDIForm_QueryUnload(secondState, window, UnloadByProgram, services());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(CloseSequence, LoadPresetsTheLocalBlocksAndRaisesTheConnectRequest)
{
    // These three begin with values other than the expected ones, so the checks below prove that
    // they were reset.
    state.session.CaptionSuffix = "x.cmx";
    state.session.LoadBandWidth = 128;
    state.shell.MappettaOpen = 1;
    presetStartValues(state);
    EXPECT_EQ(value(3, 0), 8);
    EXPECT_EQ(value(3, 1), 8);
    EXPECT_EQ(value(3, 42), 1);
    EXPECT_EQ(value(5, 6), 8);
    EXPECT_FLOAT_EQ(state.link.RpmFactor, 15000000.0f);
    EXPECT_EQ(state.session.ConnectRequested, 1);
    EXPECT_TRUE(state.session.CaptionSuffix.isEmpty());
    EXPECT_EQ(state.session.LoadBandWidth, 64);
    EXPECT_EQ(state.shell.MappettaOpen, 0);

    // Here it matters that the call returns at all: with an empty table there are no blocks 3 and
    // 5 to write to.
    state.link.EcuBlocks.clear(); // a table without the blocks is left alone
    presetStartValues(state);
}
