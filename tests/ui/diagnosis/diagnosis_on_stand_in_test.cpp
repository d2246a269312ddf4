// The error page, the installer-log viewer, the diagnosis page and the wizard
// in the real main window on the stand-in link server.
#include "pages/diagnosis/wizard.h"
#include "pages/settings/language_change.h"
#include "support/test_pictures.h"
#include "editions/edition.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "session/page_helpers.h"
#include "shell/port_search.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/one_lost_answer.h"
#include "support/scroll_bar_drag.h"
#include "support/stand_in_window.h"
#include "config/config_save.h"
#include "ui/config/frm_veploadsave.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/lv_button.h"
#include "ui/diagnosis/frm_archiviodatiinstallatore.h"
#include "ui/diagnosis/frm_error.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/diagnosis/frm_wizard.h"
#include "ui/obd/frm_obd.h"
#include "ui/settings/frm_lotto.h"
#include "ui/settings/frm_misc.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// A failed comparison of block-15 records names their values.
[[maybe_unused]] static void PrintTo(const ParamPatch& p, std::ostream* os) { *os << "p" << p.index << "=" << p.value; }

namespace {

// Test 6's set-up of block 15 p15..22, and what the ECU held before it.
struct CylinderFlags {
    std::array<qint32, 8> saved {};
    qint32 cylinders = 0;
    qint32 setup(int i) const { return i < cylinders ? 1 : 0; }
    qint32 restored(int i) const { return saved[size_t(i)]; }
};

class DiagnosisOnStandIn : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(),
                                             "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        errors = dynamic_cast<FrmError*>(state->forms.FrmError);
        diagnosis = dynamic_cast<FRM_VEPDiagnosi*>(state->forms.FRM_VEPDiagnosi);
        wizard = dynamic_cast<FrmWizard*>(state->forms.FrmWizard);
        ASSERT_NE(errors, nullptr);
        ASSERT_NE(diagnosis, nullptr);
        ASSERT_NE(wizard, nullptr);
        wizard->setBeeper([this] { ++beeps; });
    }

    void control(const QByteArray& lines) { ASSERT_TRUE(program.standIn.writeControl(lines)); }
    // Block 15 p15..22 as the program's image holds them.
    bool holds(const std::function<qint32(int)>& expected) const
    {
        for (int i = 0; i < 8; ++i)
            if (value(EcuBlockIndex::ExtendedSettings, 15 + i) != expected(i))
                return false;
        return true;
    }
    // Block 15 p15..22 as the ECU itself holds them.
    bool theEcuHolds(const std::function<qint32(int)>& expected)
    {
        const QList<qint32> values = ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings);
        for (int i = 0; i < 8; ++i)
            if (values.value(15 + i, -1) != expected(i))
                return false;
        return true;
    }
    void leaveTestSixSetUpInTheEcu(CylinderFlags& flags);
    void leaveTheRestoreOwedWhileConnected(CylinderFlags& flags);
    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    bool until(const std::function<bool()>& done, int ms = 20000) { return StandIn::waitFor(done, ms); }
    qint32 value(int block, int index) const { return tableValueOr(state->link.EcuBlocks, block, index); }
    QString cell(int row, int column) const { return errors->grid().TextMatrix(row, column); }
    void save(QWidget* w, const char* name)
    {
        QImage shot(w->size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        w->render(&shot);
        EXPECT_TRUE(savePicture(shot, "diagnosis", QLatin1String(name)));
    }

    void click(QWidget* button)
    {
        ASSERT_TRUE(until([&] { return button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void clickRow(int row) { click(diagnosis->cmd_diagexec[size_t(row)]); }
    void leaveTheWizard()
    {
        click(wizard->CMD_Ex);
        ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
        ASSERT_TRUE(settled());
    }
    // A download that read other values than the test's ends the test.
    void theTestHasEnded()
    {
        ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
        ASSERT_TRUE(settled());
    }

    // Block-15 values unlike the sample ECU's and unlike either set-up, so
    // a lost restore and a restore of zeros both show.
    static QList<ParamPatch> distinctSettings()
    {
        QList<ParamPatch> patches {{7, 32, 0}, {6, 33, 0}};
        for (int i = 0; i < 8; ++i)
            patches.append({20 + i, 15 + i, 0});
        return patches;
    }
    void writeToTheEcu(const QList<ParamPatch>& patches)
    {
        ASSERT_TRUE(settled());
        ASSERT_TRUE(stageAndPost(state->link, *state->forms.FrmUpdate, REQ_WRITE_BLK15, false,
                                 [&] { state->requests.Block15Patches = patches; }, state->link.Connected));
        ASSERT_TRUE(settled());
    }
    // What the download of a new connection read from the ECU.
    void readTheEcuBack()
    {
        state->session.LinkLost = 1;
        ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Offline; }));
        state->session.ConnectRequested = 1;
        ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        ASSERT_TRUE(settled());
    }
    QList<ParamPatch> held(const QList<ParamPatch>& like) const
    {
        QList<ParamPatch> out;
        for (const ParamPatch& p : like)
            out.append({value(EcuBlockIndex::ExtendedSettings, p.index), p.index, 0});
        return out;
    }
    // What the ECU itself holds now, past the program's copy.
    QList<ParamPatch> heldByTheEcu(const QList<ParamPatch>& like) const
    {
        const QList<qint32> values = ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings);
        QList<ParamPatch> out;
        for (const ParamPatch& p : like)
            out.append({p.index < values.size() ? values[p.index] : -1, p.index, 0});
        return out;
    }
    FrmMisc* settingsPage() const { return dynamic_cast<FrmMisc*>(state->forms.FrmMisc); }
    // The settings page's offline button, then the load/save page's open of
    // a file of the archive; back on the diagnosis page.
    void workOfflineOn(const QString& file)
    {
        window->SelezioneScheda(10);
        ASSERT_NE(settingsPage(), nullptr);
        click(settingsPage()->CmdRun);
        ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Offline; }));
        ASSERT_NO_FATAL_FAILURE(openOffline(file));
    }
    // Offline already: the load/save page's open of a file of the archive.
    void openOffline(const QString& file)
    {
        window->SelezioneScheda(21);
        auto* page = dynamic_cast<FRM_VEPLoadSave*>(state->forms.FRM_VEPLoadSave);
        ASSERT_NE(page, nullptr);
        click(page->CmdApriTutto);
        const QList<QListWidgetItem*> items = page->LstFile->findItems(file, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(page->LstFile->viewport(), Qt::LeftButton, {},
                          page->LstFile->visualItemRect(items[0]).center());
        click(page->CmdOk);
        EXPECT_EQ(state->link.PendingRequest, 18);
        ASSERT_TRUE(settled());
        EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
        window->SelezioneScheda(22);
    }
    // The settings page's search: a new connection and its download.
    void connectFromTheSettingsPage()
    {
        window->SelezioneScheda(10);
        const quint32 replaced = state->session.ExtendedSettingsReplaced;
        click(settingsPage()->CmdSearchCom);
        ASSERT_TRUE(until(
            [&] {
                return state->session.ExtendedSettingsReplaced != replaced
                    && state->session.SessionState == SessionStates::Online;
            },
            60000));
        ASSERT_TRUE(settled());
        window->SelezioneScheda(22);
    }

    QByteArray identification() const { return state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply; }
    static constexpr int Week = 2;
    // The settings page's hidden production-data panel: a new week typed
    // into its box and confirmed with Enter.
    void typeANewWeek(qint32 week)
    {
        window->SelezioneScheda(10);
        ASSERT_TRUE(settled());
        FrmMisc* page = settingsPage();
        if (!page->Lotto->isVisible())
            QTest::keyClick(page, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(page->Lotto->isVisible());
        QLineEdit* box = page->Lotto->Text1[Week];
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(box, &focusIn);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(box, QString::number(week));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(state->link.PendingRequest, REQ_WRITE_PRODUCTION_DATA);
    }
    qint32 nextWeek() const { return value(EcuBlockIndex::ProductionData, Week) % 50 + 1; }
    // The same, the write read back; back on the diagnosis page.
    void rewriteTheWeek()
    {
        const qint32 week = nextWeek();
        ASSERT_NO_FATAL_FAILURE(typeANewWeek(week));
        ASSERT_TRUE(settled());
        ASSERT_EQ(ecuBlockValues(*state, EcuBlockIndex::ProductionData)[Week], week) << "read back";
        window->SelezioneScheda(22);
        ASSERT_TRUE(settled());
    }

    FrmError* errors = nullptr;
    FRM_VEPDiagnosi* diagnosis = nullptr;
    FrmWizard* wizard = nullptr;
    int beeps = 0;
};

TEST_F(DiagnosisOnStandIn, TheErrorPageShowsTheStatesAndItsFlagClickReachesBlockFifteen)
{
    control("errors = 1\r\nerror_row = 21, 5, 0\r\n");
    window->SelezioneScheda(11);
    ASSERT_TRUE(errors->isVisible());
    const QList<ErrorRow>& rows = errors->model().rows();
    ASSERT_GE(rows.size(), 21);
    ASSERT_TRUE(until([&] { return cell(1, 2) == rows[0].entry.states[1]; }));
    EXPECT_EQ(cell(21, 2), " Inj 5" + rows[20].entry.states[1]);
    EXPECT_EQ(cell(1, 0), "Err 00");
    EXPECT_TRUE(errors->cmd_history->isVisibleTo(errors));
    EXPECT_TRUE(errors->CmbServiceLOW->isVisibleTo(errors));
    EXPECT_FALSE(errors->CmbService->isVisibleTo(errors));
    ASSERT_TRUE(settled());
    save(window, "error_page_online");

    const qint32 before = value(EcuBlockIndex::ExtendedSettings, 15);
    errors->GrdErr_Click(1, 8);
    ASSERT_TRUE(until([&] { return value(EcuBlockIndex::ExtendedSettings, 15) == ((before ^ 1) & ~2); }));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(errors->grid().cellImage(1, 8).isNull());

    // Clear with the key on: the ECU's errors go, the states read state 0.
    errors->CmdErrInjCanc->click();
    ASSERT_TRUE(until([&] { return cell(1, 2) == rows[0].entry.states[0] && cell(21, 2) == rows[20].entry.states[0]; }));
    ASSERT_TRUE(settled());
    control("key = 0\r\n");
    ASSERT_TRUE(until([&] { return (value(EcuBlockIndex::LiveData, 37) & 1) == 0; }));
    const qsizetype shown = prompts.shown.size();
    errors->CmdErrInjCanc->click();
    ASSERT_TRUE(until([&] { return prompts.shown.size() > shown; }));
    EXPECT_EQ(prompts.shown.last().text, state->language.LanguageDictionary.currentText(42));
}

TEST_F(DiagnosisOnStandIn, BothServiceListsShowTheIntervalTheEcuHoldsInEitherLanguage)
{
    for (const qint16 language : {0, 1}) {
        RunLanguageChange(*state, language, LanguageChangeOrigin::LanguageBar);
        for (const qint32 level : {AccessLevelStandard, AccessLevelFull}) {
            state->shell.AccessLevel = level;
            window->SelezioneScheda(16);
            window->SelezioneScheda(11);
            ASSERT_TRUE(settled());
            const QComboBox* list = level == AccessLevelFull ? errors->CmbService : errors->CmbServiceLOW;
            ASSERT_TRUE(list->isVisible()) << level;
            EXPECT_GT(list->currentIndex(), 0) << level;
            EXPECT_EQ(list->currentText(), QString::number(value(EcuBlockIndex::Settings, 9))) << level;
        }
        save(window, language == 0 ? "error_page_service_en" : "error_page_service_de");
    }
}

TEST_F(DiagnosisOnStandIn, AnIntervalChoiceWritesBlockTwoAndOfflineAGasResetStaysLocal)
{
    window->SelezioneScheda(11);
    ASSERT_TRUE(settled());
    ASSERT_GE(errors->CmbServiceLOW->count(), 2);
    const int item = errors->CmbServiceLOW->count() - 1;
    const qint32 interval = errors->CmbServiceLOW->itemText(item).toInt();
    errors->CmbServiceLOW->setCurrentIndex(item);
    ASSERT_TRUE(until([&] { return value(EcuBlockIndex::Settings, 9) == interval; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(EcuBlockIndex::Settings, 7), 0);
    EXPECT_EQ(errors->CmbServiceLOW->currentIndex(), item);

    state->session.LinkLost = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Offline; }));
    state->shell.AccessLevel = AccessLevelFull;
    window->SelezioneScheda(16);
    window->SelezioneScheda(11);
    EXPECT_TRUE(errors->CmdTGas->isVisibleTo(errors));
    ASSERT_TRUE(settled());
    errors->CmdTGas_Click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(EcuBlockIndex::Settings, 3), 65535);
    ASSERT_TRUE(until([&] { return errors->TxtTGas->text().startsWith(" 65535."); }));
}

