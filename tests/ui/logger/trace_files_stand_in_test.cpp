/*
 * Follows recordings made against a simulated ECU through their life as files: saved with the
 * ECU's configuration beside them, opened offline, exported as text and replayed, with the
 * failures on the way from a cancelled dialog to a full disk. The shared fixture makes the
 * recording and answers the page's file dialogs from `chosen`; where a test calls
 * setFileChooser({}), a DialogScript works the real dialogs instead. Saving online also posts a
 * request for the companion, so tests wait for an empty mailbox and for the file. Boxes shown
 * gather in prompts.shown, and tests compare its size before and after a step. The last test
 * covers the expert window and needs no recording.
 */
#include "logger_page_fixture.h"
#include "support/dialog_script.h"
#include "support/key_stroke.h"
#include "support/ecu_read_back.h"
#include "support/one_lost_answer.h"
#include "support/real_failures.h"
#include "support/test_pictures.h"
#include "support/unreadable_file.h"

#include "forms/page_ids.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/request_gate.h"
#include "pages/logger/expert_data.h"
#include "session/request_codes.h"
#include "base/file_helpers.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/frm_vepmain.h"
#include "ui/controls/tachyonizer.h"
#include "ui/logger/frm_expert.h"
#include "ui/logger/frm_replay.h"
#include "ui/obd/frm_initobd.h"
#include "ui/obd/frm_obd.h"
#include "ui/settings/frm_misc.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "ui/shell/frm_vepportsearch.h"
#include "forms/forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The key combination that opens the expert window. It goes to the home page's widget, so callers
// select that page first.
void pressExpertKeys(QWidget* home)
{
    keyStroke(*home, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

void picture(QWidget& widget, const char* name)
{
    QImage shot(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the fill gives the parts the widget does not paint a
    // fixed colour.
    shot.fill(Qt::black);
    widget.render(&shot);
    EXPECT_TRUE(savePicture(shot, "logger", QLatin1String(name)));
}

// A missing file and an empty one both come back as empty bytes, so tests that must tell them
// apart also call FileExists.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TraceFilesOnStandIn : public LoggerPageInTheWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoggerPageInTheWindow::SetUp());
        ASSERT_TRUE(program.standIn.writeControl("rpm = 2000\r\nload = 300\r\n"));
        chooseListedNames();
        // Only names are set here; the files appear when a test saves. The companion adds its
        // extension to the whole name, giving x.vfl.cmx and not x.cmx.
        trace = QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("x.vfl"));
        companion = trace + QStringLiteral(".cmx");
    }

    // The file dialogs give the names in `chosen`, in turn.
    void chooseListedNames()
    {
        page->setFileChooser([this](QWidget*, FrmLogger::FileDialog kind, const QString& folder, const QString& filter) {
            // Logged before the answer is given, so a dialog that ends up cancelled still counts
            // in chooserCalls.
            chooserCalls.append({kind, folder, filter});
            // Each dialog uses up one name, and an empty list stands for Cancel. A test therefore
            // fills `chosen` again before the next dialog it wants answered.
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        });
    }

    // Finds a text by its distance from the section's heading, so `entry` counts from [Frm_Logger]
    // and not from the start of the dictionary. The result is in the language set at the time of
    // the call, and tests compare it with what a box shows.
    QString pageText(int entry) const
    {
        const ClsLingue& d = state->language.LanguageDictionary;
        return d.currentText(d.findEntry(QStringLiteral("[Frm_Logger]"), 0) + entry);
    }

    int recordedLiveSamples()
    {
        return int(fileBytes(state->startup.paths.LoggerTracePath).count("CMD_READ_MEM1"));
    }

    // A recording of some live samples, stopped and not saved.
    void record()
    {
        // Waiting for the engine's values first keeps samples of an earlier speed out of the
        // recording; the replay test relies on finding 2000 rpm in it.
        ASSERT_TRUE(engineShows(2000, 300)) << "a recording of the 2000 rpm";
        window->SelezioneScheda(1);
        colourChannelsApart();
        page->OptRun[0]->click();
        ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
        // Thirty live samples leave a margin over the 20 that the tests later expect in the trace
        // arrays.
        ASSERT_TRUE(waitFor([&] { return recordedLiveSamples() >= 30; }, 30000));
        page->OptRun[1]->click();
        ASSERT_EQ(state->logger.LoggerState, LoggerStopped);
    }

    // Leaves the session in state 4, so a test that needs the ECU afterwards has to connect again.
    // The request field is 0 before the click as well, which is why the wait also asks for the
    // state.
    void openTrace()
    {
        chosen = {trace};
        page->CmdOpen->click();
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4 && state->session.LoggerOpenRequest == 0; },
                            10000));
    }

    // A recording saved with its companion, then opened: the export is offered.
    void recordSaveAndOpen()
    {
        // The wait for the companion comes before the open: opened too early, the trace would have
        // no configuration beside it and the page would show a box about that.
        ASSERT_NO_FATAL_FAILURE(record());
        chosen = {trace};
        page->CmdSaveLogOsc->click();
        ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));
        ASSERT_NO_FATAL_FAILURE(openTrace());
        ASSERT_TRUE(page->CmdEsporta->isEnabled());
    }

    QString missingCompanionText() const
    {
        const ClsLingue& d = state->language.LanguageDictionary;
        return d.currentText(d.findEntry(QStringLiteral("[Frm_Logger]"), 0) + 14);
    }

    struct ChooserCall {
        FrmLogger::FileDialog kind;
        QString folder;
        QString filter;
    };
    QList<ChooserCall> chooserCalls;
    // Names still to be given out, first one next. A name stays here when the page opens no
    // dialog, and the following dialog then takes it.
    QStringList chosen;
    QString trace;
    QString companion;
};

