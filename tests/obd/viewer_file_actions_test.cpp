/*
 * Tests how the viewer's open, reset and save buttons become requests for the session. A click
 * leaves a mark, and a later tick turns one mark into a request when the mailbox, PendingRequest,
 * is empty; open and save ask for a file first. The dialogs and the save service are replaced by
 * recorders, so no window appears and no configuration is written. Tests set PendingRequest to 0
 * themselves to play the part of the executor that would have taken the request.
 */
#include "support/obd_windows_fixture.h"

#include "pages/obd/viewer_file_actions.h"
#include "session/request_codes.h"
#include "link/session_data.h"
#include "program/program_hooks.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Answers at once with a prepared path, where an empty path means the user cancelled. whileOpen
// runs before the answer is returned and plays whatever the session or a page does while the real
// dialog would be open.
class ScriptedDialogs final : public ViewerFileDialogs {
public:
    QString chooseFileToOpen(const QString& folder, const QString& filter) override
    {
        shown << QStringLiteral("open ") + folder + QStringLiteral(" ") + filter;
        filters << filter;
        if (whileOpen)
            whileOpen();
        return openAnswer;
    }
    QString chooseFileToSave(const QString& folder, const QString& filter, const QString& extension) override
    {
        shown << QStringLiteral("save ") + folder + QStringLiteral(" ") + filter + QStringLiteral(" ") + extension;
        filters << filter;
        if (whileOpen)
            whileOpen();
        return saveAnswer;
    }
    QStringList shown;
    QStringList filters;
    QString openAnswer;
    QString saveAnswer;
    std::function<void()> whileOpen;
};

// Notes the path and reports success. An entry in saved proves that the tick itself asked for the
// file to be written, rather than leaving that to the request.
class RecordingSave final : public ProgramRequestServices {
public:
    bool SaveMemoryToConfigurationFile(CoreContext&, const QString& path) override
    {
        saved << path;
        return true;
    }
    QStringList saved;
};

class ViewerFileActionsTest : public ObdWindowsTest {
protected:
    ViewerFileActionsTest()
    {
        state.requests.Services = &services;
        state.startup.paths.DataFolder = dir.path();
        // A real file is needed, because choosing one that does not exist posts nothing.
        tunFile = dir.filePath(QStringLiteral("stored.tun"));
        QFile f(tunFile);
        // EXPECT is used since fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TRisult]\r\n00\r\n");
    }
    void tick() { actions.tick(state, dialogs); }

    QTemporaryDir dir;
    QString tunFile;
    RecordingSave services;
    ScriptedDialogs dialogs;
    ViewerFileActions actions;
};

TEST_F(ViewerFileActionsTest, OneMarkPerFreeTickOpenBeforeResetBeforeSave)
{
    dialogs.openAnswer = tunFile;
    dialogs.saveAnswer = dir.filePath(QStringLiteral("saved.cmx"));
    // The marks are made in the opposite order to the one expected, so the result depends on
    // priority and not on which click came first.
    actions.markSave(state.link.Connected);
    actions.markReset(state.link.Connected);
    actions.markOpen(state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_SEND_RESULT_TABLE);
    EXPECT_EQ(state.session.ConfigFileToLoad, tunFile);
    tick(); // the mailbox is busy: the marks wait
    EXPECT_EQ(state.link.PendingRequest, REQ_SEND_RESULT_TABLE);
    state.link.PendingRequest = 0;
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_RESET_OBD_TABLES);
    state.link.PendingRequest = 0;
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_SAVE_CONFIG_FILE);
    EXPECT_EQ(state.requests.ConfigFileToSave, dialogs.saveAnswer);
    EXPECT_TRUE(services.saved.isEmpty()); // online the session saves from the ECU
    state.link.PendingRequest = 0;
    // All marks are used up by now. A further tick must neither post again nor open a third
    // dialog.
    tick();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty()); // the reset asks nothing
}

