/*
 * Tests the load/save page against a program state filled from sample install data, with the
 * user's files in a scratch folder. Most tests drive the page by clicks, keys or direct calls,
 * then read what it left in the shared state: the pending request number, the path to save or
 * load, the caption and the recorded prompts. Online, a save is posted as request 8; offline it is
 * written at once. A load is posted as request 18 and takes effect when a test runs Timer1_Timer.
 * The state must be prepared before a page is built on it, because the page reads it.
 */
#include "config/config_file.h"
#include "config/config_load.h"
#include "support/dialog_script.h"
#include "support/held_key.h"
#include "support/platform_keys.h"
#include "support/key_stroke.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "editions/edition.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "config/config_lines.h"
#include "session/session_tick.h"
#include "base/hex.h"
#include "config/presets.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/scratch_folder.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/config/frm_veploadsave.h"
#include "ui/config/load_save_steps.h"
#include "ui/controls/lv_button.h"
#include "ui/message_box_prompts.h"
#include "ui/controls/windows_color.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/mdi_frm.h"
#include "support/recording_window.h"
#include "support/config_value_lines.h"
#include "session/offline_config_load.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QMessageBox>
#include <QSet>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Ends in a slash because relative paths are appended to it directly. The tests read the install
// data here and write to the scratch folder instead.
const QString Stage = stagePath("/TorvinOBD/");

// The sample install data of the first edition, the user's files in a
// folder of the test's own.
void prepareSampleState(ProgramState& state, ScratchFolder& dir)
{
    // A prompts object of its own, separate from the recorder the tests inspect, so a message
    // raised during loading does not count among the prompts a test compares as a whole list.
    SilentPrompts quiet;
    EXPECT_TRUE(LoadMessageDictionary(Stage + QStringLiteral("bin/SetObd.ini"), state.link, state.clock, quiet));
    StartupPaths& p = state.startup.paths;
    p.LanguageFolder = Stage + QStringLiteral("lng/");
    p.PresetSuffix = QStringLiteral(".xmx");
    // The folder keeps its closing slash, so a bare file name can be added to it; the search
    // dialog is later expected to receive exactly this string.
    p.DataFolder = dir.path() + QStringLiteral("/");
    p.ManufacturerListPath = dir.filePath(QStringLiteral("Costruttori.txt"));
    // The manufacturer list is copied because the page can recreate it and one test deletes it;
    // neither may touch the sample data.
    QFile::copy(Stage + QStringLiteral("Data/Costruttori.txt"), p.ManufacturerListPath);
    ConfigData& c = state.startup.config;
    // This loads the raw lines only. The keys derived from them are left out here, and
    // OfflineCutFile loads them itself for the family check.
    c.ConfigLines = LoadConfigurationLines(Stage + QStringLiteral("lng/ConfigScObd.ini"), state.clock, quiet);
    // Needs the language folder and preset suffix set above, since those two values tell it which
    // files to list.
    LoadPresetList(p.LanguageFolder, p.PresetSuffix, state.link, c);
    ClsLingue& d = state.language.LanguageDictionary;
    d.setPathDizionario(Stage + QStringLiteral("lng/dmx.diz"));
    // The file naming the current language is written to the scratch folder. Both dictionary paths
    // have to be set before LoadDizionario reads them.
    d.setPathAttualeLingua(dir.writeBytes(QStringLiteral("dmx.con"), "0\r\n"));
    d.LoadDizionario();
}

// The sample install on a program state, with no page made yet.
class SampleProgram : public ::testing::Test, protected TestProgram {
protected:
    // The base class with the state and the member dir are both constructed before this body runs,
    // although dir is declared below it, so both are ready to use here.
    SampleProgram() { prepareSampleState(state, dir); }
    ScratchFolder dir;
};
using LoadSavePageAfterTheSensorPage = SampleProgram;
using LoadSavePageInTheMainWindow = SampleProgram;

// The sensor page owns the pressure-sensor table and loads first; the
// load/save page, loaded after it, takes the table as it stands.
TEST_F(LoadSavePageAfterTheSensorPage, KeepsThePressureSensorTableTheSensorPageBuilt)
{
    // A later listing whose second code is no number: the sensor page keeps
    // the sample's listing and says so.
    state.startup.config.ConfigLines << QStringLiteral("[Tipo sensore pressione]") << QStringLiteral("PS-X|PS-Y")
                                     << QStringLiteral("1|x") << QStringLiteral("06 TORVIN LPG|02 TORVIN CNG");
    // The appended section has x where a number belongs. The constructor must report that through
    // the prompts and still leave the three sensor types of the sample listing.
    const FRM_VEPSensori sensors(state);
    ASSERT_FALSE(prompts.shown.isEmpty());
    // A copy, not a reference, so that a change made by the second page would show up in the
    // comparison.
    const QList<PressureSensorType> built = state.configFiles.PressureSensorTypes;
    ASSERT_EQ(built.size(), 3);

    const FRM_VEPLoadSave page(state);

    EXPECT_EQ(state.configFiles.PressureSensorTypes, built);
    QStringList offered;
    // Starts at 1 because the first entry of the drop-down is not one of the table's sensors; the
    // three table entries follow it in table order.
    for (int k = 1; k < page.cmbSensPress->count(); ++k)
        offered.append(page.cmbSensPress->itemText(k));
    EXPECT_EQ(offered, (QStringList {"PS-A std", "PS-A 4 bar", "PS-B CNG"}));
}

// Fixture for a visible page in an online session. The state lives in the base class and outlives
// the members, and page is declared after main and dir, so it is destroyed before the window and
// folder it works with.
class LoadSavePage : public ::testing::Test, protected TestProgram {
protected:
    LoadSavePage()
    {
        prepareSampleState(state, dir);
        // The recording window stands where the main window would be, so captions and page changes
        // the page asks for end up in main.captions and main.pages.
        state.forms.MDIFrm = &main;
        state.session.SessionState = SessionStates::Online;
        // Built here and not as a plain member, because the constructor needs the prepared state.
        page = std::make_unique<FRM_VEPLoadSave>(state);
        page->resize(800, 467);
        // Without this every isVisible check would be false, since Qt reports a child as visible
        // only when its parents are shown too.
        page->show();
        // Replaces the file dialogs: each call is logged with its kind, folder and filter, and
        // answered with chosen. An empty chosen plays the part of a cancelled dialog.
        page->setFileChooser([this](FRM_VEPLoadSave::Dialog d, QWidget*, const QString& folder, const QString& filter) {
            dialogs.append({d, folder, filter});
            return chosen;
        });
    }