TEST_F(TraceFilesOnStandIn, ASavedRecordingHasItsCompanionAndOpensOffline)
{
    ASSERT_NO_FATAL_FAILURE(record());
    chosen = {trace};
    page->CmdSaveLogOsc->click();
    ASSERT_EQ(chooserCalls.size(), 1);
    EXPECT_EQ(chooserCalls[0].kind, FrmLogger::FileDialog::SaveTrace);
    EXPECT_EQ(chooserCalls[0].folder, state->startup.paths.DataFolder);
    EXPECT_EQ(chooserCalls[0].filter, "View Files  (*.vfl)");
    // Saving copies the recording byte for byte, so the two files can be compared whole.
    EXPECT_EQ(fileBytes(trace), fileBytes(state->startup.paths.LoggerTracePath));
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    EXPECT_FALSE(page->CmdSaveLogOsc->isEnabled());
    EXPECT_FALSE(page->CmdEsporta->isEnabled()) << "only an opened trace is exported";
    EXPECT_EQ(page->cursorX(), 60);
    // Nine values make one sample, so this asks for more than 20 samples on view.
    EXPECT_GT(page->data().trace.TraceSamples.size(), 9 * 20);
    // The trace is there as soon as the click returns, but the companion is written by a request
    // to the session. An empty mailbox alone or the file alone would not show that the request has
    // finished.
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));
    EXPECT_GT(fileBytes(companion).size(), 100) << "the ECU's configuration";
    EXPECT_FALSE(FileExists(QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("x.cmx"))));

    // The companion goes into the local images: a local change is replaced.
    EcuBlock& settings = state->link.EcuBlocks[EcuBlockIndex::Settings];
    // QList shares its data until one side is written to, so `saved` keeps the old numbers when
    // the next lines change index 3 in the settings block.
    const QList<qint32> saved = settings.Values;
    ASSERT_GT(saved.size(), 3);
    settings.Values[3] = saved[3] + 1;
    // Emptied so that the samples found after the open can have come only from the file.
    page->data().trace = TraceArrays();
    const qsizetype boxes = prompts.shown.size();
    ASSERT_NO_FATAL_FAILURE(openTrace());
    EXPECT_EQ(prompts.shown.size(), boxes);
    EXPECT_EQ(chooserCalls.last().kind, FrmLogger::FileDialog::Open);
    EXPECT_EQ(chooserCalls.last().filter, "View Files  (*.vfl);;Text Files  (*.txt)");
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::Settings].Values[3], saved[3]);
    EXPECT_GT(page->data().trace.TraceSamples.size(), 9 * 20);
    EXPECT_TRUE(page->CmdEsporta->isEnabled());
    EXPECT_EQ(page->cursorX(), page->data().view.TraceViewLeft);
    page->Pct_MouseMove(700);
    EXPECT_FALSE(page->LblTime2->text().isEmpty());
    picture(*page, "logger_opened_trace");

    // The export of the opened trace: a header and one line per sample.
    const QString exported = QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("x.txt"));
    chosen = {exported};
    page->CmdEsporta->click();
    EXPECT_EQ(chooserCalls.last().filter, "Mod Files (*.txt)");
    const QList<QByteArray> lines = fileBytes(exported).split('\n');
    // The split gives the header, one piece per sample and an empty piece after the last line end:
    // 30 samples make 32 pieces, hence the 2 taken off.
    EXPECT_EQ(lines.size() - 2, page->data().trace.TraceSamples.size() / 9);
    EXPECT_TRUE(lines[0].startsWith("Tempo # "));
}

// A chain on the OBD page loses the answer to one frame of its first half:
// the search (request 20, then its set-up, request 1) or the management pick
// (block 14 twice, then block 3, request 86 then 7). Its second half runs in
// the ECU before the search for the ECU begins, so nothing of the chain
// waits through it. The installer presses the search dialog's button where
// it waits, then STOP while the program searches. Once connected again, he
// opens a saved trace: the open goes offline, shows the trace and loads its
// companion into the program's images only.
struct ObdChain {
    // Becomes the suffix of the test's name, which gtest restricts to letters, digits and
    // underscores.
    const char* name;
    // The command whose answer is dropped. It has to belong to the chain's first half, since the
    // test is about a second half that follows a lost answer.
    quint8 lostFrame;
    // The request expected in the mailbox right after `start`. The request in secondHalf must not
    // be there any more when the search for the ECU begins.
    qint32 firstHalf;
    qint32 secondHalf;
    std::function<void(FrmObd&)> start;
};

class AChainCutByALostAnswer : public TraceFilesOnStandIn, public ::testing::WithParamInterface<ObdChain> {};