// The dialog itself is tried in the viewer's widget tests; here what each
// edition's dialogs are given, read as the dialog reads it.
TEST_F(ViewerFileActionsTest, BothDialogsListTablesAndTheEditionsConfigurationFiles)
{
    const struct {
        Edition edition;
        const char* nameFilter;
    } cases[] {{makeFirstEdition(), "Map Files (*.tun *.cmx)"}, {makeSecondEdition(), "Map Files (*.tun *.czq)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameFilter);
        // Each edition gets its own program, so the filters come from that edition and not from
        // the fixture's state.
        TestProgram program(c.edition);
        program.state.startup.paths.DataFolder = dir.path();
        program.state.requests.Services = &services;
        ScriptedDialogs scripted;
        ViewerFileActions ownActions;
        ownActions.markOpen(program.state.link.Connected);
        // Both answers are empty, so the open is cancelled and leaves the mailbox free. That is
        // what lets the save dialog appear in the next tick.
        ownActions.tick(program.state, scripted);
        ownActions.markSave(program.state.link.Connected);
        ownActions.tick(program.state, scripted);
        ASSERT_EQ(scripted.filters.size(), 2);
        for (const QString& filter : scripted.filters)
            EXPECT_EQ(ViewerFileActions::dialogNameFilter(filter), QLatin1String(c.nameFilter));
    }
}

TEST_F(ViewerFileActionsTest, ACancelledDialogOrAMissingFilePostsNothing)
{
    for (const QString& answer : {QString(), dir.filePath(QStringLiteral("missing.tun"))}) {
        // An earlier file name must not outlive a cancelled choice, or a later load could pick it
        // up. The field is expected to be empty, not unchanged.
        state.session.ConfigFileToLoad = QStringLiteral("earlier");
        dialogs.openAnswer = answer;
        actions.markOpen(state.link.Connected);
        tick();
        EXPECT_EQ(state.link.PendingRequest, 0) << answer.toStdString();
        EXPECT_EQ(state.session.ConfigFileToLoad, QString()) << answer.toStdString();
    }
    dialogs.saveAnswer.clear();
    actions.markSave(state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ViewerFileActionsTest, OfflineTheSaveWritesFromMemoryAtOnceAndStillPostsItsRequest)
{
    // Without an ECU the values exist only in memory. The service is therefore called within the
    // tick, and the request is posted in addition.
    state.session.SessionState = SessionStates::Offline;
    dialogs.saveAnswer = dir.filePath(QStringLiteral("offline.cmx"));
    actions.markSave(state.link.Connected);
    tick();
    EXPECT_EQ(services.saved, QStringList {dialogs.saveAnswer});
    EXPECT_EQ(state.link.PendingRequest, REQ_SAVE_CONFIG_FILE);
}

TEST_F(ViewerFileActionsTest, ARequestPostedWhileTheDialogWasOpenSurvivesAndTheActionWaits)
{
    state.session.ConfigFileToLoad = QStringLiteral("page file");
    dialogs.openAnswer = tunFile;
    // The session emptied the 104 and a page posted its own load meanwhile.
    dialogs.whileOpen = [this] { state.link.PendingRequest = REQ_LOAD_CONFIG_FILE; };
    actions.markOpen(state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_LOAD_CONFIG_FILE);
    // The page's request and its file name belong together. Storing the viewer's choice now would
    // make that request load the wrong file, so the choice is held back inside the actions object.
    EXPECT_EQ(state.session.ConfigFileToLoad, QStringLiteral("page file"));
    EXPECT_TRUE(actions.waiting());
    dialogs.whileOpen = nullptr;
    // The mailbox is still occupied, so this tick may not change anything.
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_LOAD_CONFIG_FILE);
    state.link.PendingRequest = 0;
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_SEND_RESULT_TABLE);
    EXPECT_EQ(state.session.ConfigFileToLoad, tunFile);
    EXPECT_FALSE(actions.waiting());
    // The chosen path was remembered, and the user is not asked a second time.
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(ViewerFileActionsTest, ASaveChosenWhileAnotherRequestCameInWaitsForTheEmptyMailbox)
{
    state.session.SessionState = SessionStates::Offline;
    dialogs.saveAnswer = dir.filePath(QStringLiteral("later.cmx"));
    dialogs.whileOpen = [this] { state.link.PendingRequest = REQ_READ_OBD_TABLES; };
    actions.markSave(state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_OBD_TABLES);
    // The write to disk waits together with the request. Neither the file nor ConfigFileToSave may
    // be touched while another request is pending.
    EXPECT_TRUE(services.saved.isEmpty());
    EXPECT_EQ(state.requests.ConfigFileToSave, QString());
    state.link.PendingRequest = 0;
    dialogs.whileOpen = nullptr;
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_SAVE_CONFIG_FILE);
    EXPECT_EQ(services.saved, QStringList {dialogs.saveAnswer});
}

// Each mark posts as made from the values it was made from, not as the
// request before it was: one made from the connected ECU's values runs, one
// made from an earlier connection's is dropped by the executor.
TEST_F(ViewerFileActionsTest, EachMarkPostsAsMadeFromTheValuesItWasMadeFrom)
{
    // The two differ in both their parts, so comparing them can never give a match by chance.
    const ConnectedEcu connected {{QByteArrayLiteral("B"), {2}}, 7};
    const ConnectedEcu earlier {{QByteArrayLiteral("A"), {1}}, 6};
    dialogs.openAnswer = tunFile;
    dialogs.saveAnswer = dir.filePath(QStringLiteral("saved.cmx"));
    // The three mark functions share one signature. Wrapping the member pointers lets a single
    // loop run the same check on open, reset and save.
    const std::function<void(ViewerFileActions&, const ConnectedEcu&)> marks[] {
        &ViewerFileActions::markOpen, &ViewerFileActions::markReset, &ViewerFileActions::markSave};
    for (const auto& mark : marks) {
        for (const ConnectedEcu& madeFrom : {connected, earlier}) {
            state.link.Connected = connected;
            // The field is first set to the opposite of what is expected. A tick that posted the
            // request but forgot to set its origin would then fail.
            state.link.PendingRequestFrom = madeFrom == connected ? earlier : connected;
            mark(actions, madeFrom);
            tick();
            ASSERT_NE(state.link.PendingRequest, 0);
            EXPECT_EQ(state.link.PendingRequestFrom, madeFrom) << state.link.PendingRequest;
            // Emptied by hand, otherwise the next mark would wait behind this request.
            state.link.PendingRequest = 0;
        }
    }
}

TEST_F(ViewerFileActionsTest, AClearedViewerForgetsItsMarksAndWaitingAction)
{
    actions.markOpen(state.link.Connected);
    actions.markReset(state.link.Connected);
    // After clearing, the tick may not even open the dialog, since the open mark would ask for a
    // file before posting anything.
    actions.clear();
    tick();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

} // namespace