    // Expected messages are looked up in the loaded dictionary: the marker's entry number plus the
    // offset gives the text. Tests thus compare which message was shown and do not repeat its
    // wording.
    QString text(const char* marker, int offset) const
    {
        const ClsLingue& d = state.language.LanguageDictionary;
        return d.currentText(d.findEntry(QString::fromLatin1(marker), 0) + offset);
    }
    QStringList shownTexts() const
    {
        QStringList t;
        for (const auto& s : prompts.shown)
            t.append(s.text);
        return t;
    }
    QStringList listed() const
    {
        QStringList names;
        for (int k = 0; k < page->LstFile->count(); ++k)
            names.append(page->LstFile->item(k)->text());
        return names;
    }
    QStringList presetEntries() const
    {
        QStringList names;
        for (int k = 0; k < page->CmbAlim->count(); ++k)
            names.append(page->CmbAlim->itemText(k));
        return names;
    }
    // Sets the texts directly, past the key filter of the fields, so a test can also put in a name
    // that could not be typed. The maker goes to the save mode's box.
    void fill(const QString& maker, const QString& model, const QString& cylinders = {}, const QString& id = {})
    {
        page->CmbCostruttori->setEditText(maker);
        page->TxtModello->setText(model);
        page->TxtCil->setText(cylinders);
        page->TxtId->setText(id);
    }
    // Writes a small file of key and value lines in turn, enough for the archive to list it and
    // show its note, and returns its path. It is not a full configuration.
    QString saved(const QString& name, const QString& note = QStringLiteral("a note"))
    {
        return dir.writeLines(name, {ConfigKey::Info, QStringLiteral("x"), ConfigKey::Note, note, ConfigKey::Fw, QString()});
    }

    struct DialogCall {
        FRM_VEPLoadSave::Dialog dialog;
        QString folder;
        QString filter;
    };

    ScratchFolder dir;
    RecordingWindow main;
    std::unique_ptr<FRM_VEPLoadSave> page;
    QList<DialogCall> dialogs;
    QString chosen;
};

TEST_F(LoadSavePage, OpensWithEveryModeOffAndEachButtonSwitchesItsFrames)
{
    EXPECT_TRUE(page->CmdSave->isVisible());
    EXPECT_FALSE(page->CmdSave_ON->isVisible());
    EXPECT_FALSE(page->FrmConfigVeicolo->isVisible());
    EXPECT_FALSE(page->FrmReset->isVisible());
    // The caption comes from the dictionary, so it proves the page took its texts from the loaded
    // language.
    EXPECT_EQ(page->LblCmdSave->text(), text("[FrmMisc]", 4));

    page->CmdSave_Click();
    EXPECT_TRUE(page->CmdSave_ON->isVisible());
    EXPECT_TRUE(page->FrmConfigVeicolo->isVisible());
    EXPECT_TRUE(page->FrmArchivio->isVisible());
    // The maker has two boxes: CmbCostruttori in save mode, CmbCostr2 in open mode. The model
    // field is shared and is enabled only while saving.
    EXPECT_TRUE(page->CmbCostruttori->isVisible());
    EXPECT_FALSE(page->CmbCostr2->isVisible());
    EXPECT_TRUE(page->TxtModello->isEnabled());
    // The manufacturers upper-cased, the closing line end adding one empty item.
    QStringList makers;
    for (int k = 0; k < page->CmbCostruttori->count(); ++k)
        makers.append(page->CmbCostruttori->itemText(k));
    EXPECT_EQ(makers, (QStringList {"ACME", "BRAVOCAR", "CITYMOTORS", ""}));

    // Switching straight to another mode must turn the save mode off first, so the plain save
    // button and a hidden vehicle frame are expected. The _ON button then turns its own mode off.
    page->CmdRipristinaTutto_Click();
    EXPECT_TRUE(page->CmdSave->isVisible());
    EXPECT_FALSE(page->FrmConfigVeicolo->isVisible());
    EXPECT_TRUE(page->FrmReset->isVisible());
    page->CmdRipristinaTutto_ON_Click();
    EXPECT_FALSE(page->FrmReset->isVisible());

    page->CmdApriTutto_Click();
    EXPECT_TRUE(page->CmbCostr2->isVisible());
    EXPECT_FALSE(page->TxtModello->isEnabled());
    EXPECT_FALSE(page->LblStar[0]->isVisible());
}

TEST_F(LoadSavePage, ANamedSaveNeedsMakerAndModel)
{
    page->CmdSave_Click();
    fill(QStringLiteral("ACME"), QString());
    page->CmdOk_Click();
    EXPECT_EQ(shownTexts(), QStringList {text("[FrmSalvaAprifile]", 2)});
    // With both fields empty the maker's message appears, not the model's, which fixes the order
    // of the checks: maker first, then model.
    fill(QString(), QString());
    page->CmdOk_Click();
    EXPECT_EQ(shownTexts().last(), text("[FrmSalvaAprifile]", 1));
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(page->CmdSave_ON->isVisible()); // the mode stays on
}

TEST_F(LoadSavePage, OnlineASaveIsPostedWithItsNameNoteAndTheCaptionItWillGive)
{
    page->CmdSave_Click();
    fill(QStringLiteral("acme"), QStringLiteral("Road"));
    page->TXTNote->setPlainText(QStringLiteral("two\nlines"));
    page->CmdOk_Click();
    EXPECT_EQ(state.link.PendingRequest, 8);
    // The name joins maker, model, cylinders and id with underscores. Empty fields keep their
    // separator, so acme, Road and two blanks give acme_Road__.cmx, and the typed case is kept.
    EXPECT_EQ(state.requests.ConfigFileToSave, dir.path() + QStringLiteral("/acme_Road__.cmx"));
    EXPECT_EQ(state.configFiles.ConfigSaveNote, QStringLiteral("two\nlines"));
    // The name waits with the file: the caption takes it once the save has written the file.
    EXPECT_EQ(state.session.CaptionOnSave.path, state.requests.ConfigFileToSave);
    EXPECT_EQ(state.session.CaptionOnSave.suffix, QStringLiteral(" - [acme_Road__.cmx] "));
    EXPECT_TRUE(state.session.CaptionSuffix.isEmpty());
    EXPECT_TRUE(main.captions.isEmpty());
    EXPECT_TRUE(page->CmdSave->isVisible());
}