TEST_P(AChainCutByALostAnswer, EndsBeforeTheStoppedSearchAndALaterTraceOpenWritesNothing)
{
    // The trace and its companion are saved while the link still works, because the last part of
    // the test needs a companion with a configuration to load.
    ASSERT_NO_FATAL_FAILURE(record());
    chosen = {trace};
    page->CmdSaveLogOsc->click();
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));

    static_cast<FRM_VEPMenuTopEx*>(window->form(ShellForm::ParamTopBar))->BUT_Menu_Click(5);
    auto* obd = dynamic_cast<FrmObd*>(state->forms.FrmObd);
    auto* searchDialog = dynamic_cast<FrmInitObd*>(state->forms.FrmInitObd);
    ASSERT_NE(obd, nullptr);
    ASSERT_NE(searchDialog, nullptr);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    // The recorder goes in before the chain starts, so its counts include the chain's own frames.
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    OneLostAnswer lose(program.standIn, GetParam().lostFrame);
    auto* banner = static_cast<FRM_VEPPortSearch*>(window->form(ShellForm::FRM_VEPPortSearch));
    bool stopped = false;
    qint32 waitingAtTheSearch = -1;
    // Both chains' second halves end with the block-3 write.
    qsizetype chainEndWrites = 0;
    // The hook only watches: it returns Fault::None for each request and passes it on to `lose`.
    // At the first LINK_RESET after the loss it takes down what was pending and how often block 3
    // had been written.
    sent.fault = [&](const LinkRequest& r) {
        lose.see(r);
        // A reset after the lost answer marks the start of the search for the ECU. `stopped` keeps
        // later resets from overwriting the values or pressing STOP again.
        if (lose.lost() && !stopped && r.command == LINK_RESET) {
            stopped = true;
            // Read at this moment because the mailbox is empty again by the end of the search,
            // when it could no longer show what had been waiting.
            waitingAtTheSearch = state->link.PendingRequest;
            chainEndWrites = sent.framesWithCommand(CMD_WRITE_BLK3);
            // The hook runs while the program is sending. The zero timer puts the click off until
            // the event loop runs again, so STOP arrives from outside that call, as it would from
            // a user.
            QTimer::singleShot(0, banner, [banner] { QTest::mouseClick(banner->BUT_STOP(), Qt::LeftButton); });
        }
        return RecordingLinkChannel::Fault::None;
    };
    // The hook refers to local variables of this test. The guard takes it off even when a fatal
    // assertion returns early.
    const auto unhook = qScopeGuard([&] { sent.fault = nullptr; });
    QTimer installer;
    installer.setInterval(100);
    // The search dialog can come up at a moment the test does not control, so a timer looks for it
    // every 100 ms. Before the loss it leaves the dialog alone.
    QObject::connect(&installer, &QTimer::timeout, [&] {
        if (lose.lost() && searchDialog->isVisible())
            QTest::mouseClick(searchDialog->CmdAnnulla(), Qt::LeftButton);
    });
    installer.start();
    GetParam().start(*obd);
    // The refresh is called directly instead of waiting for the page's own, and the chain's first
    // request has to be pending right after it.
    obd->AggiornaVisualizzazione();
    ASSERT_EQ(state->link.PendingRequest, GetParam().firstHalf);
    ASSERT_TRUE(waitFor(
        [&] {
            // Offline with an empty mailbox could also describe other moments; `stopped` ties the
            // condition to the search that followed the lost answer.
            return stopped && state->session.SessionState == SessionStates::Offline && state->link.PendingRequest == 0;
        },
        90000));
    installer.stop();
    sent.fault = nullptr;
    EXPECT_NE(waitingAtTheSearch, GetParam().secondHalf) << "nothing of the chain waits through the search";
    EXPECT_EQ(chainEndWrites, 1) << "its second half had reached the ECU";

    window->SelezioneScheda(Pages::Settings);
    QTest::mouseClick(static_cast<FrmMisc*>(window->form(ShellForm::FrmMisc))->CmdSearchCom, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    // The ECU alone moves on from what the companion holds: one gas setting.
    EcuBlock moved = state->link.EcuBlocks[EcuBlockIndex::GasParameters];
    qsizetype k = 2;
    // Looks for a UB field with a value under 200, which leaves room for the 1 added below: 199
    // becomes 200. If there is none, k ends at the size of the list and the assertion stops the
    // test before the index is used.
    while (k < moved.FieldTypes.size() && (moved.FieldTypes[k] != QLatin1String("UB") || moved.Values[k] >= 200))
        ++k;
    ASSERT_LT(k, moved.FieldTypes.size());
    moved.Values[k] += 1;
    // The frame goes to the ECU from here, past the request mailbox, with the session's tick held
    // so that no exchange of its own mixes with this one. `moved` is a copy, so the program's own
    // image keeps the old value and differs from the ECU.
    ASSERT_EQ(withTheSessionTickHeld(
                  *state, [&] { return exchangeEcuFrame(*state, CMD_WRITE_BLK3, EncodeBlockValues(moved)); }),
              0);
    const int blocks[] {EcuBlockIndex::Settings, EcuBlockIndex::GasParameters, EcuBlockIndex::ObdSettings2};
    QList<QList<qint32>> held;
    // These values are read from the ECU and not from the program's images, which the open is
    // allowed to change.
    for (int b : blocks)
        held.append(ecuBlockValues(*state, b));
    const QByteArray heldMap = ecuFuelMap(*state);
    // Requests up to this index belong to the chain and the reconnection; the count of store
    // commands below starts after them.
    const qsizetype mark = sent.requests.size();

    window->SelezioneScheda(1);
    page->data().trace = TraceArrays();
    chosen = {trace};
    page->CmdOpen->click();
    EXPECT_TRUE(waitFor([&] { return state->session.SessionState == 4 && state->session.LoggerOpenRequest == 0; },
                        10000));
    EXPECT_EQ(sent.framesWithCommand(CMD_STORE, mark), 0);
    EXPECT_GT(page->data().trace.TraceSamples.size(), 9 * 20);
    QList<QList<qint32>> after;
    for (int b : blocks)
        after.append(ecuBlockValues(*state, b));
    // If the companion were written to the ECU, the gas setting raised above would fall back to
    // its old value and the lists would differ.
    EXPECT_EQ(after, held);
    EXPECT_EQ(ecuFuelMap(*state), heldMap);
}

// Both chains are started the way a user would do it: the search by a click on its button, the
// management pick by the Down key, which moves the combo box to its next entry.
INSTANTIATE_TEST_SUITE_P(
    ObdPage, AChainCutByALostAnswer,
    ::testing::Values(ObdChain {"Search", CMD_READ_BLK2, REQ_OBD_INIT, REQ_WRITE_OBD_SETUP,
                                [](FrmObd& obd) { QTest::mouseClick(obd.CmdRunObd, Qt::LeftButton); }},
                      ObdChain {"ManagementPick", CMD_WRITE_BLK14, REQ_WRITE_BLK14_THEN_BLK3, REQ_WRITE_BLK3,
                                [](FrmObd& obd) { QTest::keyClick(obd.CmbGestObd, Qt::Key_Down); }}),
    [](const ::testing::TestParamInfo<ObdChain>& info) { return std::string(info.param.name); });


// An export the disk or the folder cannot take: the installer is told, and
// the earlier export of that name stays whole.
TEST_F(TraceFilesOnStandIn, AnExportThatCannotBeWrittenSaysSoAndKeepsTheEarlierFile)
{
    ASSERT_NO_FATAL_FAILURE(recordSaveAndOpen());
    const QString data = state->startup.paths.DataFolder;
    const QString exported = QDir(data).filePath(QStringLiteral("x.txt"));
    const QByteArray earlier("Tempo # an earlier export\r\n");
    const ClsLingue& d = state->language.LanguageDictionary;
    const QString failed = d.currentText(d.findEntry(QStringLiteral("[Frm_Logger]"), 0) + 23);
    // The box is compared with this text after {0} is replaced by the file's name, so a text
    // without the placeholder would make that comparison say less.
    ASSERT_TRUE(failed.contains(QStringLiteral("{0}"))) << failed.toStdString();

    // Each entry wraps the click in an object that restricts the disk or the folder and lifts the
    // restriction when it goes out of scope. The checks that follow therefore run on an
    // unrestricted folder.
    const struct {
        const char* name;
        std::function<void(const std::function<void()>&)> failing;
    } failures[] {
        {"a full disk", [](const std::function<void()>& click) {
             // The earlier export fits into 200 bytes, the new one does not, so the write fails
             // part of the way through.
             const FileSizeLimit fullDisk(200);
             click();
         }},
        {"a folder that takes no new file", [&](const std::function<void()>& click) {
             const Immutable folder(data);
             click();
         }},
    };
    for (const auto& f : failures) {
        // The earlier export is written afresh for each case and closed before the click, so its
        // bytes are on the disk when the page tries to replace it.
        QFile file(exported);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size()) << f.name;
        file.close();
        // Hidden files are listed too, so that a temporary file with a leading dot would be
        // noticed if it were left behind.
        const QStringList files = QDir(data).entryList(QDir::Files | QDir::Hidden);
        const qsizetype boxes = prompts.shown.size();
        f.failing([&] {
            chosen = {exported};
            QTest::mouseClick(page->CmdEsporta, Qt::LeftButton);
        });
        EXPECT_EQ(fileBytes(exported), earlier) << f.name;
        ASSERT_EQ(prompts.shown.size(), boxes + 1) << f.name;
        // replace() changes the string it is called on; the copy keeps the placeholder for the
        // next case.
        EXPECT_EQ(prompts.shown.last().text, QString(failed).replace(QStringLiteral("{0}"), exported)) << f.name;
        EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::Critical) << f.name;
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden), files) << f.name << ": nothing left beside it";
    }
    const qsizetype boxes = prompts.shown.size();
    chosen = {exported};
    QTest::mouseClick(page->CmdEsporta, Qt::LeftButton);
    EXPECT_EQ(prompts.shown.size(), boxes);
    // With the restrictions gone the same export succeeds: one line end for the header and one per
    // sample, so 30 samples give 31.
    EXPECT_EQ(fileBytes(exported).count('\n'), page->data().trace.TraceSamples.size() / 9 + 1);
}