TEST_F(DiagnosisOnStandIn, TheViewerKeepsTheMainWindowDisabledUntilItCloses)
{
    window->SelezioneScheda(11);
    errors->cmd_history->click();
    FrmArchivioDatiInstallatore* viewer = nullptr;
    ASSERT_TRUE(until([&] {
        viewer = dynamic_cast<FrmArchivioDatiInstallatore*>(state->forms.FrmArchivioDatiInstallatore);
        return viewer != nullptr;
    }));
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isEnabled());
    EXPECT_EQ(viewer->lab_id[7]->text(), "7");
    EXPECT_TRUE(viewer->cmd_erase[0]->isHidden()); // below the highest level
    viewer->close();
    ASSERT_TRUE(until([&] { return window->isEnabled(); }));
}

// A PC code in the ECU's log that looks like markup is shown as it is.
TEST_F(DiagnosisOnStandIn, TheViewerShowsThePcCodeOfTheLogAsWritten)
{
    const QString code = QStringLiteral("<b>X</b>");
    state->installerLog.PcCode = code;
    ASSERT_TRUE(settled());
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_APPEND_INSTALLER_LOG, false, state->link.Connected));
    ASSERT_TRUE(settled());
    window->SelezioneScheda(11);
    click(errors->cmd_history);
    FrmArchivioDatiInstallatore* viewer = nullptr;
    ASSERT_TRUE(until([&] {
        viewer = dynamic_cast<FrmArchivioDatiInstallatore*>(state->forms.FrmArchivioDatiInstallatore);
        return viewer != nullptr && viewer->isVisible();
    }));
    QStringList read; // as a screen reader gets the cells
    for (QLabel* cell : viewer->lab_pccode)
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(cell))
            read << a->text(QAccessible::Name);
    EXPECT_TRUE(read.contains(code)) << read.join(QLatin1Char('|')).toStdString();
    viewer->close();
    ASSERT_TRUE(until([&] { return window->isEnabled(); }));
}