TEST_F(LoadSavePage, ASaveWhileAnotherRequestRunsSaysSoAndChangesNothing)
{
    // A request already under way. Overwriting its file name here would redirect the running save,
    // so the page must refuse, and the typed mode stays on for another try.
    state.link.PendingRequest = 8;
    state.requests.ConfigFileToSave = QStringLiteral("/running.cmx");
    state.session.CaptionSuffix = QStringLiteral(" - [running.cmx] ");
    page->CmdSave_Click();
    fill(QStringLiteral("ACME"), QStringLiteral("Road"));
    page->CmdOk_Click();
    EXPECT_EQ(shownTexts(), QStringList {text("[FrmSalvaAprifile]", 21)});
    EXPECT_EQ(state.requests.ConfigFileToSave, QStringLiteral("/running.cmx"));
    EXPECT_EQ(state.session.CaptionSuffix, QStringLiteral(" - [running.cmx] "));
    EXPECT_TRUE(main.captions.isEmpty());
    EXPECT_TRUE(page->CmdSave_ON->isVisible());
}

TEST_F(LoadSavePage, OfflineASaveWritesAtOnceFromMemory)
{
    // Offline there is no link to wait for, so the file must exist right after OK, with no session
    // tick run in between.
    state.session.SessionState = SessionStates::Offline;
    page->CmdSave_Click();
    fill(QStringLiteral("ACME"), QStringLiteral("Road"), QStringLiteral("4"), QStringLiteral("7"));
    page->CmdOk_Click();
    const QString path = dir.filePath(QStringLiteral("ACME_Road_4_7.cmx"));
    ASSERT_TRUE(QFile::exists(path));
    // 43 sections, each a key line and a value line, make 86 lines. The existence check above has
    // to be fatal, because the result is dereferenced here.
    EXPECT_EQ(ReadConfigFileLines(path)->size(), 2 * 43);
    EXPECT_EQ(main.captions.last(),
              QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [OFFLINE]  - [ACME_Road_4_7.cmx] "));

    // The same name again asks; Cancel keeps the file and the mode.
    prompts.answers = {UserPrompts::Answer::Cancel};
    // The finished save has switched the mode off, so it is switched on again before the second
    // attempt.
    page->CmdSave_Click();
    fill(QStringLiteral("ACME"), QStringLiteral("Road"), QStringLiteral("4"), QStringLiteral("7"));
    const QByteArray before = ScratchFolder::readBytes(path);
    // The note differs from the saved one, so an overwrite despite Cancel would change the file's
    // bytes and be noticed.
    page->TXTNote->setPlainText(QStringLiteral("changed"));
    page->CmdOk_Click();
    EXPECT_EQ(shownTexts().last(), text("[FrmSalvaAprifile]", 3));
    EXPECT_EQ(ScratchFolder::readBytes(path), before);
    EXPECT_TRUE(page->CmdSave_ON->isVisible());
}

TEST_F(LoadSavePage, NameFieldsTakeOnlyNameCharactersAndPastedNamesAreChecked)
{
    page->CmdSave_Click();
    page->TxtModello->setFocus();
    // Underscore, dot and dash are dropped while typing, the backtick stays: nine keys leave six
    // characters. An underscore in a field would shift the parts when a file name is split again.
    // The note is free text and keeps its underscore.
    QTest::keyClicks(page->TxtModello, QStringLiteral("a_b.c-d`e"));
    EXPECT_EQ(page->TxtModello->text(), QStringLiteral("abcd`e"));
    page->TXTNote->setFocus();
    QTest::keyClicks(page->TXTNote, QStringLiteral("x_y"));
    EXPECT_EQ(page->TXTNote->toPlainText(), QStringLiteral("x_y"));

    // Text put in without typing still has to be a plain name.
    fill(QStringLiteral("../up"), QStringLiteral("Road"));
    // The name ../up would lead out of the data folder. It is refused with its own message before
    // any request is posted.
    page->CmdOk_Click();
    EXPECT_EQ(shownTexts(), QStringList {text("[FrmSalvaAprifile]", 22)});
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(LoadSavePage, TheArchiveListsFiltersShowsAndOpensSavedFiles)
{
    saved(QStringLiteral("ACME_Road_4_77_extra.cmx"), QStringLiteral("first"));
    saved(QStringLiteral("bravo_Van.cmx"));
    saved(QStringLiteral("acme_Other_6_1.CMX"));
    dir.writeBytes(QStringLiteral("ACME_notes.txt"), "x");
    page->CmdApriTutto_Click();
    // Sorted without regard to case, so acme_Other comes before ACME_Road. The suffix .CMX counts
    // as well as .cmx, while the .txt file is left out.
    EXPECT_EQ(listed(), (QStringList {"acme_Other_6_1.CMX", "ACME_Road_4_77_extra.cmx", "bravo_Van.cmx"}));
    page->CmbCostr2->setEditText(QStringLiteral("acme"));
    EXPECT_EQ(listed(), (QStringList {"acme_Other_6_1.CMX", "ACME_Road_4_77_extra.cmx"}));

    // Row 1 is ACME_Road_4_77_extra.cmx. Split at the underscores it fills maker ACME, model Road,
    // cylinders 4 and id 77; the fifth part goes into no field, yet the full file name is the one
    // opened below.
    QTest::mouseClick(page->LstFile->viewport(), Qt::LeftButton, {},
                      page->LstFile->visualItemRect(page->LstFile->item(1)).center());
    EXPECT_EQ(page->TxtCostrut->text(), QStringLiteral("ACME"));
    EXPECT_EQ(page->TxtModello->text(), QStringLiteral("Road"));
    EXPECT_EQ(page->TxtCil->text(), QStringLiteral("4"));
    EXPECT_EQ(page->TxtId->text(), QStringLiteral("77"));
    EXPECT_EQ(page->TXTNote->toPlainText(), QStringLiteral("first"));
    EXPECT_EQ(listed().size(), 2); // showing the file did not refill the list

    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    EXPECT_EQ(state.link.PendingRequest, 18);
    EXPECT_EQ(state.session.ConfigFileToLoad, dir.path() + QStringLiteral("/ACME_Road_4_77_extra.cmx"));
    // The name waits with the file: the caption takes it once the load has taken the file.
    EXPECT_EQ(state.session.CaptionOnLoad.path, state.session.ConfigFileToLoad);
    EXPECT_EQ(state.session.CaptionOnLoad.suffix, QStringLiteral(" - [ACME_Road_4_77_extra.cmx] "));
    EXPECT_TRUE(state.session.CaptionSuffix.isEmpty());
    EXPECT_TRUE(page->CmdApriTutto->isVisible());
}

// The archive as a person uses it: a click on one file, then the arrow keys.
TEST_F(LoadSavePage, AFileChosenWithTheArrowKeysIsShownAndOkTakesIt)
{
    saved(QStringLiteral("ACME_Road_4_1.cmx"), QStringLiteral("note of Road"));
    saved(QStringLiteral("ACME_Van_6_2.cmx"), QStringLiteral("note of Van"));
    // Each case clicks one row and then moves to the other with an arrow key: in open mode from
    // row 0 down to Van, in save mode from row 1 up to Road. The last columns give the maker box,
    // the request number and the path that OK must set.
    const struct {
        LvButton* mode;
        int clicked;
        Qt::Key arrow;
        QLineEdit* maker;
        qint32 request;
        QString* target;
    } cases[] {
        {page->CmdApriTutto, 0, Qt::Key_Down, page->TxtCostrut, 18, &state.session.ConfigFileToLoad},
        {page->CmdSave, 1, Qt::Key_Up, page->CmbCostruttori->lineEdit(), 8, &state.requests.ConfigFileToSave},
    };
    for (const auto& c : cases) {
        const bool open = c.mode == page->CmdApriTutto;
        SCOPED_TRACE(open ? "open mode" : "save mode");
        QTest::mouseClick(c.mode, Qt::LeftButton);
        ASSERT_EQ(listed(), (QStringList {"ACME_Road_4_1.cmx", "ACME_Van_6_2.cmx"}));
        QListWidget* list = page->LstFile;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(c.clicked)).center());
        // No click follows, so the fields must follow the highlighted row itself; otherwise they
        // would still show the clicked file and OK would act on the wrong one.
        QTest::keyClick(list, c.arrow);

        const QString expected = open ? QStringLiteral("ACME_Van_6_2.cmx") : QStringLiteral("ACME_Road_4_1.cmx");
        const QStringList parts = QString(expected).remove(QStringLiteral(".cmx")).split(QLatin1Char('_'));
        EXPECT_EQ(c.maker->text(), parts[0]);
        EXPECT_EQ(page->TxtModello->text(), parts[1]);
        EXPECT_EQ(page->TxtCil->text(), parts[2]);
        EXPECT_EQ(page->TxtId->text(), parts[3]);
        EXPECT_EQ(page->TXTNote->toPlainText(), QStringLiteral("note of ") + parts[1]);

        QTest::mouseClick(page->CmdOk, Qt::LeftButton);
        EXPECT_EQ(state.link.PendingRequest, c.request);
        EXPECT_EQ(*c.target, dir.filePath(expected));
        // Stands in for the session finishing the request. Left pending, it would make the next
        // case's OK be refused as busy.
        state.link.PendingRequest = 0;
    }
}

