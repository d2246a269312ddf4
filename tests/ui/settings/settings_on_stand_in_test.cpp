// The settings page, the start menu and the language bar beside the real main
// window, on the stand-in link server with its simulated ECU. The main window
// does not build these pages yet, so the test builds them and registers them
// as the main window would.
#include "access/access_passwords.h"
#include "editions/edition.h"
#include "link/firmware_id.h"
#include "shell/page_entry/page_preparation.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "support/key_stroke.h"
#include "support/recording_prompts.h"
#include "support/stand_in_window.h"
#include "ui/controls/lv_button.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_veplanguage.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/settings/frm_lotto.h"
#include "ui/settings/frm_misc.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/mdi_frm.h"
#include "forms/frm_firmware_ops.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

struct RecordingFirmwarePage final : FrmFirmwareOps {
    void SetLblInfoCaption(const QString& text) override { info = text; }
    QString info;
};

class SettingsOnStandIn : public StandInWindowTest {
protected:
    // The pages are built on `*state`, so startProgram must have succeeded first; the macro ends
    // SetUp if it failed, which a fatal failure inside the called function would not do by itself.
    // Registration comes before the wait, because the session runs during it and may already call
    // the pages.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition()));
        // Registered before the first session tick runs.
        settings = std::make_unique<FrmMisc>(*state);
        menu = std::make_unique<FRM_VEPMenu>(*state);
        bar = std::make_unique<FRM_VEPLanguage>(*state);
        preparation = std::make_unique<PagePreparation>(*state);
        state->forms.FrmMisc = settings.get();
        state->forms.FRM_VEPMenu = menu.get();
        state->forms.FRM_VEPLanguage = bar.get();
        state->forms.FrmFirmware = &firmware;
        state->forms.PagePreparation = preparation.get();
        settings->ElencaSelezionaLingue();
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 2; }, 60000));
    }

    QString root() const { return program.standIn.root(); }
    // A file that cannot be opened reads as "<missing>", so a failed comparison tells it from an
    // empty file.
    QByteArray read(const QString& relative) const
    {
        QFile file(QDir(root()).filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Declared before the pages and so destroyed after them.
    RecordingFirmwarePage firmware;
    std::unique_ptr<FrmMisc> settings;
    std::unique_ptr<FRM_VEPMenu> menu;
    std::unique_ptr<FRM_VEPLanguage> bar;
    std::unique_ptr<PagePreparation> preparation;
};

}

TEST_F(SettingsOnStandIn, TheEcuInformationShowsTheSimulatedEcusVersion)
{
    // Selecting page 10 is what fills the firmware text and the boxes here; the test makes no
    // direct call for it.
    window->SelezioneScheda(10);
    const QByteArray ecuId = state->link.EcuBlocks[0].LastReply;
    const QString version = FormatFirmwareVersion(ecuId);
    // An unreadable reply would give zeros on both sides and the comparison below would pass, so
    // that case is ruled out first.
    ASSERT_NE(version, "00.00 - 00/00/0000");
    EXPECT_TRUE(firmware.info.contains(version)) << firmware.info.toStdString();
    // Box 6 shows field 6 of the block, the same index on both sides.
    EXPECT_EQ(settings->Lotto->Text1[6]->text(), QString::number(state->link.EcuBlocks[5].Values[6]));
    // At the standard level there is no replay.
    EXPECT_TRUE(settings->CmdReplay->isHidden());
}

TEST_F(SettingsOnStandIn, APortChoiceIsStoredAndReconnects)
{
    window->SelezioneScheda(10);
    EXPECT_EQ(settings->OptCom[0]->text(), "Usb");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(settings->OptCom[0], &press);
    EXPECT_EQ(read("bin/PortCom.ini"), "0\r\n");
    // Still 1 here because sendEvent returns without running the event loop, so no session tick
    // has taken the request yet.
    EXPECT_EQ(state->session.ConnectRequested, 1);
    // A new connection identifies the ECU again.
    state->link.EcuBlocks[0].LastReply.clear();
    EXPECT_TRUE(waitFor(
        [&] {
            // State 2 alone proves nothing, as the session was in it before the click. The request
            // must also have been taken, and the reply cleared above must have been filled again
            // by a new identification.
            return state->session.ConnectRequested == 0 && state->session.SessionState == 2
                   && !state->link.EcuBlocks[0].LastReply.isEmpty();
        },
        60000));
}

TEST_F(SettingsOnStandIn, TheOfflineButtonGoesOffline)
{
    // The click just raises a flag; a later session tick moves to state 4, hence the wait.
    settings->CmdRun->click();
    EXPECT_TRUE(waitFor([&] { return state->session.SessionState == 4; }, 5000));
}