TEST_F(DiagnosisOnStandIn, ProcedureOneFromItsRowPassesAndFailsByTheEcu)
{
    window->SelezioneScheda(22);
    ASSERT_TRUE(diagnosis->isVisible());
    ASSERT_TRUE(until([&] { return !diagnosis->PicCarburanteReal->pixmap().isNull(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(diagnosis->PicChiaveReal->toolTip(), diagnosis->PicRef[ConditionPicture::KeyOn].tip);
    save(window, "diagnosis_page_online");
    for (const bool passes : {true, false}) {
        control(passes ? "procedure_details = 1:0000000000000000\r\n" : "procedure_details = 1:0100000000000000\r\n");
        diagnosis->cmd_diagexec_Click(2);
        ASSERT_TRUE(wizard->isVisible());
        EXPECT_EQ(state->startup.values.WizardActive, 1);
        EXPECT_EQ(state->session.GuidedTestStates[2], 3);
        ASSERT_TRUE(until([&] { return !wizard->CMD_No->isEnabled(); })); // the first tick ran
        wizard->CMD_Si->click();
        if (passes) {
            ASSERT_TRUE(until([&] { return wizard->model().Step == 32; }))
                << wizard->model().Step << " " << wizard->model().view().Tag.toStdString() << " gas "
                << value(EcuBlockIndex::Settings, 1) << " period " << value(EcuBlockIndex::LiveData, 32);
            wizard->CMD_Ex->click();
            ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
            EXPECT_EQ(state->session.GuidedTestStates[2], 0);
        } else {
            const QString failed = state->language.LanguageDictionary.currentText(wizard->model().DictionaryBase + 54);
            ASSERT_TRUE(until([&] { return wizard->model().view().Tag.endsWith(failed); }));
            EXPECT_EQ(wizard->model().Step, 31);
            EXPECT_FALSE(wizard->model().Res);
            wizard->close(); // refused while the test runs
            EXPECT_TRUE(wizard->isVisible());
            EXPECT_EQ(beeps, 1);
            wizard->CMD_Ex->click();
            ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
            EXPECT_EQ(state->session.GuidedTestStates[2], 2);
        }
        ASSERT_TRUE(settled());
    }
}

// A result code from the ECU fails procedure 1 with the ECU's message.
TEST_F(DiagnosisOnStandIn, ProcedureOneFailsByTheEcusResultCode)
{
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    control("procedure_result = 1:3\r\n");
    diagnosis->cmd_diagexec_Click(2);
    ASSERT_TRUE(wizard->isVisible());
    ASSERT_TRUE(until([&] { return !wizard->CMD_No->isEnabled(); }));
    wizard->CMD_Si->click();
    const QString failed = state->language.LanguageDictionary.currentText(wizard->model().DictionaryBase + 53);
    const QString message = EcuResultMessage(state->language.LanguageDictionary, 3, true, false, true);
    ASSERT_TRUE(until([&] { return wizard->model().view().Tag == failed + "\r\n\r\n" + message; }))
        << wizard->model().view().Tag.toStdString();
    EXPECT_EQ(wizard->model().Step, 31);
    EXPECT_FALSE(wizard->model().Res);
    wizard->CMD_Ex->click();
    ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
    EXPECT_EQ(state->session.GuidedTestStates[2], 2);
    ASSERT_TRUE(settled());
}

TEST_F(DiagnosisOnStandIn, ProcedureTwoSetsBlockFifteenUpAndRestoresIt)
{
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    std::array<qint32, 8> saved {};
    for (int i = 0; i < 8; ++i)
        saved[size_t(i)] = value(EcuBlockIndex::ExtendedSettings, 15 + i);
    const qint32 cylinders = value(EcuBlockIndex::GasParameters, 1);
    diagnosis->cmd_diagexec_Click(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(value(EcuBlockIndex::ExtendedSettings, 15 + i), i < cylinders ? 1 : 0) << i;
    EXPECT_TRUE(wizard->refuseInstallerClose()); // the set-up is in the ECU
    EXPECT_EQ(beeps, 1);
    ASSERT_TRUE(until([&] { return wizard->CMD_Si->isEnabled(); }));
    wizard->CMD_Si->click();
    ASSERT_TRUE(until([&] { return wizard->model().Step == 62; }));
    wizard->CMD_Ex->click();
    ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
    ASSERT_TRUE(settled());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(value(EcuBlockIndex::ExtendedSettings, 15 + i), saved[size_t(i)]) << i;
    EXPECT_FALSE(wizard->refuseInstallerClose());
}

// The ECU falls silent while it holds test 6's set-up and the installer
// stops the search: the exit's restore changes only the local image and is
// owed to that ECU.
void DiagnosisOnStandIn::leaveTestSixSetUpInTheEcu(CylinderFlags& flags)
{
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    for (int i = 0; i < 8; ++i)
        flags.saved[size_t(i)] = value(EcuBlockIndex::ExtendedSettings, 15 + i);
    flags.cylinders = value(EcuBlockIndex::GasParameters, 1);
    ASSERT_FALSE(holds([&](int i) { return flags.setup(i); })) << "the set-up must differ from what the ECU holds";
    diagnosis->cmd_diagexec_Click(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(holds([&](int i) { return flags.setup(i); }));

    // The search runs inside the session tick's own waits, so the STOP
    // comes from a timer that fires there.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (state->session.SessionState == SessionStates::Connecting)
            stopPortSearch(*state);
    });
    stop.start(20);
    control("silent_after_frames = 0\r\n");
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Offline; }, 60000));
    stop.stop();
    ASSERT_TRUE(until([&] { return wizard->CMD_Ex->isEnabled(); }));
    const int beepsBefore = beeps;
    clickRow(3); // the ECU still holds the set-up
    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_EQ(wizard->model().Step, 60);
    wizard->CMD_Ex->click();
    ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(holds([&](int i) { return flags.restored(i); })) << "the local image";
    EXPECT_FALSE(state->requests.Block15RestoresOwed.isEmpty());
}

// The same, then the reconnection: the restore it posts is refused, so it
// stays owed to the ECU connected.
void DiagnosisOnStandIn::leaveTheRestoreOwedWhileConnected(CylinderFlags& flags)
{
    ASSERT_NO_FATAL_FAILURE(leaveTestSixSetUpInTheEcu(flags));
    control("silent_after_frames = -1\r\nrefused_commands = 6F\r\n");
    state->session.ConnectRequested = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(until([&] { return !state->requests.Block15RestoreDue; }));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(state->requests.Block15RestoresOwed.isEmpty());
    ASSERT_TRUE(theEcuHolds([&](int i) { return flags.setup(i); }));
    control("refused_commands = \r\n");
}

// After the reconnection's download the owed restore is written to the ECU,
// which a further download then reads back.
TEST_F(DiagnosisOnStandIn, ARestoreMadeWhileTheLinkWasDownReachesTheEcuAfterTheReconnection)
{
    CylinderFlags flags;
    ASSERT_NO_FATAL_FAILURE(leaveTestSixSetUpInTheEcu(flags));
    const auto restored = [&](int i) { return flags.restored(i); };

    // Closing now would leave the set-up in the ECU: the installer is asked.
    const ClsLingue& d = state->language.LanguageDictionary;
    const QString question = d.currentText(d.findEntry(QStringLiteral("[Frm_Wizard]")) + 83);
    ASSERT_FALSE(question.isEmpty());
    prompts.shown.clear();
    prompts.answers = {UserPrompts::Answer::No};
    window->close();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, question);
    EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::YesNo);
    EXPECT_EQ(state->session.ExitRequested, 0);
    EXPECT_TRUE(window->isVisible());

    control("silent_after_frames = -1\r\n");
    state->session.ConnectRequested = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(until([&] { return state->requests.Block15RestoresOwed.isEmpty(); }));
    ASSERT_TRUE(settled());

    state->session.LinkLost = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Offline; }));
    state->session.ConnectRequested = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(holds(restored)) << "read back from the ECU";
}