TEST_F(LoadSavePage, WithNothingHighlightedTheListsFocusOpensNothing)
{
    saved(QStringLiteral("ACME_Road_4_1.cmx"));
    // Keyboard focus is given only within an active window, so the window is activated and waited
    // for before hasFocus is checked.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QTest::mouseClick(page->CmdApriTutto, Qt::LeftButton);
    // Opening the mode puts the focus in the list. Focus without a highlighted row must not count
    // as a choice, so the fields stay empty and OK posts nothing.
    ASSERT_TRUE(page->LstFile->hasFocus());
    EXPECT_TRUE(page->TxtModello->text().isEmpty());
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
}

// The vehicle fields filled as a person does, moving on with Tab.
TEST_F(LoadSavePage, TabAndBacktabMoveThroughTheNameFields)
{
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QTest::mouseClick(page->CmdSave, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), page->CmbCostruttori);
    // Looks up the focused widget for every key, so the keys follow the focus as they would from a
    // real keyboard instead of going to a fixed field.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); };
    const auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    const struct {
        const char* typed;
        QWidget* next;
    } fields[] {
        {"ACME", page->TxtModello},
        {"Roadx", page->TxtCil},
        {"4", page->TxtId},
        {"7", page->TXTNote},
    };
    // The rows are in tab order: each text goes into the field that has the focus, and Tab must
    // then reach the widget named in the same row, ending in the note.
    for (const auto& f : fields) {
        type(QString::fromLatin1(f.typed));
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.next) << f.typed;
    }
    type(QStringLiteral("reducer B"));
    QTest::mouseClick(page->TxtId, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), page->TxtId);
    // Going back may arrive as Backtab or as Tab with Shift held, so one step is made with each:
    // from the id to the cylinders, then to the model.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page->TxtCil);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page->TxtModello);
    // Delete takes the stray letter back, as in any field.
    key(Qt::Key_End);
    key(Qt::Key_Left);
    key(Qt::Key_Delete);

    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    EXPECT_EQ(state.link.PendingRequest, 8);
    // The model was typed as Roadx. End, Left and Delete remove the x, which leaves Road in the
    // file name.
    EXPECT_EQ(state.requests.ConfigFileToSave, dir.filePath(QStringLiteral("ACME_Road_4_7.cmx")));
    EXPECT_EQ(state.configFiles.ConfigSaveNote, QStringLiteral("reducer B"));
}