// In the system's save dialog a name typed without extension is the trace
// with ".vfl": the dialog asks before it replaces an earlier trace of that
// name, and No keeps the trace and its companion.
TEST_F(TraceFilesOnStandIn, TheSaveDialogAsksBeforeItReplacesTheTraceOfTheNameTyped)
{
    const QDir data(state->startup.paths.DataFolder);
    const QString earlier = data.filePath(QStringLiteral("trace1.vfl"));
    const QString earlierCompanion = earlier + QStringLiteral(".cmx");
    const QByteArray earlierTrace("an earlier trace\r\n");
    const QByteArray earlierConfiguration("an earlier configuration\r\n");
    for (const auto& [path, bytes] : {std::pair {earlier, earlierTrace}, std::pair {earlierCompanion, earlierConfiguration}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(record());
    // An empty chooser makes the page open its real dialogs, which the script below then works.
    page->setFileChooser({});

    QString question;
    QByteArray traceWhenAsked;
    bool qtsOwnDialog = false;
    // The steps run in this order: the first name is typed, the question gets No, and the dialog,
    // still open for another name, takes the second. The script is set up before the click because
    // the dialogs are dealt with while the click is being handled.
    DialogScript script({
        {isFileDialog,
         [&](QWidget* dialog) {
             qtsOwnDialog = isQtsOwnFileDialog(dialog);
             typeName(dialog, QStringLiteral("trace1"));
         }},
        {isMessageBox,
         [&](QWidget* box) {
             question = static_cast<QMessageBox*>(box)->text();
             // Read while the question is on screen, to show that the earlier trace has not been
             // touched before the answer.
             traceWhenAsked = fileBytes(earlier);
             QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::No), Qt::LeftButton);
         }},
        {isFileDialog, [](QWidget* dialog) { typeName(dialog, QStringLiteral("trace2")); }},
    });
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);

    EXPECT_TRUE(script.done()) << "the replace question was not asked";
    EXPECT_TRUE(qtsOwnDialog) << "a desktop's dialog would not ask about the name with its suffix";
    EXPECT_TRUE(question.contains(QStringLiteral("trace1.vfl"))) << question.toStdString();
    EXPECT_EQ(traceWhenAsked, earlierTrace);
    const QString named = data.filePath(QStringLiteral("trace2.vfl"));
    EXPECT_EQ(fileBytes(named), fileBytes(state->startup.paths.LoggerTracePath));
    // A file without the suffix would mean that the name was completed for the question but not
    // for the write.
    EXPECT_FALSE(FileExists(data.filePath(QStringLiteral("trace2"))));
    // Once the companion is written, nothing else is written over.
    EXPECT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(named + ".cmx"); }, 20000));
    EXPECT_EQ(fileBytes(earlier), earlierTrace);
    EXPECT_EQ(fileBytes(earlierCompanion), earlierConfiguration);
    EXPECT_EQ(state->session.LoggerFileToOpen, named);
}

// The export's dialog is Qt's own too; left, it writes nothing.
TEST_F(TraceFilesOnStandIn, TheExportDialogIsQtsOwn)
{
    ASSERT_NO_FATAL_FAILURE(recordSaveAndOpen());
    page->setFileChooser({});
    bool qtsOwnDialog = false;
    DialogScript script({
        {isFileDialog,
         [&](QWidget* dialog) {
             qtsOwnDialog = isQtsOwnFileDialog(dialog);
             static_cast<QFileDialog*>(dialog)->reject();
         }},
    });
    // Listed before the click and compared after it, so that a file created by the rejected dialog
    // would show.
    const QStringList files = QDir(state->startup.paths.DataFolder).entryList(QDir::Files);
    QTest::mouseClick(page->CmdEsporta, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(qtsOwnDialog);
    EXPECT_EQ(QDir(state->startup.paths.DataFolder).entryList(QDir::Files), files);
}

// The export's dialog adds ".txt" to a name typed without it, so the file
// written is one its list shows and its replace question is about it.
TEST_F(TraceFilesOnStandIn, TheExportDialogAddsItsSuffixBeforeItAsksToReplace)
{
    ASSERT_NO_FATAL_FAILURE(recordSaveAndOpen());
    page->setFileChooser({});
    const QString exported = QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("x.txt"));
    {
        // The first export meets no file of that name, so the script has just one step. The braces
        // end it before the second script takes over.
        DialogScript script({{isFileDialog, [](QWidget* dialog) { typeName(dialog, QStringLiteral("x")); }}});
        QTest::mouseClick(page->CmdEsporta, Qt::LeftButton);
        EXPECT_TRUE(script.done());
    }
    const QByteArray first = fileBytes(exported);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("x"))));

    QString question;
    DialogScript script({
        {isFileDialog, [](QWidget* dialog) { typeName(dialog, QStringLiteral("x")); }},
        {isMessageBox,
         [&](QWidget* box) {
             question = static_cast<QMessageBox*>(box)->text();
             QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
         }},
    });
    QTest::mouseClick(page->CmdEsporta, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(question.contains(QStringLiteral("x.txt"))) << question.toStdString();
    // The same opened trace gives the same bytes again, so replacing the file leaves its contents
    // as they were.
    EXPECT_EQ(fileBytes(exported), first);
}