// Another ECU found at the reconnection gets nothing of the restore owed to
// the first one, which still gets it when it is connected again.
TEST_F(DiagnosisOnStandIn, ARestoreOwedToOneEcuIsNotWrittenIntoAnotherOne)
{
    CylinderFlags flags;
    ASSERT_NO_FATAL_FAILURE(leaveTestSixSetUpInTheEcu(flags));
    const auto setup = [&](int i) { return flags.setup(i); };
    const auto restored = [&](int i) { return flags.restored(i); };
    const QByteArray firstEcu = state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply;

    control("silent_after_frames = -1\r\nidentity = S8\r\n");
    state->session.ConnectRequested = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(settled());
    ASSERT_NE(state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply, firstEcu);
    EXPECT_FALSE(state->requests.Block15RestoresOwed.isEmpty());
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    EXPECT_TRUE(holds(setup)) << "the other ECU, read back, keeps its own values";

    control("silent_after_frames = -1\r\nidentity = S5\r\n");
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_EQ(state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply, firstEcu);
    ASSERT_TRUE(until([&] { return state->requests.Block15RestoresOwed.isEmpty(); }));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    EXPECT_TRUE(holds(restored)) << "the first ECU, read back, has its values again";
}

// The installer-log record of a settings write belongs in the log of the
// ECU the write was made on: another ECU found before the next page change
// gets none, the first one gets it when it is connected again.
TEST_F(DiagnosisOnStandIn, TheInstallerLogRecordOfAWriteGoesOnlyToTheEcuItWasMadeOn)
{
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    const QByteArray firstEcu = state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply;
    const QByteArray logBefore = state->link.EcuBlocks[EcuBlockIndex::InstallerLog].LastReply;
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));
    ASSERT_TRUE(state->startup.values.EcuWrittenSincePageChange);

    control("identity = S8\r\n");
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_NE(state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply, firstEcu);
    window->SelezioneScheda(0);
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::InstallerLog].LastReply, logBefore)
        << "read back: the other ECU's log has no record";

    control("identity = S5\r\n");
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_EQ(state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply, firstEcu);
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(state->startup.values.EcuWrittenSincePageChange);
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    EXPECT_NE(state->link.EcuBlocks[EcuBlockIndex::InstallerLog].LastReply, logBefore)
        << "read back: the first ECU's log has the record";
}