// A held Space types a space for each repeat in the maker's drop-down, whose
// text box takes its keys through the drop-down, as in the model's box.
TEST_F(LoadSavePage, AHeldSpaceTypesItsRepeatsInTheMakerAndModelBoxesAlike)
{
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QTest::mouseClick(page->CmdSave, Qt::LeftButton);
    // Sends the keys through the platform layer rather than straight to the widget, so the
    // drop-down and the plain box receive them by the same route.
    const auto typed = [](QWidget& box) {
        box.setFocus();
        PlatformKeys keys;
        keys.type(QStringLiteral("LAND"));
        // One press and three repeats make four spaces, which is the gap expected between LAND and
        // ROVER.
        keys.hold(UsKeys::Space, 3);
        keys.type(QStringLiteral("ROVER"));
        EXPECT_TRUE(keys.run());
    };
    typed(*page->CmbCostruttori);
    typed(*page->TxtModello);
    EXPECT_EQ(page->TxtModello->text().toStdString(), "LAND    ROVER");
    EXPECT_EQ(page->CmbCostruttori->currentText().toStdString(), page->TxtModello->text().toStdString());
}

TEST_F(LoadSavePage, DeletingAsksWithTheNameAndShowsTheFirstFileLeft)
{
    saved(QStringLiteral("A_1.cmx"));
    saved(QStringLiteral("B_2_3.cmx"));
    page->CmdApriTutto_Click();
    page->LstFile->setCurrentRow(0);
    // The answers are used in order: No keeps the file at the first attempt, Yes deletes it at the
    // second.
    prompts.answers = {UserPrompts::Answer::No, UserPrompts::Answer::Yes};
    page->CmdCancelFile_Click();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("A_1.cmx"))));
    page->CmdCancelFile_Click();
    EXPECT_EQ(shownTexts().last(), text("[FrmSalvaAprifile]", 17) + QStringLiteral("A_1.cmx?"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("A_1.cmx"))));
    EXPECT_EQ(listed(), QStringList {"B_2_3.cmx"});
    // After the deletion B_2_3.cmx is the first file left. Its parts are B, 2 and 3, so the model
    // field shows 2.
    EXPECT_EQ(page->TxtModello->text(), QStringLiteral("2"));
}

TEST_F(LoadSavePage, TheResetListOffersTheProductsPresetsAndPreselectsTheEcus)
{
    // The value the list is preselected by. With 10, the entry whose name starts with 10 is chosen
    // and its note shown.
    state.link.EcuBlocks[15].Values[47] = 10;
    page->CmdRipristinaTutto_Click();
    EXPECT_EQ(presetEntries(), (QStringList {"02 TORVIN CNG", "06 TORVIN LPG", "10 TORVIN LPG LOWPR"}));
    EXPECT_EQ(page->CmbAlim->currentText(), QStringLiteral("10 TORVIN LPG LOWPR"));
    EXPECT_EQ(page->TuTNote2->text(), QStringLiteral("TORVIN LPG, low-pressure sensor"));

    // Adds the hidden preset 07 to the list. The ECU value 5 matches no entry's number, so nothing
    // may be preselected and the note must be empty.
    state.shell.ShowHiddenConfigurations = -1;
    state.link.EcuBlocks[15].Values[47] = 5;
    page->VisualizzaReset();
    EXPECT_EQ(presetEntries(), (QStringList {"02 TORVIN CNG", "06 TORVIN LPG", "07 TORVIN BOAT LPG", "10 TORVIN LPG LOWPR"}));
    EXPECT_EQ(page->CmbAlim->currentIndex(), -1);
    EXPECT_TRUE(page->TuTNote2->text().isEmpty());

    // A sensor chosen keeps the presets its tag names.
    page->cmbSensPress->setCurrentIndex(3);
    EXPECT_EQ(presetEntries(), QStringList {"02 TORVIN CNG"});
    page->CmbAlim->setCurrentIndex(0);
    // The file to load is the chosen entry's name plus the preset suffix in the language folder. A
    // preset is not a user's file, so it puts no name in the caption.
    page->CmdReset_Click();
    EXPECT_EQ(state.link.PendingRequest, 18);
    EXPECT_EQ(state.session.ConfigFileToLoad, Stage + QStringLiteral("lng/02 TORVIN CNG.xmx"));
    EXPECT_TRUE(state.session.CaptionSuffix.isEmpty());
    EXPECT_FALSE(page->FrmReset->isVisible());
}

