/*
 * Exercises the start menu, its login dialog and the language bar as real widgets on a program
 * state made for the test. The fixture points the state's form table at recorders before a test
 * builds its form, so a click ends as a number in a list that the test can compare. The tests
 * drive the forms by clicks, by key and mouse events or by calling a handler, then look at
 * captions, picture numbers, files and the shared state. The password test also changes owners and
 * modes on disk, which needs root, and puts its folders right before every case because the cases
 * share one install folder.
 */
#include "access/access_passwords.h"
#include "support/test_pictures.h"
#include "settings/settings_test_support.h"
#include "ui/controls/lv_button.h"
#include "shell/login.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_veplanguage.h"
#include "ui/menu/frm_vepmenu.h"
#include "support/real_failures.h"
#include "support/recording_window.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the indexes in the order they were pressed, so a comparison with a whole list also catches
// a press too many or in the wrong order.
struct RecordingBar final : ParamTopBarOps {
    void BUT_Menu_Click(int index) override { clicks << index; }
    QList<int> clicks;
};
struct RecordingMainBar final : FRM_VEPMenuTop2Ops {
    void BUT_Menu_Click(int index) override { clicks << index; }
    QList<int> clicks;
};
// Counts the two calls apart, so a test can tell a reload of the texts from a refill of the
// language choice.
struct RecordingMisc final : FrmMiscOps {
    void CaricaLingua() override { ++loads; }
    void OtpSelLng_Click() override { ++refilters; }
    int loads = 0;
    int refilters = 0;
};

// The first text of a row is the English one, language 0, and the second the German one, language
// 1. Row order matters: the menu's titles are the rows after the bracketed marker, so "Parameters"
// is title 0 and "Exit", eighth after the marker, is title 7. A row put in between would shift the
// titles behind it.
const QList<QStringList> MenuDictionary {
    {"{program}"},
    {"[Start_VEP_FRM_MENU]"},
    {"Parameters", "Parameter"},
    {"Monitor"},
    {"Autotuning", "Autokalibrierung"},
    {"Diagnosis", "Diagnose"},
    {"Advanced", "Erweitert"},
    {"Configurations", "Konfigurationen"},
    {"ECU", "Steuergerät"},
    {"Exit", "Beenden"},
    {"Logger"},
    {"{0} open to others", "{0} offen für andere"},
    {"{0} of another user", "{0} eines anderen Benutzers"},
    {"{1} above {0} open to others", "{1} über {0} offen für andere"},
    {"{0} unreadable: as this user", "{0} unlesbar: als dieser Benutzer"},
    {"{0} unreadable: with sudo", "{0} unlesbar: mit sudo"},
};

// Delivers both events synchronously to the target, whether or not it has the focus. The events
// carry a key code but no text, so a letter sent this way types nothing into a line edit.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

}

class MenuFormsTest : public SettingsTest {
protected:
    // The recorders have to be in the form table and the dictionary loaded before a test body
    // runs, since the forms built there read their titles on construction.
    MenuFormsTest()
    {
        state.forms.ParamTopBar = &paramBar;
        state.forms.FRM_VEPMenuTop2 = &mainBar;
        state.forms.MDIFrm = &mainWindow;
        state.forms.FrmMisc = &misc;
        loadDictionary(MenuDictionary);
    }

    RecordingBar paramBar;
    RecordingMainBar mainBar;
    RecordingWindow mainWindow;
    RecordingMisc misc;
};

TEST_F(MenuFormsTest, StartMenuLoadsItsTitlesAndRunsTheMarineRule)
{
    FRM_VEPMenu menu(state);
    EXPECT_EQ(menu.LAB_Title[0]->text(), "Parameters");
    EXPECT_EQ(menu.LAB_Title[7]->text(), "Exit");
    // Building the menu has to run the rule exactly once, with no call from the test.
    EXPECT_EQ(mainWindow.marineRules, 1);
    state.language.LanguageDictionary.setIdLingua(1);
    menu.CaricaLingua();
    EXPECT_EQ(menu.LAB_Title[7]->text(), "Beenden");
}