// The dialogs name their filters in the language shown.
TEST_F(TraceFilesOnStandIn, InGermanTheFileDialogsNameTheirFiltersInGerman)
{
    ASSERT_NO_FATAL_FAILURE(record());
    state->language.LanguageDictionary.setIdLingua(1);
    // Sets the language back when the test ends, also when a fatal assertion leaves it early.
    const auto restoreLanguage = qScopeGuard([&] { state->language.LanguageDictionary.setIdLingua(0); });
    page->setFileChooser({});
    QList<QStringList> filters;
    // Takes down the filters and then rejects the dialog, so neither Save nor Open does anything
    // with a file. The same handler serves both, Save first and Open second, which is the order of
    // the expected lists.
    const auto seeFilters = [&](QWidget* dialog) {
        filters.append(static_cast<QFileDialog*>(dialog)->nameFilters());
        static_cast<QFileDialog*>(dialog)->reject();
    };
    DialogScript script({{isFileDialog, seeFilters}, {isFileDialog, seeFilters}});
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    QTest::mouseClick(page->CmdOpen, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    // The dialog shows the design's two blanks before a pattern as one.
    const QList<QStringList> german {
        {QStringLiteral("Ansichtsdateien (*.vfl)")},
        {QStringLiteral("Ansichtsdateien (*.vfl)"), QStringLiteral("Textdateien (*.txt)")},
    };
    EXPECT_EQ(filters, german);
}

// An earlier trace's companion of the chosen name, without its trace: the
// page asks before this trace's configuration replaces it.
TEST_F(TraceFilesOnStandIn, AnEarlierCompanionWithoutItsTraceIsReplacedOnlyWhenTheInstallerSaysSo)
{
    const QByteArray earlier("an earlier configuration\r\n");
    {
        QFile file(companion);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    }
    ASSERT_NO_FATAL_FAILURE(record());
    // The question names the companion and not the trace, since the companion is the file that
    // would be lost.
    const QString question = QString(pageText(24)).replace(QStringLiteral("{0}"), companion);

    prompts.answers = {UserPrompts::Answer::No};
    const qsizetype boxes = prompts.shown.size();
    chosen = {trace};
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(prompts.shown.last().text, question);
    EXPECT_EQ(prompts.shown.last().buttons, UserPrompts::Buttons::YesNo);
    // No ends the save before the trace itself is written, so the new trace cannot end up beside a
    // configuration that belongs to another one.
    EXPECT_FALSE(FileExists(trace));
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped) << "the recording is still to save";
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(fileBytes(companion), earlier);

    prompts.answers = {UserPrompts::Answer::Yes};
    chosen = {trace};
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    ASSERT_EQ(prompts.shown.size(), boxes + 2);
    EXPECT_EQ(prompts.shown.last().text, question);
    EXPECT_EQ(fileBytes(trace), fileBytes(state->startup.paths.LoggerTracePath));
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    // The old companion already exists, so waiting for the file would end at once. The wait looks
    // for changed contents instead.
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && fileBytes(companion) != earlier; }, 20000));
    EXPECT_GT(fileBytes(companion).size(), 100) << "the ECU's configuration";
}

// A recording whose save failed is kept to save again: Open asks before a
// trace takes its place, and No keeps it.
TEST_F(TraceFilesOnStandIn, OpenAsksBeforeATraceTakesThePlaceOfARecordingNotSaved)
{
    ASSERT_NO_FATAL_FAILURE(record());
    const QString other = QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("other.vfl"));
    // A second trace is made by copying the recording itself. It has no companion, which matters
    // for the boxes counted further down.
    ASSERT_TRUE(CopyLoggerFile(state->startup.paths.LoggerTracePath, other, nullptr));
    const qsizetype boxes = prompts.shown.size();
    {
        // The folder refuses new files for the length of this block, which makes the save fail and
        // leaves the recording unsaved. The later steps need the folder back to normal.
        const Immutable data(state->startup.paths.DataFolder);
        chosen = {trace};
        QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    }
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    ASSERT_EQ(prompts.shown.last().text, QString(pageText(20)).replace(QStringLiteral("{0}"), trace));
    ASSERT_EQ(state->logger.LoggerState, LoggerStopped);
    const qsizetype samples = page->data().trace.TraceSamples.size();
    const QString question = pageText(25);

    prompts.answers = {UserPrompts::Answer::No};
    const qsizetype dialogs = chooserCalls.size();
    chosen = {other};
    QTest::mouseClick(page->CmdOpen, Qt::LeftButton);
    ASSERT_EQ(prompts.shown.size(), boxes + 2);
    EXPECT_EQ(prompts.shown.last().text, question);
    EXPECT_EQ(prompts.shown.last().buttons, UserPrompts::Buttons::YesNo);
    // The question comes before the file dialog, so after No the name in `chosen` has not been
    // taken. The click answered with Yes uses that same name without its being set again.
    EXPECT_EQ(chooserCalls.size(), dialogs) << "no dialog after No";
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
    EXPECT_EQ(state->session.LoggerOpenRequest, 0);
    EXPECT_EQ(page->data().trace.TraceSamples.size(), samples);

    // The other trace has no companion: its open says so after the question.
    const auto questionsAsked = [&] {
        // Counts boxes by their text, because the open also shows one about the missing companion
        // and the total alone would not tell the two apart.
        return std::count_if(prompts.shown.cbegin(), prompts.shown.cend(),
                             [&](const RecordingPrompts::Shown& box) { return box.text == question; });
    };
    prompts.answers = {UserPrompts::Answer::Yes};
    QTest::mouseClick(page->CmdOpen, Qt::LeftButton);
    ASSERT_GT(prompts.shown.size(), boxes + 2);
    // The failed save put its box at index `boxes` and the first question is at boxes + 1, so
    // boxes + 2 must be the second question, ahead of the box about the companion.
    EXPECT_EQ(prompts.shown[boxes + 2].text, question);
    EXPECT_EQ(questionsAsked(), 2);
    ASSERT_EQ(chooserCalls.size(), dialogs + 1);
    EXPECT_EQ(chooserCalls.last().kind, FrmLogger::FileDialog::Open);
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4 && state->session.LoggerOpenRequest == 0; },
                        10000));
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);

    // Nothing unsaved: Open asks nothing.
    chosen = {other};
    QTest::mouseClick(page->CmdOpen, Qt::LeftButton);
    EXPECT_EQ(questionsAsked(), 2);
    EXPECT_EQ(chooserCalls.size(), dialogs + 2);
}

// A disk that takes no more (here a file-size limit) cuts the recording: it
// stops, the page names its file, and the samples written whole stay to save.
TEST_F(TraceFilesOnStandIn, ARecordingTheDiskCutsStopsSaysSoAndKeepsWhatWasWritten)
{
    ASSERT_TRUE(engineShows(2000, 300));
    window->SelezioneScheda(1);
    page->OptRun[0]->click();
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    ASSERT_TRUE(waitFor([&] { return recordedLiveSamples() >= 10; }, 30000));
    const QString path = state->startup.paths.LoggerTracePath;
    const qint64 before = QFileInfo(path).size();
    const qsizetype boxes = prompts.shown.size();
    {
        // Leaves 500 bytes beyond the present size, so recording goes on for a moment and then
        // meets a write that fails: a file of 3000 bytes could grow to 3500.
        const FileSizeLimit fullDisk(rlim_t(before + 500));
        EXPECT_TRUE(waitFor([&] { return state->logger.LoggerState != LoggerRecording; }, 30000))
            << "the recording went on with nothing written";
    }
    ASSERT_EQ(state->logger.LoggerState, LoggerStopped);
    // The recording stops first and the box may follow later, so the box gets a wait of its own.
    ASSERT_TRUE(waitFor([&] { return prompts.shown.size() > boxes; }, 10000));
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    // The cause, not the program's own temporary file.
    EXPECT_EQ(prompts.shown.last().text, QString(pageText(26)).replace(QStringLiteral("{0}"), pageText(28)));
    EXPECT_FALSE(prompts.shown.last().text.contains(QStringLiteral("Logger.tmp")));
    EXPECT_TRUE(page->OptRun[1]->value());
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
    const QByteArray kept = fileBytes(path);
    EXPECT_GE(kept.size(), before);
    EXPECT_LE(kept.size(), before + 500);
    EXPECT_TRUE(kept.endsWith("\r\n"));
    // The 4 stands for the header line and the three lines of the start record; what remains comes
    // in threes. With 34 line ends, 30 are left, which is ten samples.
    EXPECT_EQ((kept.count("\r\n") - 4) % 3, 0) << "whole samples of three lines after the header";
    const int samples = recordedLiveSamples();
    // The condition cannot become true, so this simply lets the program run on for a while. A
    // sample written after the stop would change the count taken just before.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(recordedLiveSamples(), samples) << "nothing recorded after the stop";

    chosen = {trace};
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    // Compared with the bytes read after the cut, so Save must neither drop the last whole sample
    // nor add to it.
    EXPECT_EQ(fileBytes(trace), kept);
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    EXPECT_GE(page->data().trace.TraceSamples.size(), 9 * 10);
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));
}