TEST_F(LoadSavePage, TheHiddenExportWritesEveryBlock)
{
    EXPECT_FALSE(page->CmdExport->isVisible());
    keyStroke(*page, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(page->CmdExport->isVisible());
    chosen = dir.filePath(QStringLiteral("dump.txt"));
    page->CmdExport->click();
    // 19 lines that do not depend on the blocks, then for each block three lines and one per
    // value: a block of 10 values adds 13.
    int expected = 19;
    for (const EcuBlock& b : state.link.EcuBlocks)
        expected += 3 + int(b.Values.size());
    EXPECT_EQ(ReadConfigFileLines(chosen)->size(), expected);
    EXPECT_EQ(dialogs.last().filter, QStringLiteral("Text Files  (*.txt)|*.txt|All Files  (*.*)|*.*"));
    // The same keys again, on any control, hide it.
    keyStroke(*page->LstFile, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(page->CmdExport->isVisible());
    for (QWidget* control : {static_cast<QWidget*>(page->LstFile), static_cast<QWidget*>(page->CmbAlim),
                             static_cast<QWidget*>(page->CmdOk)}) {
        // The export button is hidden when each round starts. X with the three modifiers shows it
        // from whichever control has the keys, and another letter with the same modifiers hides
        // it, so the next round starts hidden again.
        keyStroke(*control, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(page->CmdExport->isVisible());
        keyStroke(*control, Qt::Key_Y, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        EXPECT_FALSE(page->CmdExport->isVisible());
    }
    // Escape asks the main window for page 16, even when pressed inside a text field.
    QTest::keyClick(page->TxtModello, Qt::Key_Escape);
    EXPECT_EQ(main.pages, QList<int> {16});
}

TEST_F(LoadSavePage, TheSearchDialogsSaveAndOpenWhereTheUserChose)
{
    state.session.SessionState = SessionStates::Offline;
    page->CmdSave_Click();
    chosen = QString();
    page->CmdCerca_Click();
    EXPECT_TRUE(page->CmdSave_ON->isVisible()); // cancelled
    chosen = dir.filePath(QStringLiteral("sub.cmx"));
    // Offline the chosen path is written at once, yet request 8 stays posted until a tick. It has
    // to be cleared below, or the open that follows would be refused as busy.
    page->CmdCerca_Click();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(dialogs.last().filter, QStringLiteral("Config Files  (*.cmx)|*.cmx|All Files  (*.*)|*.*"));
    EXPECT_EQ(dialogs.last().folder, state.startup.paths.DataFolder);
    EXPECT_TRUE(page->CmdSave->isVisible());
    EXPECT_EQ(state.link.PendingRequest, 8);
    state.link.PendingRequest = 0; // the offline tick drops the save request

    page->CmdApriTutto_Click();
    page->CmdCerca_Click();
    EXPECT_EQ(state.link.PendingRequest, 18);
    EXPECT_EQ(state.session.ConfigFileToLoad, chosen);
}

// The page's saving dialogs are Qt's own, whatever the desktop offers.
TEST_F(LoadSavePage, TheSavingDialogsAreQtsOwn)
{
    // With no chooser set, the page falls back to its real dialogs.
    page->setFileChooser({});
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] {
        {"the search's save", [&] {
             page->CmdSave_Click();
             page->CmdCerca_Click();
         }},
        {"the export", [&] { page->CmdExport_Click(); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        bool seen = false;
        bool qtsOwn = false;
        QTimer poll;
        // The dialog blocks inside d.open(), so it can be examined only from a timer that fires in
        // the dialog's own event loop. Until a file dialog is the active modal widget the cast
        // gives null and the poll tries again; reject then lets open() return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            qtsOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->reject();
        });
        poll.start(10);
        d.open();
        // Checked apart from the option, so that a dialog that never appeared is told from one of
        // the wrong kind.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(qtsOwn);
    }
}

// A name typed in the search's save dialog without a suffix is saved as a
// configuration file, which the page's archive and its open dialog list.
TEST_F(LoadSavePage, TheSearchsSaveAddsTheConfigurationSuffixToANameTypedWithout)
{
    page->setFileChooser({});
    QTest::mouseClick(page->CmdSave, Qt::LeftButton);
    // Set up before the click, because the click does not return until the dialog has been
    // answered.
    DialogScript script({{isFileDialog, [](QWidget* dialog) { typeName(dialog, QStringLiteral("mycfg")); }}});
    QTest::mouseClick(page->CmdCerca, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(state.requests.ConfigFileToSave, dir.filePath(QStringLiteral("mycfg.cmx")));
    EXPECT_EQ(state.session.CaptionOnSave.suffix, QStringLiteral(" - [mycfg.cmx] "));
}

TEST_F(LoadSavePage, PictureOfTheSaveModeOnline)
{
    saved(QStringLiteral("ACME_Road_4_77.cmx"));
    saved(QStringLiteral("BRAVOCAR_Van_6_12.cmx"));
    QTest::mouseClick(page->CmdSave, Qt::LeftButton);
    const auto type = [](QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    };
    type(page->CmbCostruttori, QStringLiteral("ACME"));
    type(page->TxtModello, QStringLiteral("Town"));
    type(page->TxtCil, QStringLiteral("4"));
    type(page->TxtId, QStringLiteral("3"));
    type(page->TXTNote, QStringLiteral("Installed 12/2026, reducer B"));
    // Lets pending layout and paint events run before the page is grabbed.
    QApplication::processEvents();
    const QImage image = page->grab().toImage();
    EXPECT_TRUE(savePicture(image, "config", "load_save_page_save_mode"));

    // Maps a point of the control to page coordinates and reads the picture there, which holds as
    // long as the picture has one pixel per page unit.
    const auto colourIn = [&](QWidget* control, QPoint at) { return QColor(image.pixel(control->mapTo(page.get(), at))); };
    const auto faceOf = [&](QWidget* button) { return colourIn(button, {6, button->height() / 2}); };
    // Six pixels from the right edge is beyond the short typed text, so this reads the field's
    // background.
    const auto emptyEndOf = [&](QWidget* field) { return colourIn(field, {field->width() - 6, field->height() / 2}); };
    const auto whitePixelsIn = [&](QWidget* control) {
        int count = 0;
        const QRect box(control->mapTo(page.get(), QPoint(0, 0)), control->size());
        // The bounds are inclusive because QRect's bottom and right are the last row and column
        // inside the box.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                count += image.pixel(x, y) == qRgb(255, 255, 255);
        return count;
    };
    // Only the save mode lit, its fields open for typing: white text on blue.
    EXPECT_EQ(faceOf(page->CmdSave_ON), fromWindowsColor(0x80FFFF));
    EXPECT_NE(faceOf(page->CmdApriTutto), fromWindowsColor(0x80FFFF));
    EXPECT_NE(faceOf(page->CmdRipristinaTutto), fromWindowsColor(0x80FFFF));
    for (QWidget* field : {static_cast<QWidget*>(page->TxtModello), static_cast<QWidget*>(page->TXTNote)}) {
        EXPECT_EQ(emptyEndOf(field), QColor(0x97, 0xA5, 0xCA)) << field->objectName().toStdString();
        // Counts pure white only. Smoothed letter edges do not count, so a low threshold is enough
        // to show that text was painted.
        EXPECT_GT(whitePixelsIn(field), 10) << "no typed text in " << field->objectName().toStdString();
    }
    EXPECT_EQ(page->TxtModello->text(), QStringLiteral("Town"));
    EXPECT_EQ(listed(), QStringList {"ACME_Road_4_77.cmx"}) << "the archive shows the typed maker's files";
}

// Page 21 from the main window's bar, with the real forms.
TEST_F(LoadSavePageInTheMainWindow, TheMainBarOpensItWithEveryModeOffAndEscLeadsToTheStartMenu)
{
    std::unique_ptr<MDIFrm> window = CreateMainWindow(state);
    // Keeps session ticks from running on their own, so nothing but the test's steps changes the
    // state.
    window->setTicksRunOnTimers(false);
    window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
    window->Load();
    auto* page = dynamic_cast<FRM_VEPLoadSave*>(window->form(ShellForm::FRM_VEPLoadSave));
    ASSERT_TRUE(page);
    EXPECT_EQ(state.forms.FRM_VEPLoadSave, page);

    auto* mainBar = static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2));
    mainBar->BUT_Menu_Click(1);
    page->CmdSave_Click(); // a mode left on is off again when the page comes back
    // Button 5 of the bar leads to page 21. Showing the page must reset the modes, as the save
    // mode was switched on just before.
    mainBar->BUT_Menu_Click(5);
    EXPECT_EQ(state.shell.CurrentPage, 21);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->CmdSave->isVisible());
    EXPECT_FALSE(page->FrmConfigVeicolo->isVisible());
    EXPECT_FALSE(page->FrmReset->isVisible());

    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(state.shell.CurrentPage, 16);
    EXPECT_FALSE(page->isVisible());
    window->Unload();
}

} // namespace