TEST_F(MenuFormsTest, StartMenuButtonsPressTheirBarButtons)
{
    FRM_VEPMenu menu(state);
    // Stops before button 7, the Exit button, which is left out of this test. Button 0 goes to the
    // parameter bar as 0, while 1 to 6 go to the main bar under their own numbers.
    for (int i = 0; i < 7; ++i)
        menu.BUT_Round[std::size_t(i)]->click();
    EXPECT_EQ(paramBar.clicks, QList<int> {0});
    EXPECT_EQ(mainBar.clicks, (QList<int> {1, 2, 3, 4, 5, 6}));
    // With a discrepancy reported, the same menu button 0 presses button 1 of the parameter bar
    // instead of button 0, hence the list 0, 1.
    menu.setSensorDiscrepancyCheck([] { return true; });
    menu.BUT_Round_Click(0);
    EXPECT_EQ(paramBar.clicks, (QList<int> {0, 1}));
}

TEST_F(MenuFormsTest, AlertPicturesChangeOnlyWhenAnAlertStartsOrEnds)
{
    FRM_VEPMenu menu(state);
    EXPECT_EQ(menu.pictureShown(3), 6);
    // Bit 0x10 of live value 37 raises the alert of button 3. Its pictures are 6 at rest, 7 under
    // the pointer and 8 in alert.
    value(EcuBlockIndex::LiveData, 37) = 0x10;
    menu.AggiornaIcone();
    EXPECT_TRUE(menu.alertMark(3));
    EXPECT_EQ(menu.pictureShown(3), 8);
    // The pointer on the button shows the hover picture; leaving shows the alert.
    menu.BUT_Round_MouseOnButton(3, true);
    EXPECT_EQ(menu.pictureShown(3), 7);
    // A refresh while the pointer is still on the button must not replace the hover picture with
    // the alert picture.
    menu.AggiornaIcone();
    EXPECT_EQ(menu.pictureShown(3), 7);
    menu.BUT_Round_MouseOnButton(3, false);
    EXPECT_EQ(menu.pictureShown(3), 8);

    // One refresh has to handle both changes: the alert of button 3 ends and it returns to picture
    // 6, while the differing firmware date puts picture 15 on button 6.
    state.session.FirmwareDateDiffers = true;
    value(EcuBlockIndex::LiveData, 37) = 0;
    menu.AggiornaIcone();
    EXPECT_EQ(menu.pictureShown(3), 6);
    EXPECT_EQ(menu.pictureShown(6), 15);
}

TEST_F(MenuFormsTest, TheDiscrepancyPictureFollowsThePageEntry)
{
    FRM_VEPMenu menu(state);
    bool discrepancy = true;
    menu.setSensorDiscrepancyCheck([&] { return discrepancy; });
    menu.UpdateDiscrepanza();
    EXPECT_EQ(menu.pictureShown(0), 18);
    // Unlike the alert of button 3, the discrepancy picture 18 is not replaced by a hover picture.
    menu.BUT_Round_MouseOnButton(0, true);
    EXPECT_EQ(menu.pictureShown(0), 18);
    // The check holds this variable by reference, so the next update sees the new value without
    // setting the check again.
    discrepancy = false;
    menu.UpdateDiscrepanza();
    EXPECT_EQ(menu.pictureShown(0), 0);
}