// A new recording whose header the disk refuses starts nothing and keeps the
// stopped one whole: it stays offered, and Save writes all of it.
TEST_F(TraceFilesOnStandIn, ANewRecordingTheDiskRefusesKeepsTheStoppedOneToSave)
{
    ASSERT_NO_FATAL_FAILURE(record());
    const QString path = state->startup.paths.LoggerTracePath;
    const QByteArray recorded = fileBytes(path);
    ASSERT_GT(recorded.size(), 1000);
    const QDir bin = QFileInfo(path).dir();
    // The folder's contents are noted so that a new recording begun under another name and then
    // given up would show as an extra file.
    const QStringList binFiles = bin.entryList(QDir::Files);
    const qsizetype boxes = prompts.shown.size();
    {
        // The header's opening text, up to the number in it, already takes 16 bytes, so the header
        // cannot be written whole.
        const FileSizeLimit fullDisk(16);
        QTest::mouseClick(page->OptRun[0], Qt::LeftButton);
    }
    EXPECT_EQ(bin.entryList(QDir::Files), binFiles) << "nothing left behind";
    ASSERT_EQ(prompts.shown.size(), boxes + 1) << "the start says it failed";
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);
    EXPECT_TRUE(page->OptRun[1]->value());
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
    // The stopped recording must still be there byte for byte, which means that its file is not
    // emptied before the new header has been written.
    EXPECT_EQ(fileBytes(path), recorded);

    chosen = {trace};
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    EXPECT_EQ(fileBytes(trace), recorded);
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));

    // The next start replaces the saved recording with a new one.
    QTest::mouseClick(page->OptRun[0], Qt::LeftButton);
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    ASSERT_TRUE(waitFor([&] { return recordedLiveSamples() >= 2; }, 30000));
    // The header carries a timer value and the time of day, so a new recording already differs
    // within its first 40 bytes.
    EXPECT_FALSE(fileBytes(path).startsWith(recorded.left(40)));
    QTest::mouseClick(page->OptRun[1], Qt::LeftButton);
}

// A cut during a connection's download: the download reads on to its end,
// and only then does the page say the recording stopped.
TEST_F(TraceFilesOnStandIn, ARecordingCutDuringADownloadIsToldOnceTheDownloadHasEnded)
{
    ASSERT_TRUE(engineShows(2000, 300));
    window->SelezioneScheda(1);
    QTest::mouseClick(page->OptRun[0], Qt::LeftButton);
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    ASSERT_TRUE(waitFor([&] { return recordedLiveSamples() >= 10; }, 30000));
    goOffline();
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording) << "offline the recording waits for samples";
    const qsizetype boxes = prompts.shown.size();
    // The starting values are ones the checks below reject, busy 1 and state 0, so a box that
    // never came could not pass for a correct one.
    struct AtTheBox {
        bool seen = false;
        quint8 sessionBusy = 1;
        qint32 sessionState = 0;
    } atTheBox;
    // Runs while a box is on screen and keeps the session's state from the first box only; later
    // calls return without changing it.
    prompts.whileShown = [&] {
        if (atTheBox.seen)
            return;
        atTheBox = {true, state->session.Timer1Busy, state->session.SessionState};
    };
    {
        // The download's first read of the live block is the first sample.
        const FileSizeLimit fullDisk(rlim_t(QFileInfo(state->startup.paths.LoggerTracePath).size() + 10));
        state->session.ConnectRequested = 1;
        // Two separate waits, because the recording stops in the middle of the download while the
        // box appears after its end.
        ASSERT_TRUE(waitFor([&] { return state->logger.LoggerState == LoggerStopped; }, 60000));
        ASSERT_TRUE(waitFor([&] { return atTheBox.seen; }, 60000));
    }
    // The callback refers to a local variable, so it is removed once it has done its work.
    prompts.whileShown = {};
    EXPECT_EQ(atTheBox.sessionBusy, 0) << "the box came inside a read of the session";
    EXPECT_EQ(atTheBox.sessionState, SessionStates::Online) << "the download had not ended";
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(prompts.shown.last().text, QString(pageText(26)).replace(QStringLiteral("{0}"), pageText(28)));
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
}

TEST_F(TraceFilesOnStandIn, TheStopOptionClickedAgainLeavesTheSavedTraceOnScreen)
{
    ASSERT_NO_FATAL_FAILURE(record());
    chosen = {trace};
    page->CmdSaveLogOsc->click();
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));
    ASSERT_EQ(state->logger.LoggerState, LoggerIdle);
    // A click on a disabled option would do nothing, and the checks after it would pass without
    // proving anything.
    ASSERT_TRUE(page->OptRun[1]->isEnabled()) << "online";
    const double recordingEnd = state->logger.LoggerRecordSpan.end;
    const qsizetype samples = page->data().trace.TraceSamples.size();

    QTest::mouseClick(page->OptRun[1], Qt::LeftButton);
    EXPECT_TRUE(page->OptRun[1]->value());
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    EXPECT_FALSE(page->CmdSaveLogOsc->isEnabled()) << "nothing unsaved to offer";
    // Stopping once more would move the end of the recorded span to a later time, so the unchanged
    // value shows that the click was ignored.
    EXPECT_DOUBLE_EQ(state->logger.LoggerRecordSpan.end, recordingEnd);
    EXPECT_EQ(page->data().trace.TraceSamples.size(), samples);
}