namespace {

TEST_F(LoadSavePage, AMissingManufacturerListIsCreatedEmptyAndAVanishedFileIsNeitherOpenedNorDeleted)
{
    // Entering a mode fills the maker boxes, so the missing file has to be created at that point.
    // Being empty, it gives no items at all, not even a blank one.
    QFile::remove(state.startup.paths.ManufacturerListPath);
    page->CmdApriTutto_Click();
    EXPECT_TRUE(QFile::exists(state.startup.paths.ManufacturerListPath));
    EXPECT_EQ(page->CmbCostr2->count(), 0);
    EXPECT_EQ(page->CmbCostruttori->count(), 0);

    const QString path = saved(QStringLiteral("ACME_Gone.cmx"));
    // Entering the mode again refills the list, which now includes the file just written.
    page->CmdApriTutto_Click();
    ASSERT_EQ(listed(), QStringList {"ACME_Gone.cmx"});
    page->LstFile->setCurrentRow(0);
    // Removed after it was highlighted, so the list still names a file that is gone. Delete must
    // not ask about it, and OK must post nothing and leave the open mode.
    QFile::remove(path);
    page->CmdCancelFile_Click();
    EXPECT_TRUE(prompts.shown.isEmpty());
    page->CmdOk_Click();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
    EXPECT_TRUE(page->CmdApriTutto->isVisible());
}

} // namespace

namespace {

TEST_F(LoadSavePage, OfflineAnOpenedFileChangesTheLocalImages)
{
    state.session.SessionState = SessionStates::Offline;
    state.shell.AccessLevel = AccessLevelFull;
    QStringList lines = *ReadConfigFileLines(Stage + QStringLiteral("lng/06 LPG_STL14.xmx"));
    // A section's value is the line after its key, hence the index plus one.
    QByteArray chunk = HexToBytes(lines[lines.indexOf(ConfigKey::Map0) + 1]);
    // Five bytes come before the map's cells in this chunk, so byte 8 is cell 3, which is checked
    // in FuelMap after the load.
    chunk[5 + 3] = char(123);
    lines[lines.indexOf(ConfigKey::Map0) + 1] = BytesToHex(chunk);
    dir.writeLines(QStringLiteral("ACME_Map.cmx"), lines);
    page->CmdApriTutto_Click();
    page->LstFile->setCurrentRow(0);
    page->CmdOk_Click();
    ASSERT_EQ(state.link.PendingRequest, 18);
    // One session tick carries out the posted load. Until then the request waits and the map is
    // unchanged.
    Timer1_Timer(state);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(quint8(state.map.FuelMap[3]), 123);
}

} // namespace

namespace {

// The box as the program shows it, kept as a picture in the build tree.
QImage pictureOfTheBox(const RecordingPrompts::Shown& shown)
{
    QImage picture;
    // Queued before the box is shown, because showMessage blocks until the box closes. The timer
    // fires in the box's event loop, takes the picture and presses Return; picture is captured by
    // reference and is still alive then.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            picture = box->grab().toImage();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    MessageBoxPrompts().showMessage(shown.title, shown.text, shown.icon, shown.buttons);
    return picture;
}

TEST_F(LoadSavePage, OfflineADamagedFileChosenFromTheArchiveIsRefusedWithItsBox)
{
    state.session.SessionState = SessionStates::Offline;
    state.shell.AccessLevel = AccessLevelFull;
    QStringList lines = *ReadConfigFileLines(Stage + QStringLiteral("lng/06 LPG_STL14.xmx"));
    // Dropping one hex digit leaves an odd number of them, so the last byte is only half there and
    // the line cannot be read as whole bytes.
    lines[lines.indexOf(ConfigKey::Map0) + 1].chop(1);
    dir.writeLines(QStringLiteral("ACME_Cut.cmx"), lines);
    const QByteArray mapBefore = state.map.FuelMap;

    QTest::mouseClick(page->CmdApriTutto, Qt::LeftButton);
    ASSERT_EQ(listed(), QStringList {"ACME_Cut.cmx"});
    QTest::mouseClick(page->LstFile->viewport(), Qt::LeftButton, {},
                      page->LstFile->visualItemRect(page->LstFile->item(0)).center());
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    ASSERT_EQ(state.link.PendingRequest, 18);
    Timer1_Timer(state);
    // A refused file must clear the request too, or the page would stay busy.
    EXPECT_EQ(state.link.PendingRequest, 0);
    ASSERT_EQ(shownTexts(), QStringList {UnusableConfigurationText(state)});
    EXPECT_FALSE(shownTexts()[0].isEmpty());
    EXPECT_EQ(state.map.FuelMap, mapBefore);

    // Shows the recorded message again in a real box, since the recorder itself displays nothing.
    const QImage picture = pictureOfTheBox(prompts.shown[0]);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(savePicture(picture, QStringLiteral("config"), QStringLiteral("unusable_configuration_box")));
}

} // namespace


namespace {

// Offline, with the family check running: the installer opens the preset,
// saves it under a vehicle's name and opens that file cut short.
class OfflineCutFile : public LoadSavePage {
protected:
    OfflineCutFile()
    {
        state.session.SessionState = SessionStates::Offline;
        ConfigData& c = state.startup.config;
        // The common fixture loads the lines without the keys. They are added here so that a file
        // of another family can be recognised.
        LoadConfigurationKeys(c.ConfigLines, c);
    }