TEST_F(MenuFormsTest, TheLoginOpensOnlyWithShiftCtrlAltAndLogsIn)
{
    // The stored hash is of the capitals while the test types small letters, so the login has to
    // accept the password whatever its case.
    ASSERT_TRUE(saveAccessPasswords(accessPasswordsPath(root.path()), [] {
        AccessPasswordStore store;
        store.setHash(AccessPassword::FullAccessPassword, hashPassword("WRENCHY", 64));
        return store;
    }()));
    QWidget owner;
    owner.resize(1000, 700);
    // The menu belongs to the owner widget, which deletes it at the end of the test.
    auto* menu = new FRM_VEPMenu(state, &owner);
    // The mask 3 lacks bit 4 of the full mask 7 used further down, so two of the three keys are
    // not enough.
    menu->Image1_MouseUp(3);
    EXPECT_EQ(menu->loginDialog(), nullptr);
    // Goes through the form's own mouse handling instead of calling the handler, which also checks
    // that the event's modifiers are turned into the mask.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(menu, &release);
    // A guarded pointer turns null when the dialog is deleted, which the test relies on after the
    // login.
    QPointer<FrmPw> dialog = menu->loginDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "{program}");

    QTest::keyClicks(dialog->Text1, "wrenchy");
    EXPECT_EQ(dialog->Text1->displayText(), "*******");
    // Neither Esc nor a letter may close the dialog. The letter comes without text, so the entry
    // stays "wrenchy" for the check below.
    sendKey(dialog->Text1, Qt::Key_Escape);
    sendKey(dialog->Text1, Qt::Key_A);
    EXPECT_TRUE(dialog->isVisible());
    // Opening it again keeps the entry.
    menu->Image1_MouseUp(7);
    EXPECT_EQ(menu->loginDialog(), dialog.data());
    EXPECT_EQ(dialog->Text1->text(), "wrenchy");

    sendKey(dialog->Text1, Qt::Key_Return);
    // No event loop runs here, so a deletion that was put off would stay in the queue. Sending it
    // by hand lets the guarded pointer show that the dialog is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(state.shell.AccessLevel, AccessLevelFull);
    EXPECT_EQ(state.shell.ShowHiddenConfigurations, -1);
}