TEST_F(TraceFilesOnStandIn, ACancelledSaveLeavesTheRecordingToSave)
{
    ASSERT_NO_FATAL_FAILURE(record());
    // `chosen` is empty, so the dialog returns an empty name, which the page takes as Cancel.
    page->CmdSaveLogOsc->click();
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
    EXPECT_FALSE(FileExists(trace));
    EXPECT_EQ(state->link.PendingRequest, 0);
}

// A recording whose temporary file fails to read while it is saved: the
// installer is told, the file of that name keeps its trace, nothing empty
// is shown as saved, and the recording can be saved again.
TEST_F(TraceFilesOnStandIn, ASaveThatCannotReadTheRecordingSaysSoAndKeepsBothFiles)
{
    ASSERT_NO_FATAL_FAILURE(record());
    const QByteArray recorded = fileBytes(state->startup.paths.LoggerTracePath);
    const QByteArray older("an older trace\r\n");
    QFile old(trace);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(older);
    old.close();
    const QString recordingPath = state->startup.paths.LoggerTracePath;
    // The recording itself stays whole under its own path; only the path the page reads from is
    // swapped. The next line confirms that the replacement really opens and then fails to read,
    // since a file that did not open would test another case.
    state->startup.paths.LoggerTracePath = fileThatOpensButCannotBeRead();
    ASSERT_TRUE(opensButCannotBeRead(state->startup.paths.LoggerTracePath));
    const QString fileToOpen = state->session.LoggerFileToOpen;
    const qsizetype boxes = prompts.shown.size();

    chosen = {trace};
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    // The older trace must keep its bytes, so the target may not be emptied before the recording
    // has been read.
    EXPECT_EQ(fileBytes(trace), older);
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);
    EXPECT_EQ(state->session.LoggerFileToOpen, fileToOpen) << "no trace opened";
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
    EXPECT_TRUE(page->ScrlTime->isHidden());
    EXPECT_EQ(state->link.PendingRequest, 0) << "no companion for a trace not saved";
    EXPECT_FALSE(FileExists(companion));
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_TRUE(prompts.shown.last().text.contains(trace)) << prompts.shown.last().text.toStdString();

    // With the real path back, the same click succeeds, which shows that the failed save left the
    // page and the recording ready for another try.
    state->startup.paths.LoggerTracePath = recordingPath;
    EXPECT_EQ(fileBytes(recordingPath), recorded);
    chosen = {trace};
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    EXPECT_EQ(fileBytes(trace), recorded);
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    EXPECT_GT(page->data().trace.TraceSamples.size(), 9 * 20);
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));
}

TEST_F(TraceFilesOnStandIn, ASaveWhileAnotherRequestIsPendingWritesTheCompanionAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(record());
    // A request staged by another page, held in the mailbox by a busy tick.
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    // Set after the mailbox is free: a busy tick takes up no requests, so one still waiting would
    // stay there and the post below would find no room.
    state->session.Timer1Busy = 1;
    const QString theirs = QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("theirs.cmx"));
    // The file name for a configuration request lives in one shared field. If the page wrote its
    // own name there now, the other page's request would save to the wrong file.
    state->requests.ConfigFileToSave = theirs;
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_SAVE_CONFIG_FILE, false, state->link.Connected));
    chosen = {trace};
    page->CmdSaveLogOsc->click();
    // The page keeps its companion request back until the mailbox is free instead of dropping it
    // or pushing out the one already there.
    EXPECT_TRUE(page->holdingRequest());
    EXPECT_EQ(state->requests.ConfigFileToSave, theirs);
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle) << "the trace itself is saved and shown";
    state->session.Timer1Busy = 0;
    // Both files must exist and both waiting places be empty, which shows that the two requests
    // ran one after the other.
    ASSERT_TRUE(waitFor([&] { return FileExists(theirs) && FileExists(companion) && !page->holdingRequest()
                                     && state->link.PendingRequest == 0; },
                        30000));
}

TEST_F(TraceFilesOnStandIn, SavedOfflineThereIsNoCompanionAndItsOpenSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(record());
    // The session is offline before the save, so there is no ECU to read a configuration from and
    // the save posts no request.
    ASSERT_NO_FATAL_FAILURE(goOffline());
    chosen = {trace};
    page->CmdSaveLogOsc->click();
    ASSERT_TRUE(FileExists(trace));
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_FALSE(FileExists(companion));

    // Cleared so that the samples checked at the end must come from the opened file and not from
    // the view left by the save.
    page->data().trace = TraceArrays();
    const qsizetype boxes = prompts.shown.size();
    ASSERT_NO_FATAL_FAILURE(openTrace());
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(prompts.shown.last().text, missingCompanionText());
    EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::Critical);
    EXPECT_GT(page->data().trace.TraceSamples.size(), 9 * 20) << "the trace is shown all the same";
}

TEST_F(TraceFilesOnStandIn, ACancelledOrMissingOpenChangesNothing)
{
    window->SelezioneScheda(1);
    // An empty list stands for a cancelled dialog; the second answer is a name for which no file
    // exists. Both must leave the session in state 2 with no open under way.
    for (const QStringList& answer : {QStringList {}, QStringList {trace + QStringLiteral(".gone")}}) {
        chosen = answer;
        page->CmdOpen->click();
        EXPECT_EQ(state->session.LoggerOpenRequest, 0);
        EXPECT_EQ(state->session.LinkLost, 0);
        EXPECT_EQ(state->session.SessionState, 2);
    }
}

TEST_F(TraceFilesOnStandIn, AFileWithoutATraceSaysSoAndStaysOnline)
{
    window->SelezioneScheda(1);
    // Three samples of nine values, all 5, stand in the view as a mark: a refused file must not
    // clear or replace them.
    page->data().trace.TraceSamples = QList<qint32>(27, 5);
    const QDir data(state->startup.paths.DataFolder);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] {
        {"empty.vfl", QByteArray()},
        {"started.vfl", "0 TimerApi_uSec 1000 Now 01/02/2026 10:00:00\r\nCMD_READ_MEM1\r\n0 T 4102032161\r\n0 R \r\n"},
        {"notes.txt", "Tempo # Engine speed\r\n0 # 800\r\n"},
    };
    const ClsLingue& d = state->language.LanguageDictionary;
    const QString noTrace = d.currentText(d.findEntry(QStringLiteral("[Frm_Logger]"), 0) + 19);
    for (const auto& f : files) {
        QFile file(data.filePath(QLatin1String(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(f.bytes) == f.bytes.size());
        file.close();
        chosen = {file.fileName()};
        const qsizetype boxes = prompts.shown.size();
        QTest::mouseClick(page->CmdOpen, Qt::LeftButton);
        ASSERT_EQ(prompts.shown.size(), boxes + 1) << f.name;
        EXPECT_EQ(prompts.shown.last().text, noTrace) << f.name;
        EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::Critical) << f.name;
        EXPECT_EQ(state->session.LoggerOpenRequest, 0) << f.name;
        EXPECT_EQ(state->session.LinkLost, 0) << f.name;
        EXPECT_EQ(state->session.SessionState, 2) << f.name;
        EXPECT_EQ(page->data().trace.TraceSamples, QList<qint32>(27, 5)) << f.name << ": the view stays";
    }
    EXPECT_FALSE(noTrace.isEmpty());
    // The tests compare boxes by text, so the one for a file without a trace has to differ from
    // the one for a missing companion.
    EXPECT_NE(noTrace, missingCompanionText());
}