    // Posts the file through the open mode's search dialog, then the offline tick loads it.
    void open(const QString& path)
    {
        // Starts each open with an empty record, so afterwards the prompts are those of this file
        // alone.
        prompts.shown.clear();
        openThroughTheSearchDialog(*page, chosen, path);
        ASSERT_EQ(state.link.PendingRequest, 18);
        Timer1_Timer(state);
        ASSERT_EQ(state.link.PendingRequest, 0);
    }
    // Opens the preset, saves it under the vehicle's name and returns the file's bytes as a full
    // sample for the tests to cut or alter. It checks with EXPECT because a fatal gtest assertion
    // needs a function returning void.
    QByteArray savedByTheInstaller()
    {
        open(Stage + QStringLiteral("lng/06 LPG_STL14.xmx"));
        EXPECT_TRUE(prompts.shown.isEmpty());
        typeTheVehicleAndSave(*page);
        EXPECT_EQ(state.link.PendingRequest, 8);
        Timer1_Timer(state); // the offline tick drops the save request: the file is written
        return ScratchFolder::readBytes(dir.filePath(QStringLiteral("ACME_Road_4_7.cmx")));
    }
    QString familyText() const { return state.language.LanguageDictionary.currentText(74); }
};

TEST_F(OfflineCutFile, EveryCutInsideALineIsRefusedAsDamagedAndNeverNamesTheWindow)
{
    const QByteArray whole = savedByTheInstaller();
    const QList<ConfigValueLine> lines = configValueLines(whole);
    ASSERT_EQ(lines.size(), ConfigFileSectionKeys().size());
    const QString savedCaption = QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [OFFLINE]  - [ACME_Road_4_7.cmx] ");
    ASSERT_EQ(main.captions.last(), savedCaption);
    // Made after the save, so the saved file holds another value in this cell. A refused file must
    // leave 200 in place, and the older file loaded at the end must replace it.
    state.map.FuelMap[3] = char(200); // an edit a refused file must not undo
    const QByteArray map = state.map.FuelMap;
    const EcuBlock settings = state.link.EcuBlocks[EcuBlockIndex::Settings];

    for (const ConfigValueLine& v : lines) {
        // With a length of 0 or 1, half the length is 0 and the cut would fall at the start of the
        // line, which is not inside it.
        if (v.length < 2)
            continue;
        SCOPED_TRACE(v.key.toStdString());
        // Keeps everything up to the middle of this value: one that starts at byte 100 and is 40
        // long leaves 120 bytes. The wrapper is needed because a fatal check inside open ends only
        // open, not the test.
        ASSERT_NO_FATAL_FAILURE(open(dir.writeBytes(QStringLiteral("ACME_Cut.cmx"), whole.left(v.from + v.length / 2))));
        EXPECT_EQ(shownTexts(), QStringList {UnusableConfigurationText(state)});
        EXPECT_EQ(state.map.FuelMap, map);
        EXPECT_EQ(state.link.EcuBlocks[EcuBlockIndex::Settings].LastReply, settings.LastReply);
        EXPECT_EQ(main.captions.last(), savedCaption);
        EXPECT_EQ(state.session.CaptionSuffix, QStringLiteral(" - [ACME_Road_4_7.cmx] "));
    }

    // Cut at a line end it is an older file: it loads and names the window.
    const qsizetype middle = middleValueLine(lines, whole.size());
    // Guards the index used below and makes sure at least one value line comes before the cut.
    ASSERT_GT(middle, 0);
    ASSERT_NO_FATAL_FAILURE(open(dir.writeBytes(QStringLiteral("ACME_Older.cmx"), whole.left(lines[middle].end()))));
    EXPECT_TRUE(prompts.shown.isEmpty());
    // The cast matters where char is signed: char(200) would read as -56, and the comparison would
    // then pass whatever the map holds.
    EXPECT_NE(quint8(state.map.FuelMap[3]), 200);
    EXPECT_EQ(main.captions.last(), QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [OFFLINE]  - [ACME_Older.cmx] "));
}

TEST_F(OfflineCutFile, AFileOfRandomBytesIsDamagedNotOfAnotherFamilyAndAGoodFileThenNamesTheWindow)
{
    const QByteArray whole = savedByTheInstaller();
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20261);
    QByteArray noise(4096, '\0');
    for (char& c : noise)
        c = char(random.bounded(256));
    const qsizetype captions = main.captions.size();
    // Tried with and without a closing line end, since a file that ends at a line end may be
    // accepted as an older one and noise must not pass that way.
    for (const QByteArray& bytes : {noise, noise + "\r\n"}) {
        ASSERT_NO_FATAL_FAILURE(open(dir.writeBytes(QStringLiteral("noise.cmx"), bytes)));
        EXPECT_EQ(shownTexts(), QStringList {UnusableConfigurationText(state)});
        EXPECT_NE(shownTexts(), QStringList {familyText()});
    }
    // No caption may have been set during the refusals, not even the same one again, so the count
    // is compared as well as the suffix.
    EXPECT_EQ(main.captions.size(), captions);
    EXPECT_EQ(state.session.CaptionSuffix, QStringLiteral(" - [ACME_Road_4_7.cmx] "));

    // A file of another family keeps its own message, and the window its name.
    QByteArray other = whole;
    // Skips the six characters of the key line and 22 hex digits, which are 11 bytes, to reach the
    // name inside the value.
    const qsizetype name = other.indexOf("[FW]\r\n") + 6 + 22;
    // The 20 characters are padded with zero bytes to 28, which gives 56 hex digits. The replaced
    // span has the same length, so the line stays whole and the family is the thing that differs.
    other.replace(name, 56, BytesToHex(QByteArray("KT999 Other HW5_INJ ").leftJustified(28, '\0')).toLatin1());
    ASSERT_NO_FATAL_FAILURE(open(dir.writeBytes(QStringLiteral("other.cmx"), other)));
    EXPECT_EQ(shownTexts(), QStringList {familyText()});
    EXPECT_EQ(main.captions.size(), captions);

    // The unaltered bytes load without a prompt and name the window, so the earlier refusals left
    // nothing behind that blocks a good file.
    ASSERT_NO_FATAL_FAILURE(open(dir.writeBytes(QStringLiteral("good.cmx"), whole)));
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(main.captions.last(), QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [OFFLINE]  - [good.cmx] "));
}

} // namespace