namespace {

constexpr uid_t AnotherUser = 1234;
// The cases take this for the id OrdinaryUser runs under: a file given to it counts as that user's
// own. AnotherUser has to differ from it and from root.
constexpr uid_t Nobody = 65534;

void setOwner(const QString& path, uid_t owner)
{
    // A group of -1 tells chown to leave the group alone. The assertion only ends this helper, not
    // the test that called it.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0) << path.toStdString();
}

void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// The full level's password set as the README says, by this process's user.
void setFullPasswordWithTheTool(const QString& root, const QString& password)
{
    // The password goes in through standard input as one line, and closing the channel gives the
    // tool its end of input so that it cannot wait for more.
    QProcess tool;
    tool.start(QStringLiteral(TORVIN_SET_PASSWORD_TOOL), {QStringLiteral("--root"), root, QStringLiteral("full")});
    tool.write(password.toUtf8() + '\n');
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

}

// Whoever could change the file or put another in its place would set the
// passwords: only a file of the user who runs the program, or of root, in a
// folder no one else may write, opens a level.
TEST_F(MenuFormsTest, OnlyAPasswordFileNoOneElseCouldHavePlacedOpensALevel)
{
    // Giving a file to another user needs root, so any other account skips the whole test instead
    // of failing it.
    if (geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    const QString path = accessPasswordsPath(root.path());
    const QString bin = root.filePath("bin");
    // A case starts from a good password file, makes one change through arrange while still root,
    // and then tries the login, as an ordinary user if asked.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool asOrdinaryUser;
        // The box's text, {0} standing for the file, {1} for the folder
        // others could change; empty where none shows.
        QString box;
        // Left empty, the folder named in the box is bin; only the case that opens the install
        // folder itself has to name another.
        QString openFolder = QString();
    };
    // The modes are chosen to open one thing at a time: 0660 adds writing for the group, 0602 for
    // others but not the group, and 0757 does the latter on the folder.
    const QList<Case> cases {
        {"a file its group may write", [&] { setMode(path, 0660); }, false, "{0} open to others"},
        {"a file anyone may write", [&] { setMode(path, 0602); }, false, "{0} open to others"},
        {"a file of another ordinary user", [&] { setOwner(path, AnotherUser); }, false, "{0} of another user"},
        {"a folder anyone may write", [&] { setMode(bin, 0757); }, false, "{1} above {0} open to others"},
        {"a folder of another ordinary user", [&] { setOwner(bin, AnotherUser); }, false,
         "{1} above {0} open to others"},
        {"a folder above the install anyone may write", [&] { setMode(root.path(), 0777); }, false,
         "{1} above {0} open to others", root.path()},
        {"another user's file, tried as an ordinary user", [&] { setOwner(path, AnotherUser); setMode(path, 0644); },
         true, "{0} of another user"},
        {"the ordinary user's own file", [&] { setOwner(path, Nobody); }, true, QString()},
        {"root's file, read by an ordinary user",
         [&] {
             // The file saved by the loop is dropped first, so that owner and mode are those the
             // tool itself gives a new file. An ordinary user must then be able to read it.
             QFile::remove(path);
             setFullPasswordWithTheTool(root.path(), "wrenchy");
         },
         true, QString()},
        // Only sudo can replace root's file in root's folder; in the user's own
        // folder the user can.
        {"root's file only root may read in root's folder, tried as an ordinary user", [&] { setMode(path, 0600); },
         true, "{0} unreadable: with sudo"},
        {"root's file only root may read in the user's folder, tried as him",
         [&] {
             setMode(path, 0600);
             setOwner(bin, Nobody);
         },
         true, "{0} unreadable: as this user"},
    };
    setMode(root.path(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before did to the two folders, and the old file goes as well,
        // because its owner and mode may have been changed.
        setMode(root.path(), 0755);
        setMode(bin, 0755);
        setOwner(bin, 0);
        QFile::remove(path);
        AccessPasswordStore store;
        store.setHash(AccessPassword::FullAccessPassword, hashPassword("WRENCHY", 64));
        ASSERT_TRUE(saveAccessPasswords(path, store));
        c.arrange();
        // The cases share one program state. A level left open or a box left in the list by an
        // earlier case would decide the result of this one.
        state.shell.AccessLevel = AccessLevelStandard;
        prompts.shown.clear();
        QWidget owner;
        owner.resize(1000, 700);
        auto* menu = new FRM_VEPMenu(state, &owner);
        {
            // The other identity lasts until the end of this block, so the file is judged and read
            // under it. It must be over before the next round, whose ownership changes need root
            // again.
            std::optional<OrdinaryUser> ordinary;
            if (c.asOrdinaryUser)
                ordinary.emplace();
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                                Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            QApplication::sendEvent(menu, &release);
            QPointer<FrmPw> dialog = menu->loginDialog();
            ASSERT_TRUE(dialog);
            QTest::keyClicks(dialog->Text1, "wrenchy");
            QTest::keyClick(dialog->Text1, Qt::Key_Return);
        }
        if (c.box.isEmpty()) {
            EXPECT_EQ(state.shell.AccessLevel, AccessLevelFull);
            EXPECT_TRUE(prompts.shown.isEmpty());
        } else {
            EXPECT_EQ(state.shell.AccessLevel, AccessLevelStandard);
            // The loop does not reset this value, so after the two cases that open the level it
            // also has to have come back from -1 to 0.
            EXPECT_EQ(state.shell.ShowHiddenConfigurations, 0);
            ASSERT_EQ(prompts.shown.size(), 1);
            const QString folder = c.openFolder.isEmpty() ? bin : c.openFolder;
            // The replacement works in place, so it is done on a copy of the constant case. Both
            // marks become full paths, as the user would see them.
            EXPECT_EQ(prompts.shown[0].text, QString(c.box).replace("{0}", path).replace("{1}", folder));
        }
    }
    // The last case leaves bin in the ordinary user's hands.
    setMode(root.path(), 0755);
    setOwner(bin, 0);
}

TEST_F(MenuFormsTest, EscOnTheMenuSelectsTheStartMenu)
{
    FRM_VEPMenu menu(state);
    sendKey(&menu, Qt::Key_Escape);
    EXPECT_EQ(mainWindow.pages, QList<int> {16});
}

TEST_F(MenuFormsTest, LanguageBarShowsOneFlagPerLanguageAndChangesLanguage)
{
    // A change of language selects the current page again, which is why the click below has to
    // record page 16.
    state.shell.CurrentPage = 16;
    FRM_VEPLanguage bar(state);
    state.forms.FRM_VEPLanguage = &bar;
    // The bar is never shown in this test, so isVisible would be false for every button; isHidden
    // tells what the bar itself decided. The dictionary has two languages, so the third button is
    // hidden.
    EXPECT_FALSE(bar.BUT_Lang[0]->isHidden());
    EXPECT_FALSE(bar.BUT_Lang[1]->isHidden());
    EXPECT_TRUE(bar.BUT_Lang[2]->isHidden());
    EXPECT_TRUE(bar.BUT_Lang[0]->value());
    // No icon folder: the names stand on the buttons.
    EXPECT_EQ(bar.BUT_Lang[1]->caption(), "Deutsch");

    bar.BUT_Lang[1]->click();
    EXPECT_EQ(state.language.LanguageDictionary.IdLingua(), 1);
    // The choice is stored as the bare language index with a CR LF line end, here 1 for German.
    EXPECT_EQ(read(root.filePath("lng/dmx.con")), "1\r\n");
    EXPECT_TRUE(bar.BUT_Lang[1]->value());
    EXPECT_FALSE(bar.BUT_Lang[0]->value());
    EXPECT_EQ(mainWindow.pages, QList<int> {16});
    EXPECT_EQ(misc.loads, 1);
    EXPECT_EQ(misc.refilters, 1);
}

TEST_F(MenuFormsTest, TheFontButtonStoresTheChosenFaceOrJustReloads)
{
    FRM_VEPLanguage bar(state);
    state.forms.FRM_VEPLanguage = &bar;
    bar.setFontChooser([](QWidget*) { return std::optional<QFont>(QFont("DejaVu Serif")); });
    bar.BUT_Font->click();
    EXPECT_EQ(state.language.FontName, "DejaVu Serif");
    // Only the start is compared, as the file may hold more than the face's name.
    EXPECT_TRUE(read(state.startup.paths.FontSettingsPath).startsWith("DejaVu Serif"));
    EXPECT_EQ(bar.BUT_Lang[0]->font().family(), "DejaVu Serif");

    // An empty result is a cancelled choice: the face stays, but the texts are still reloaded,
    // which brings the count from 1 to 2.
    bar.setFontChooser([](QWidget*) { return std::nullopt; });
    bar.BUT_Font->click();
    EXPECT_EQ(state.language.FontName, "DejaVu Serif");
    EXPECT_EQ(misc.loads, 2);
}

TEST_F(MenuFormsTest, TheStartMenuAndTheLanguageBarDrawTheirControls)
{
    FRM_VEPMenu menu(state);
    FRM_VEPLanguage bar(state);
    for (QWidget* form : {static_cast<QWidget*>(&menu), static_cast<QWidget*>(&bar)}) {
        form->show();
        const QImage image = form->grab().toImage();
        EXPECT_TRUE(savePicture(image, "menu", form->objectName()));
        // A control left undrawn would be one flat colour in its box.
        QList<QWidget*> shown;
        // Labels without a text are left out below, since one flat colour is right for them.
        for (LvButton* button : form->findChildren<LvButton*>())
            shown.append(button);
        for (QLabel* label : form->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown.append(label);
        ASSERT_FALSE(shown.isEmpty()) << form->objectName().toStdString();
        for (QWidget* control : shown) {
            // Asks whether the control would show within its form, so that deliberately hidden
            // controls are not taken for undrawn ones.
            if (!control->isVisibleTo(form))
                continue;
            QSet<QRgb> colours;
            // Controls may sit inside frames, so their corner is mapped to the form. The result is
            // used directly as picture pixels, which holds at a device pixel ratio of 1.
            const QRect box(control->mapTo(form, QPoint(0, 0)), control->size());
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    colours.insert(image.pixel(x, y));
            EXPECT_GT(colours.size(), 1) << form->objectName().toStdString() << ": "
                                         << control->metaObject()->className() << " at " << box.x() << "," << box.y();
        }
    }
}