// A guided test running across a search that finds another ECU ends with
// the download: nothing of it is written into that ECU, and the ECU the
// set-up went into gets its values back when it is connected again.
TEST_F(DiagnosisOnStandIn, TheExitOfATestLeftOpenOverAnotherEcuWritesNothingIntoIt)
{
    window->SelezioneScheda(22);
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));
    const QList<ParamPatch> firstEcuOwn = heldByTheEcu(distinctSettings());
    ASSERT_EQ(firstEcuOwn, distinctSettings());
    const QByteArray firstEcu = identification();
    clickRow(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());

    control("identity = S8\r\n");
    ASSERT_NO_FATAL_FAILURE(connectFromTheSettingsPage());
    ASSERT_NE(identification(), firstEcu);
    const QList<ParamPatch> otherEcuOwn = heldByTheEcu(distinctSettings());
    ASSERT_NE(otherEcuOwn, firstEcuOwn);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    ASSERT_NO_FATAL_FAILURE(theTestHasEnded());
    EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK15), 0);
    EXPECT_EQ(heldByTheEcu(distinctSettings()), otherEcuOwn) << "the other ECU, read back, keeps its own values";
    EXPECT_FALSE(state->requests.Block15RestoresOwed.isEmpty());

    control("identity = S5\r\n");
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_EQ(identification(), firstEcu);
    ASSERT_TRUE(until([&] { return state->requests.Block15RestoresOwed.isEmpty(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldByTheEcu(distinctSettings()), firstEcuOwn) << "the first ECU, read back, has its values again";
}

// The installer presses Exit on a test left open while the program searches
// for the ECU that fell silent, and the search finds another ECU: it gets no
// block-15 write, and the restore stays owed to the first one.
TEST_F(DiagnosisOnStandIn, AnExitPressedDuringTheSearchWritesNothingIntoTheEcuFound)
{
    window->SelezioneScheda(22);
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));
    const QByteArray firstEcu = identification();
    clickRow(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    const QList<ParamPatch> setUp = heldByTheEcu(distinctSettings());
    ASSERT_NE(setUp, distinctSettings());
    RecordingLinkChannel& sent = recordLinkRequests(*state);

    bool pressed = false;
    bool answering = false;
    QElapsedTimer sincePress;
    QTimer installer;
    installer.setInterval(20);
    QObject::connect(&installer, &QTimer::timeout, [&] {
        if (answering || state->session.SessionState != SessionStates::Connecting)
            return;
        if (!pressed && wizard->CMD_Ex->isEnabled()) {
            pressed = true;
            sincePress.start();
            QTest::mouseClick(wizard->CMD_Ex, Qt::LeftButton);
            return;
        }
        // Once the wizard has taken the Exit, the cable goes into another ECU
        // (in any case after a while, so that the search ends).
        if (pressed && (!wizard->isVisible() || sincePress.elapsed() > 5000))
            answering = program.standIn.writeControl("identity = S8\r\nsilent_after_frames = -1\r\n");
    });
    installer.start();
    control("silent_after_frames = 0\r\n");
    ASSERT_TRUE(until([&] { return answering; }, 60000));
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    installer.stop();
    ASSERT_TRUE(settled());
    ASSERT_NE(identification(), firstEcu);
    EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK15), 0);
    EXPECT_EQ(heldByTheEcu(distinctSettings()), setUp) << "the ECU found, read back, keeps what it held";
    EXPECT_FALSE(state->requests.Block15RestoresOwed.isEmpty());
}