TEST_F(TraceFilesOnStandIn, AReplayPutsTheRecordedRpmOnTheHomePage)
{
    ASSERT_NO_FATAL_FAILURE(record());
    chosen = {trace};
    page->CmdSaveLogOsc->click();
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && FileExists(companion); }, 20000));
    // The engine is slowed to 900 rpm after the recording, so the 2000 rpm expected on the home
    // page can come only from the replay.
    ASSERT_TRUE(program.standIn.writeControl("rpm = 900\r\nload = 300\r\n"));
    auto* home = dynamic_cast<FRM_VEPMain*>(state->forms.FRM_VEPMain);
    ASSERT_NE(home, nullptr);
    window->SelezioneScheda(0);
    // The dial must first drop below 12; the recorded speed must later bring it to 17 or more.
    // Without this wait it could still be showing the engine as it was during the recording.
    ASSERT_TRUE(waitFor([&] { return home->TK_RPM->TK_ValOre() < 12; }, 30000));

    // Raised before the settings page is selected, since the replay button is expected to be
    // visible there at this level.
    state->shell.AccessLevel = AccessLevelFull;
    window->SelezioneScheda(10);
    auto* settings = dynamic_cast<FrmMisc*>(state->forms.FrmMisc);
    ASSERT_NE(settings, nullptr);
    ASSERT_FALSE(settings->CmdReplay->isHidden());
    settings->setReplayFileChooser([path = trace](QWidget*, const QString&, const QString&) { return path; });
    settings->CmdReplay->click();
    auto* replay = dynamic_cast<FrmReplay*>(state->forms.FrmReplay);
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(waitFor([&] { return replay->isVisible() && state->session.SessionState == 4; }, 10000));
    EXPECT_EQ(replay->Slider1->value(), 100);
    EXPECT_EQ(replay->Slider1->minimum(), 1);
    EXPECT_EQ(replay->Slider1->maximum(), 199);
    EXPECT_TRUE(replay->windowFlags().testFlag(Qt::Tool));
    const QList<QByteArray> header = fileBytes(replay->logPath()).split('\n');
    // Two header lines and the empty piece after the last line end.
    ASSERT_EQ(header.size(), 3);
    EXPECT_TRUE(header[1].startsWith("#Tempo #Pid03"));
    picture(*replay, "replay_window");

    window->SelezioneScheda(0);
    replay->CmdSpeed->click();
    EXPECT_FALSE(replay->CmdSpeed->isEnabled());
    // The button is disabled while the replay runs, so its coming back marks the end of the trace.
    ASSERT_TRUE(waitFor([&] { return replay->CmdSpeed->isEnabled(); }, 30000));
    EXPECT_EQ(state->replay.ReplayPosition, 0);
    EXPECT_EQ(state->map.FuelMap, QByteArray(FuelMapLength, '\0'));
    ASSERT_TRUE(waitFor([&] { return home->TK_RPM->TK_ValOre() >= 17; }, 10000)) << "the recorded 2000 rpm";
    // Still just the two header lines after a whole replay, so no data line was added for this
    // trace.
    EXPECT_EQ(fileBytes(replay->logPath()).count('\n'), 2) << "the simulated ECU sends the long OBD form";
    replay->close();
    EXPECT_FALSE(replay->Timer1.isActive());
}

TEST_F(TraceFilesOnStandIn, TheExpertWindowListsTheLiveBlockAndFreezesOnStop)
{
    auto* home = dynamic_cast<FRM_VEPMain*>(state->forms.FRM_VEPMain);
    ASSERT_NE(home, nullptr);
    window->SelezioneScheda(0);
    pressExpertKeys(home);
    auto* expert = dynamic_cast<FrmExpert*>(state->forms.FrmExpert);
    ASSERT_NE(expert, nullptr);
    ASSERT_TRUE(state->shell.ExpertWindowOpen);
    EXPECT_TRUE(expert->isVisible());
    EXPECT_EQ(expert->windowTitle(), "Data");
    EXPECT_EQ(expert->height(), window->height());
    ASSERT_TRUE(waitFor([&] { return expert->Text1->toPlainText().split('\n').size() == 54; }, 10000));
    // The window is refreshed by hand and compared at once, so that no new reply comes between the
    // refresh and the reading of the block.
    expert->AggiornaValori();
    // The text box returns plain '\n' line ends while expertDataText builds its text with "\r\n",
    // so one side is converted before comparing.
    EXPECT_EQ(expert->Text1->toPlainText().replace('\n', "\r\n"),
              expertDataText(state->link.EcuBlocks[EcuBlockIndex::LiveData]));
    picture(*expert, "expert_window");

    expert->Check1->click();
    const QString frozen = expert->Text1->toPlainText();
    ASSERT_TRUE(program.standIn.writeControl("rpm = 3500\r\nload = 700\r\n"));
    // A new reply may repeat the shown values: wait until they change.
    const QString frozenLines = QString(frozen).replace('\n', "\r\n");
    const auto shownNow = [&] { return expertDataText(state->link.EcuBlocks[EcuBlockIndex::LiveData]); };
    // A block that gives no text counts as unchanged through value_or, and the wait goes on until
    // there are other values to show.
    ASSERT_TRUE(waitFor([&] { return shownNow().value_or(frozenLines) != frozenLines; }, 30000));
    // The refresh is called although the box is ticked, so an unchanged text proves that the tick
    // holds it back and not that no refresh came.
    expert->AggiornaValori();
    EXPECT_EQ(expert->Text1->toPlainText(), frozen);
    expert->Check1->click();
    expert->AggiornaValori();
    EXPECT_NE(expert->Text1->toPlainText(), frozen) << "unticked it follows the block again";

    expert->close();
    EXPECT_FALSE(state->shell.ExpertWindowOpen);
    // The same window object comes back after closing, with its tick cleared, so a freeze does not
    // carry over to the next opening.
    pressExpertKeys(home);
    EXPECT_TRUE(expert->isVisible());
    EXPECT_FALSE(expert->Check1->isChecked());
    EXPECT_EQ(expert->height(), window->height());
}

} // namespace