TEST_F(SettingsOnStandIn, AtFullAccessTheReplayGoesOfflineWithTheTraceLoaded)
{
    AccessPasswordStore store;
    // The hash is made from the upper-case word while the dialog below is given the lower-case
    // one, so the login has to ignore case. The store must be saved before the login reads it.
    store.setHash(AccessPassword::FullAccessPassword, hashPassword(QStringLiteral("WRENCHY"), 64));
    ASSERT_TRUE(saveAccessPasswords(accessPasswordsPath(root()), store));
    menu->Image1_MouseUp(7);
    ASSERT_TRUE(menu->loginDialog());
    menu->loginDialog()->Text1->setText(QStringLiteral("wrenchy"));
    keyStroke(*menu->loginDialog()->Text1, Qt::Key_Return);
    // The rest depends on this level: at the standard one the replay button stays hidden.
    ASSERT_EQ(state->shell.AccessLevel, AccessLevelFull);

    // The level is raised before the page is selected, so the selection can bring the replay
    // button into view.
    window->SelezioneScheda(10);
    EXPECT_FALSE(settings->CmdReplay->isHidden());
    const QString trace = QDir(root()).filePath("trace.vfl");
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The "R" lines give one frame and one time each: 12 and 40 are kept with their frames, while
    // the "T" line at 10 adds neither.
    file.write("header\r\n10 T 4102032161\r\n12 R 4201630C00\r\n40 R 4201630C01\r\n");
    file.close();
    settings->setReplayFileChooser([&](QWidget*, const QString&, const QString&) { return trace; });
    settings->CmdReplay->click();
    EXPECT_TRUE(waitFor([&] { return state->session.SessionState == 4; }, 5000));
    EXPECT_EQ(state->replay.ReplayFrames, (QStringList {"4201630C00", "4201630C01"}));
    EXPECT_EQ(state->replay.ReplayTimes, (QList<qint32> {12, 40}));
}

TEST_F(SettingsOnStandIn, TheLanguageChangeReachesTheMainWindowsBarsAndPersists)
{
    const ClsLingue& dictionary = state->language.LanguageDictionary;
    // Language 1 must exist, or the lookups below would have no second text to compare with.
    ASSERT_GE(dictionary.UboundLingue(), 1);
    state->shell.CurrentPage = 10;
    settings->BUT_Lang_Click(1);
    EXPECT_EQ(dictionary.IdLingua(), 1);
    EXPECT_EQ(read("lng/dmx.con"), "1\r\n");
    // Texts are addressed by their distance from the section row, so the expected captions follow
    // the dictionary in use instead of fixed words. The first label sits at + 1, and button 3 of
    // the menu at + 4.
    const int section = dictionary.findEntry(QStringLiteral("[FrmMisc]"));
    EXPECT_EQ(settings->LblLingua->text(), dictionary.VoceDizionario(1, section + 1));
    const int menuSection = dictionary.findEntry(QStringLiteral("[Start_VEP_FRM_MENU]"));
    EXPECT_EQ(menu->LAB_Title[0]->text(), dictionary.VoceDizionario(1, menuSection + 1));
    // This bar was built by the main window, not by the fixture, so it shows that the change
    // reaches forms beyond the settings page.
    auto* mainBar = static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2));
    EXPECT_EQ(mainBar->button(3)->caption(), dictionary.VoceDizionario(1, menuSection + 4));
    // If both languages had the same text here, the caption check above would pass without any
    // change of language.
    EXPECT_NE(dictionary.VoceDizionario(1, menuSection + 4), dictionary.VoceDizionario(0, menuSection + 4));
}

TEST_F(SettingsOnStandIn, TheShippedSampleManualsAreListedFilteredAndOpened)
{
    window->SelezioneScheda(10);
    QStringList listed;
    for (int i = 0; i < settings->LST_PDF->count(); ++i)
        listed << settings->LST_PDF->item(i)->text();
    listed.sort();
    EXPECT_EQ(listed, (QStringList {"Handbuch_Deutsch.pdf", "Manual_English.pdf"}));

    settings->ImgSelLng_Click();
    ASSERT_TRUE(settings->OtpSelLng->isChecked());
    // Asserted because item(0) is null for an empty list and is dereferenced next.
    ASSERT_EQ(settings->LST_PDF->count(), 1);
    EXPECT_EQ(settings->LST_PDF->item(0)->text(), "Manual_English.pdf");

    QString opened;
    settings->setDocumentOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    settings->LST_PDF->setCurrentRow(0);
    settings->BUT_PDF_Click();
    EXPECT_EQ(opened, QDir(root()).filePath("pdf/Manual_English.pdf"));
    // The path handed to the opener must name a real file, not just match the expected text.
    EXPECT_TRUE(QFileInfo(opened).isFile());
}