// A restore owed to one ECU stays owed while another ECU's test leaves a
// restore owed to that one too: each ECU gets its own when it is connected.
TEST_F(DiagnosisOnStandIn, RestoresOwedToTwoEcusEachReachTheirOwnEcu)
{
    CylinderFlags firstFlags;
    ASSERT_NO_FATAL_FAILURE(leaveTestSixSetUpInTheEcu(firstFlags));
    const QByteArray firstEcu = identification();
    control("silent_after_frames = -1\r\nidentity = S8\r\n");
    state->session.ConnectRequested = 1;
    ASSERT_TRUE(until([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(settled());
    ASSERT_NE(identification(), firstEcu);
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));
    CylinderFlags otherFlags;
    ASSERT_NO_FATAL_FAILURE(leaveTestSixSetUpInTheEcu(otherFlags));

    const auto connectAs = [&](const QByteArray& identity) {
        control("silent_after_frames = -1\r\nidentity = " + identity + "\r\n");
        ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
        ASSERT_TRUE(until([&] { return !state->requests.Block15RestoreDue; }));
        ASSERT_TRUE(settled());
    };
    ASSERT_NO_FATAL_FAILURE(connectAs("S5"));
    ASSERT_EQ(identification(), firstEcu);
    EXPECT_TRUE(theEcuHolds([&](int i) { return firstFlags.restored(i); })) << "the first ECU, read back";
    ASSERT_NO_FATAL_FAILURE(connectAs("S8"));
    ASSERT_NE(identification(), firstEcu);
    EXPECT_TRUE(theEcuHolds([&](int i) { return otherFlags.restored(i); })) << "the other ECU, read back";
    EXPECT_TRUE(state->requests.Block15RestoresOwed.isEmpty());
}

// The restore owed to an ECU was refused there; a second test 6 on it saves
// what the ECU holds, the first set-up: its exit gives the ECU back the
// values from before the first one.
TEST_F(DiagnosisOnStandIn, ASecondTestOverAnOwedRestoreEndsWithTheValuesFromBeforeTheFirst)
{
    CylinderFlags flags;
    ASSERT_NO_FATAL_FAILURE(leaveTheRestoreOwedWhileConnected(flags));

    clickRow(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(leaveTheWizard());
    EXPECT_TRUE(state->requests.Block15RestoresOwed.isEmpty());
    EXPECT_TRUE(theEcuHolds([&](int i) { return flags.restored(i); })) << "read back";
}

// Writes on two ECUs before either page change: each ECU's log gets its own
// record, the first one's at the first page change after it is connected
// again. (The stand-in keeps one log for both identities, so the records
// are told apart by the identity they were sent to.)
TEST_F(DiagnosisOnStandIn, EachEcuWrittenBeforeAPageChangeGetsItsOwnInstallerLogRecord)
{
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    const QByteArray firstEcu = identification();
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));

    control("identity = S8\r\n");
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_NE(identification(), firstEcu);
    QList<ParamPatch> otherSettings = distinctSettings();
    for (ParamPatch& p : otherSettings)
        p.value += 10;
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(otherSettings));
    qsizetype mark = sent.requests.size();
    window->SelezioneScheda(0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK17, mark), 1) << "the other ECU's record";
    EXPECT_TRUE(state->startup.values.EcuWrittenSincePageChange) << "the first ECU's record is still owed";

    control("identity = S5\r\n");
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_EQ(identification(), firstEcu);
    mark = sent.requests.size();
    window->SelezioneScheda(22);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK17, mark), 1) << "the first ECU's record";
    EXPECT_FALSE(state->startup.values.EcuWrittenSincePageChange);
    EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::InstallerLog), state->link.EcuBlocks[EcuBlockIndex::InstallerLog].Values)
        << "read back: the first ECU's log holds the record";
}

// The installer's own production-data write gives the ECU a new week, a
// field of its identity: the restore owed to it still follows it, whether
// owed since a lost link or held by a test still open.
TEST_F(DiagnosisOnStandIn, ARestoreOwedToAnEcuFollowsItAcrossItsProductionDataWrite)
{
    CylinderFlags flags;
    ASSERT_NO_FATAL_FAILURE(leaveTheRestoreOwedWhileConnected(flags));
    const auto setup = [&](int i) { return flags.setup(i); };
    const auto restored = [&](int i) { return flags.restored(i); };
    ASSERT_NO_FATAL_FAILURE(rewriteTheWeek());
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    ASSERT_TRUE(until([&] { return state->requests.Block15RestoresOwed.isEmpty(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(theEcuHolds(restored)) << "owed since the lost link: read back, the ECU has its values again";

    // A test still open over the write.
    clickRow(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(holds(setup));
    ASSERT_NO_FATAL_FAILURE(rewriteTheWeek());
    ASSERT_NO_FATAL_FAILURE(leaveTheWizard());
    EXPECT_TRUE(state->requests.Block15RestoresOwed.isEmpty());
    EXPECT_TRUE(theEcuHolds(restored)) << "held by the open test: read back, the ECU has its values again";
}

// The answer to the production-data write is lost: the ECU may have taken
// the new week or not. The restore owed to it stays with it until the
// reconnection's download tells which, and then reaches it either way.
struct LostProductionAnswer {
    const char* name;
    quint8 lostFrame;
    bool taken;
};

class AProductionDataWriteWhoseAnswerIsLost : public DiagnosisOnStandIn,
                                              public ::testing::WithParamInterface<LostProductionAnswer> {};

TEST_P(AProductionDataWriteWhoseAnswerIsLost, LeavesTheOwedRestoreWithTheEcu)
{
    CylinderFlags flags;
    ASSERT_NO_FATAL_FAILURE(leaveTheRestoreOwedWhileConnected(flags));
    // The stand-in looks at its control file ten times a second: taken
    // before the lost answer's own line replaces it.
    QTest::qWait(400);

    const qint32 weekBefore = value(EcuBlockIndex::ProductionData, Week);
    const qint32 week = nextWeek();
    const quint32 downloads = state->session.ExtendedSettingsReplaced;
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    OneLostAnswer lose(program.standIn, GetParam().lostFrame);
    sent.fault = [&](const LinkRequest& r) {
        lose.see(r);
        return RecordingLinkChannel::Fault::None;
    };
    const auto unhook = qScopeGuard([&] { sent.fault = nullptr; });
    ASSERT_NO_FATAL_FAILURE(typeANewWeek(week));
    ASSERT_TRUE(until(
        [&] {
            return state->session.ExtendedSettingsReplaced != downloads
                && state->session.SessionState == SessionStates::Online;
        },
        60000));
    ASSERT_TRUE(lose.lost());
    sent.fault = nullptr;
    ASSERT_TRUE(until([&] { return !state->requests.Block15RestoreDue; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::ProductionData)[Week], GetParam().taken ? week : weekBefore)
        << "read back";
    EXPECT_TRUE(state->requests.Block15RestoresOwed.isEmpty()) << "nothing left for the close to ask about";
    EXPECT_TRUE(theEcuHolds([&](int i) { return flags.restored(i); })) << "read back, the ECU has its values again";
}

INSTANTIATE_TEST_SUITE_P(
    SettingsPage, AProductionDataWriteWhoseAnswerIsLost,
    ::testing::Values(LostProductionAnswer {"TheEcuTookTheWeek", CMD_STORE, true},
                      LostProductionAnswer {"TheEcuKeptItsWeek", CMD_WRITE_BLK5, false}),
    [](const ::testing::TestParamInfo<LostProductionAnswer>& info) { return std::string(info.param.name); });

TEST_F(DiagnosisOnStandIn, TheIdlePointReadsBackInTheDescriptor)
{
    control("rpm = 1100\r\nload = 300\r\n");
    ASSERT_TRUE(until([&] { return value(EcuBlockIndex::LiveData, 48) == 300; }));
    CmdWizNOOBDMin_Click(*state);
    ASSERT_TRUE(wizard->isVisible());
    ASSERT_TRUE(until([&] { return !wizard->CMD_No->isEnabled(); }));
    wizard->CMD_Si->click();
    ASSERT_TRUE(until([&] { return wizard->model().Step == 152; }, 30000)) << wizard->model().view().caption.toStdString();
    ASSERT_TRUE(until([&] { return wizard->CMD_No->isEnabled(); }));
    save(wizard, "wizard_idle_point_found");
    const qint32 row = wizard->model().SampleSum;
    const qint32 column = wizard->model().TableRow;
    wizard->CMD_Si->click();
    ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(quint8(state->map.MapDescriptor[11]), row);
    EXPECT_EQ(quint8(state->map.MapDescriptor[5]), column);
}


// While test 4 or 6 holds its set-up, every other start is refused and the
// wizard cannot be closed but by its Exit, whose restore leaves the ECU as
// it was. A start over a test without a set-up begins the new test whole.
TEST_F(DiagnosisOnStandIn, ALeftSetUpComesBackWhateverTheInstallerClicksMeanwhile)
{
    window->SelezioneScheda(22);
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));
    const QList<ParamPatch> before = held(distinctSettings());
    ASSERT_EQ(before, distinctSettings());
    const qint32 cylinders = value(EcuBlockIndex::GasParameters, 1);
    auto* obd = dynamic_cast<FrmObd*>(state->forms.FrmObd);
    ASSERT_NE(obd, nullptr);

    const auto closeBox = [&] { wizard->close(); };
    const auto programClose = [&] { window->close(); };
    const auto idleLearning = [&] {
        window->SelezioneScheda(7);
        click(obd->CmdWizNOOBDMin);
        window->SelezioneScheda(22);
    };
    struct Case {
        const char* name;
        int row;
        std::vector<std::function<void()>> refused;
    };
    const Case cases[] {
        {"test 4, then test 1's row", 3, {[&] { clickRow(0); }}},
        {"test 4, then test 6's row", 3, {[&] { clickRow(5); }}},
        {"test 6, then its own row, test 4's row, the close box and the program's close", 5,
         {[&] { clickRow(5); }, [&] { clickRow(3); }, closeBox, programClose}},
        {"test 6, then the OBD page's idle learning", 5, {idleLearning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(c.row);
        ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
        ASSERT_TRUE(settled());
        ASSERT_NE(held(before), before) << "the set-up is in the ECU";
        const qint16 step = wizard->model().Step;
        const QString title = wizard->model().TitleDia;
        const auto rows = state->session.GuidedTestStates;
        const quint32 writes = state->requests.Block15EcuWrites;
        for (const std::function<void()>& refused : c.refused) {
            const int beepsBefore = beeps;
            refused();
            ASSERT_TRUE(settled());
            EXPECT_EQ(beeps, beepsBefore + 1);
            EXPECT_TRUE(wizard->isVisible());
            EXPECT_EQ(state->session.ExitRequested, 0);
        }
        EXPECT_EQ(wizard->model().Step, step);
        EXPECT_EQ(wizard->model().TitleDia.toStdString(), title.toStdString());
        EXPECT_EQ(state->session.GuidedTestStates, rows);
        EXPECT_EQ(state->requests.Block15EcuWrites, writes);
        ASSERT_NO_FATAL_FAILURE(leaveTheWizard());
        EXPECT_EQ(state->requests.Block15EcuWrites, writes + 1) << "one restore";
        ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
        EXPECT_EQ(held(before), before);
    }

    // Test 1 holds nothing: test 6's row starts test 6 from its set-up.
    clickRow(0);
    ASSERT_TRUE(until([&] { return wizard->CMD_Si->isEnabled(); }));
    clickRow(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(value(EcuBlockIndex::ExtendedSettings, 15 + i), i < cylinders ? 1 : 0) << i;
    ASSERT_NO_FATAL_FAILURE(leaveTheWizard());
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    EXPECT_EQ(held(before), before);
}

// The installer's close arrives after the tick that posted the restore and
// before the session tick has sent it: it is refused until the restore has
// reached the ECU, and accepted after that.
TEST_F(DiagnosisOnStandIn, TheProgramDoesNotCloseOverAPostedRestore)
{
    window->SelezioneScheda(22);
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(distinctSettings()));
    const QList<ParamPatch> before = held(distinctSettings());
    clickRow(3);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());

    struct CloseOnHide final : QObject {
        explicit CloseOnHide(QWidget* w) : mainWindow(w) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                mainWindow->close();
            return false;
        }
        QWidget* mainWindow;
    } closeOnHide(window);
    wizard->installEventFilter(&closeOnHide);
    const int beepsBefore = beeps;
    click(wizard->CMD_Ex);
    ASSERT_TRUE(until([&] { return !wizard->isVisible(); }));
    wizard->removeEventFilter(&closeOnHide);
    EXPECT_EQ(beeps, beepsBefore + 1);
    ASSERT_EQ(state->session.ExitRequested, 0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(wizard->refuseInstallerClose());
    ASSERT_NO_FATAL_FAILURE(readTheEcuBack());
    EXPECT_EQ(held(before), before);
}

// Offline, test 4 or 6 puts its set-up into the opened file's copy of block
// 15; the connection's download replaces that copy with the ECU's own
// values, and the ECU keeps them, the test ending with that download. A
// set-up that reached the ECU is still restored after a new connection.
TEST_F(DiagnosisOnStandIn, AnOfflineSetUpEndsWithTheDownloadAndTheEcuKeepsItsOwnValues)
{
    window->SelezioneScheda(22);
    const QList<ParamPatch> ecuOwn = distinctSettings();
    const QString file = QStringLiteral("ACME_Offline.cmx");
    ASSERT_TRUE(QFile::copy(program.standIn.preset(), state->startup.paths.DataFolder + file));

    struct Case {
        const char* name;
        bool offline;
        int row;
    };
    const Case cases[] {
        {"test 4 offline", true, 3},
        {"test 6 offline", true, 5},
        {"test 4 in the ECU", false, 3},
        {"test 6 in the ECU", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(writeToTheEcu(ecuOwn));
        if (c.offline) {
            ASSERT_NO_FATAL_FAILURE(workOfflineOn(file));
            ASSERT_NE(held(ecuOwn), ecuOwn) << "the file's own values";
        }
        clickRow(c.row);
        ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
        ASSERT_TRUE(settled());
        ASSERT_NO_FATAL_FAILURE(connectFromTheSettingsPage());
        // Offline the download's copy replaced the set-up; in the ECU the
        // test ended with the download and gave the ECU its values back.
        ASSERT_EQ(held(ecuOwn), ecuOwn);
        // The test ends with the download: nothing of it goes on in the ECU.
        ASSERT_NO_FATAL_FAILURE(theTestHasEnded());
        EXPECT_EQ(heldByTheEcu(ecuOwn), ecuOwn);
        EXPECT_EQ(beeps, 0);
    }

    // Nothing is owed either when the installer closes the program over
    // the test: it closes without a block-15 write.
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(ecuOwn));
    ASSERT_NO_FATAL_FAILURE(workOfflineOn(file));
    clickRow(5);
    ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(connectFromTheSettingsPage());
    EXPECT_EQ(heldByTheEcu(ecuOwn), ecuOwn);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    window->close();
    ASSERT_TRUE(until([&] { return !window->isVisible(); }));
    EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK15), 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

}

namespace {

// Offline, another file opened over a test's set-up replaces the copy the
// set-up went into: leaving the test writes nothing of the first file's
// values into the second's.
TEST_F(DiagnosisOnStandIn, AnOfflineSetUpEndsWithAnotherFileOpenedOverIt)
{
    window->SelezioneScheda(22);
    const QList<ParamPatch> secondOwn = distinctSettings();
    const QString first = QStringLiteral("ACME_First.cmx");
    const QString second = QStringLiteral("ACME_Second.cmx");
    ASSERT_TRUE(QFile::copy(program.standIn.preset(), state->startup.paths.DataFolder + first));
    ASSERT_NO_FATAL_FAILURE(writeToTheEcu(secondOwn));
    ASSERT_TRUE(SaveMemoryToConfigurationFile(*state, state->startup.paths.DataFolder + second));
    for (const int row : {3, 5}) {
        SCOPED_TRACE(row == 3 ? "test 4" : "test 6");
        if (state->session.SessionState == SessionStates::Offline)
            ASSERT_NO_FATAL_FAILURE(openOffline(first));
        else
            ASSERT_NO_FATAL_FAILURE(workOfflineOn(first));
        ASSERT_NE(held(secondOwn), secondOwn) << "the first file's own values";
        clickRow(row);
        ASSERT_TRUE(until([&] { return wizard->model().holdsTestSetup(); }));
        ASSERT_TRUE(settled());
        ASSERT_NO_FATAL_FAILURE(openOffline(second));
        ASSERT_EQ(held(secondOwn), secondOwn) << "the second file's copy";
        EXPECT_FALSE(wizard->model().holdsTestSetup());
        ASSERT_NO_FATAL_FAILURE(leaveTheWizard());
        ASSERT_TRUE(settled());
        EXPECT_EQ(held(secondOwn), secondOwn);
        EXPECT_EQ(beeps, 0);
    }
}

// Page-down clicks on the error list's scroll bar bring its last row wholly
// into view, and every column fits beside the bar, at the size the window
// opens with and on a 1600 x 1000 desktop.
TEST_F(DiagnosisOnStandIn, EveryErrorRowCanBeScrolledIntoView)
{
    for (const QSize size : {QSize(), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        if (size.isValid()) {
            window->showNormal();
            window->resize(size);
        }
        window->SelezioneScheda(11);
        ASSERT_TRUE(settled());
        QTableWidget* grid = errors->GrdErr;
        QScrollBar* bar = grid->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        for (int click = 0; click < 50 && bar->value() < bar->maximum(); ++click)
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                              scrollBarPart(*bar, QStyle::SC_ScrollBarAddPage).center());
        ASSERT_EQ(bar->value(), bar->maximum());
        int last = grid->rowCount() - 1;
        while (last > 0 && grid->isRowHidden(last))
            --last;
        const QRect lastRow = grid->visualRect(grid->model()->index(last, 1));
        EXPECT_GE(lastRow.top(), 0);
        EXPECT_LE(lastRow.bottom(), grid->viewport()->height() - 1);
        int columns = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            columns += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
        EXPECT_LE(columns, grid->viewport()->width());
        save(window, size.isValid() ? "error_page_1600x1000" : "error_page_scrolled");
    }
}

}
