/*
 * Drives the settings page and its production panel through clicks, key events and direct calls,
 * then checks widgets, session flags and files. The fixture lays out manuals, a small dictionary
 * and one ECU block in `state`, then builds the page over them and registers it. Recording windows
 * take the calls that would reach other forms. No session runs here, so a flag or pending request
 * that the page raises stays set until the test clears it.
 */
#include "link/ecu_frame.h"
#include "support/test_pictures.h"
#include "settings/settings_test_support.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/menu/frm_veplanguage.h"
#include "ui/settings/frm_lotto.h"
#include "ui/settings/frm_misc.h"
#include "support/recording_window.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_replay_ops.h"
#include "forms/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

// Counts the calls, so a test can tell a replay window shown once from one shown again after a
// cancelled file choice.
struct RecordingReplay final : FrmReplayOps {
    void Show() override { ++shown; }
    int shown = 0;
};
struct RecordingFirmware final : FrmFirmwareOps {
    void SetFrmInfoCaption(const QString& text) override { title = text; }
    void SetLblInfoCaption(const QString& text) override { info = text; }
    QString title;
    QString info;
};

// The page finds its texts by their distance from its section row, so the row order matters.
// "[FrmMisc]" is row 1, "Language" is row 1 + 1 and "Manuals" is row 1 + 11. The "~" rows keep the
// later texts at their distance; removing one would shift the captions after it. Within a row the
// first text belongs to language 0 and the second to language 1.
const QList<QStringList> MiscDictionary {
    {"{program}"},
    {"[FrmMisc]"},
    {"Language", "Sprache"},
    {"Port", "Schnittstelle"},
    {"~"},
    {"~"},
    {"~"},
    {"~"},
    {"Search", "Suchen"},
    {"Offline"},
    {"Replay", "Wiedergabe"},
    {"~"},
    {"Manuals", "Handbücher"},
    {"[ABOUT]"},
    {"ECU information", "Steuergeräteinformation"},
};

// sendEvent runs the handlers before it returns and does not take the event over, so both events
// can live on the stack. A release follows the press for handlers that act on either.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

}

class FrmMiscTest : public SettingsTest {
protected:
    // The manuals and the dictionary have to be in place before the page is built, since its
    // constructor already fills the captions and the list.
    FrmMiscTest()
    {
        state.forms.MDIFrm = &mainWindow;
        state.forms.FrmReplay = &replayWindow;
        state.forms.FrmFirmware = &firmware;
        for (const char* name : {"Manual_English.pdf", "Handbuch_Deutsch.pdf", "Manual_English_ZN+.pdf"})
            touch(QStringLiteral("pdf/") + name);
        loadDictionary(MiscDictionary);
        EcuBlock& block = state.link.EcuBlocks[EcuBlockIndex::ProductionData];
        // The lists need their eight entries before the loop indexes them. Field i then lies at 6
        // + 2 * i and holds 10 + i, so field 7 is at 20 and holds 17; distinct values show which
        // field a box or frame took.
        resizeBlockFields(block, 8);
        for (int i = 0; i < 8; ++i) {
            block.FieldTypes[i] = "UW";
            block.FieldPositions[i] = 6 + 2 * i;
            block.FieldScales[i] = 1;
            block.Values[i] = 10 + i;
        }
        page = std::make_unique<FrmMisc>(state);
        state.forms.FrmMisc = page.get();
    }
    // The body runs before the members are destroyed, so `state`, which belongs to the base class
    // and lives longer, no longer points at the page when it goes.
    ~FrmMiscTest() override { state.forms.FrmMisc = nullptr; }

    // Sorted, so that comparisons do not depend on the order in the list widget.
    QStringList manuals() const
    {
        QStringList names;
        for (int i = 0; i < page->LST_PDF->count(); ++i)
            names << page->LST_PDF->item(i)->text();
        names.sort();
        return names;
    }

    // Declared before the page and so destroyed after it: the windows registered in `state.forms`
    // outlive the page that calls them.
    RecordingWindow mainWindow;
    RecordingReplay replayWindow;
    RecordingFirmware firmware;
    std::unique_ptr<FrmMisc> page;
};

TEST_F(FrmMiscTest, CaptionsComeFromItsSectionAndEveryManualIsListedAtLoad)
{
    EXPECT_EQ(page->LblLingua->text(), "Language");
    EXPECT_EQ(page->lblPorta->text(), "Port");
    EXPECT_EQ(page->CmdSearchCom->caption(), "Search");
    EXPECT_EQ(page->CmdRun->caption(), "Offline");
    EXPECT_EQ(page->CmdReplay->caption(), "Replay");
    EXPECT_EQ(page->lblpdf->text(), "Manuals");
    EXPECT_EQ(page->OffsetDizionario, 1);
    EXPECT_EQ(manuals().size(), 3);
}

TEST_F(FrmMiscTest, PortOptionsAndTheChoiceWrittenToThePortMemory)
{
    // A pair is a port number and its kind, and the buttons are filled in list order. Port 0 reads
    // "Usb", {3, 2} becomes "Com 03 (BT)" with the number padded to two digits, and {12, 1} lands
    // on button 3 as "Com 12". Button 4 has no entry left and is hidden.
    page->ElencaPorteDisponibili({{0, 0}, {3, 2}, {7, 1}, {12, 1}});
    EXPECT_EQ(page->OptCom[0]->text(), "Usb");
    EXPECT_EQ(page->OptCom[1]->text(), "Com 03 (BT)");
    EXPECT_EQ(page->OptCom[3]->text(), "Com 12");
    EXPECT_TRUE(page->OptCom[4]->isHidden());

    // The argument is a port number, not a button index: 7 is the third entry, so button 2 gets
    // checked. Marking a port this way must not ask for a new connection.
    page->SettaPortaDiComunicazione(7);
    EXPECT_TRUE(page->OptCom[2]->isChecked());
    EXPECT_EQ(state.session.ConnectRequested, 0);

    // A right-button press without a release is enough to choose a port. A plain QRadioButton
    // would ignore it, so this checks handling of the page's own: it marks the button, stores the
    // number and asks for the connection.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(page->OptCom[3], &press);
    EXPECT_EQ(read(state.startup.paths.PortComPath), "12\r\n");
    EXPECT_TRUE(page->OptCom[3]->isChecked());
    EXPECT_FALSE(page->OptCom[2]->isChecked());
    EXPECT_EQ(state.session.ConnectRequested, 1);

    // Cleared by hand so that the 1 below has to come from the search, which stores an empty line
    // instead of a port number.
    state.session.ConnectRequested = 0;
    page->CmdSearchCom->click();
    EXPECT_EQ(read(state.startup.paths.PortComPath), "\r\n");
    EXPECT_EQ(state.session.ConnectRequested, 1);

    state.link.PortTypeSetting = 2;
    page->ElencaPorteDisponibili({{0, 0}, {3, 2}});
    EXPECT_TRUE(page->OptCom[0]->isHidden());
}

TEST_F(FrmMiscTest, OfflineAndReplayOnlyRaiseTheSessionFlags)
{
    page->CmdRun->click();
    EXPECT_EQ(state.session.LinkLost, 1);
    state.session.LinkLost = 0;

    const QString trace = root.filePath("trace.vfl");
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Just the frame of the "R" line ends up in ReplayFrames; the header and the "T" line are
    // passed over.
    file.write("header\r\n15 T 4102032161\r\n17 R 4201630C00\r\n");
    file.close();
    QString askedFolder;
    // Takes the place of the file dialog. The start folder is worked out at the click, so
    // DataFolder can still be set after this call.
    page->setReplayFileChooser([&](QWidget*, const QString& folder, const QString&) {
        askedFolder = folder;
        return trace;
    });
    state.startup.paths.DataFolder = root.filePath("Data/");
    page->CmdReplay->click();
    EXPECT_EQ(askedFolder, root.filePath("Data/"));
    EXPECT_EQ(state.session.LinkLost, 1);
    EXPECT_EQ(state.replay.ReplayFrames, QStringList {"4201630C00"});
    EXPECT_EQ(replayWindow.shown, 1);

    state.session.LinkLost = 0;
    // An empty path stands for a cancelled dialog: the session flag stays down and the replay
    // window is not shown a second time.
    page->setReplayFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    page->CmdReplay->click();
    EXPECT_EQ(state.session.LinkLost, 0);
    EXPECT_EQ(replayWindow.shown, 1);
}

TEST_F(FrmMiscTest, TheManualFilterFollowsTheCheckBoxAndTheFlagImage)
{
    // The flag image ticks the box, and the box's change refills the list. Manual_English_ZN+.pdf
    // drops out too, so a name that contains the language is not enough to stay listed.
    page->ImgSelLng_Click();
    EXPECT_TRUE(page->OtpSelLng->isChecked());
    EXPECT_EQ(manuals(), QStringList {"Manual_English.pdf"});
    page->OtpSelLng->setChecked(false);
    EXPECT_EQ(manuals().size(), 3);

    QString opened;
    page->setDocumentOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    // No row has been picked yet, so the opener must not be called.
    page->BUT_PDF_Click();
    EXPECT_TRUE(opened.isEmpty());
    page->LST_PDF->setCurrentRow(0);
    page->BUT_PDF_Click();
    EXPECT_EQ(opened, state.startup.paths.ManualsFolder + page->LST_PDF->item(0)->text());
}

// Without a program for the manual the click says so instead of passing
// without a trace.
TEST_F(FrmMiscTest, TheManualButtonSaysSoWhenNoViewerOpensTheManual)
{
    // Mouse clicks, unlike the direct calls in the test above, need a page that is shown and laid
    // out: the row is hit through its rectangle, and Qt passes no clicks to a disabled button.
    page->resize(800, 467);
    page->show();
    page->EnableSearchAndManuals();
    QStringList asked;
    page->setDocumentOpener([&](const QString& path) {
        asked << path;
        return false;
    });
    QListWidgetItem* first = page->LST_PDF->item(0);
    QTest::mouseClick(page->LST_PDF->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page->LST_PDF->visualItemRect(first).center());
    QTest::mouseClick(page->BUT_PDF, Qt::LeftButton);
    ASSERT_EQ(asked, QStringList {state.startup.paths.ManualsFolder + first->text()});
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "No association for file extension: " + asked[0]);
}

// The page's own viewer with a command that shows nothing: one that ends
// with a failure, as xdg-open does without a program for the file, and one
// that does not start at all. Either way a box names the manual.
TEST_F(FrmMiscTest, TheManualButtonSaysSoWhenTheViewerCommandShowsNothing)
{
    page->resize(800, 467);
    page->show();
    page->EnableSearchAndManuals();
    // The pointer serves both rounds, which holds as long as the list is not refilled in between:
    // QListWidget deletes its items when it is cleared.
    QListWidgetItem* first = page->LST_PDF->item(0);
    const QString manual = state.startup.paths.ManualsFolder + first->text();
    for (const QString& command : {QStringLiteral("false"), root.filePath(QStringLiteral("no-such-viewer"))}) {
        SCOPED_TRACE(command.toStdString());
        // Without this the box of the first command would satisfy the wait of the second at once.
        prompts.shown.clear();
        page->documentViewer().setCommand(command);
        QTest::mouseClick(page->LST_PDF->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page->LST_PDF->visualItemRect(first).center());
        QTest::mouseClick(page->BUT_PDF, Qt::LeftButton);
        // The command's failure may be known only after the click has returned, so the event loop
        // has to run until the box appears.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown.isEmpty(); }, 20000));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, "No association for file extension: " + manual);
    }
}

TEST_F(FrmMiscTest, TheSettingsPagesLanguageChoiceChangesAndPersistsTheLanguage)
{
    FRM_VEPLanguage bar(state);
    state.forms.FRM_VEPLanguage = &bar;
    // The language change selects the current page again, which is why the main window records a
    // 10 at the end.
    state.shell.CurrentPage = 10;
    page->ElencaSelezionaLingue();
    EXPECT_TRUE(page->OptLng[0]->isChecked());
    EXPECT_EQ(page->OptLng[1]->text(), "Deutsch");
    EXPECT_TRUE(page->OptLng[2]->isHidden());
    // The flag of the language in use starts nothing.
    page->BUT_Lang_Click(0);
    EXPECT_TRUE(mainWindow.pages.isEmpty());

    page->BUT_Lang_Click(1);
    EXPECT_EQ(state.language.LanguageDictionary.IdLingua(), 1);
    EXPECT_EQ(read(root.filePath("lng/dmx.con")), "1\r\n");
    EXPECT_EQ(page->LblLingua->text(), "Sprache");
    EXPECT_EQ(page->CmdReplay->caption(), "Wiedergabe");
    EXPECT_TRUE(bar.BUT_Lang[1]->value());
    EXPECT_TRUE(page->BUT_Lang[1]->value());
    EXPECT_EQ(mainWindow.pages, QList<int> {10});
}

TEST_F(FrmMiscTest, CtrlShiftAltXTogglesTheProductionPanelAndEscGoesToTheMenu)
{
    const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    sendKey(page.get(), Qt::Key_X, all);
    EXPECT_FALSE(page->Lotto->isHidden());
    EXPECT_EQ(state.shell.HiddenPanelToggle, 1);
    sendKey(page.get(), Qt::Key_X, all);
    EXPECT_TRUE(page->Lotto->isHidden());
    // Shows the panel once more, so that there is something for A with the same modifiers to hide;
    // A also puts the toggle back to 0.
    sendKey(page.get(), Qt::Key_X, all);
    sendKey(page.get(), Qt::Key_A, all);
    EXPECT_TRUE(page->Lotto->isHidden());
    EXPECT_EQ(state.shell.HiddenPanelToggle, 0);
    sendKey(page.get(), Qt::Key_Escape);
    EXPECT_EQ(mainWindow.pages, QList<int> {16});
}

TEST_F(FrmMiscTest, EcuInformationFillsTheFirmwarePageAndTheBoxes)
{
    // Neither text can hold a version, so the caption falls back to zeros. The boxes are filled
    // from the block in `state` instead: box 7 shows 10 + 7 = 17.
    page->VisualizzaDatiCentralina("short", "short");
    EXPECT_EQ(firmware.title, "ECU information");
    EXPECT_TRUE(firmware.info.contains("00.00 - 00/00/0000"));
    EXPECT_EQ(page->Lotto->Text1[7]->text(), "17");
    // Filling does not mark a box as edited.
    EXPECT_EQ(page->Lotto->Text1[7]->palette().color(QPalette::Base), fromWindowsColor(FrmLotto::DesignBoxColour));
}

TEST_F(FrmMiscTest, AProductionValueIsSentWithRequest19AndARefusedOneStaysYellow)
{
    page->VisualizzaDatiCentralina("", "");
    QLineEdit* box = page->Lotto->Text1[2];
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(box, &focusIn);
    box->setText("300");
    // setText sends no key event. Shift gives the box one without altering the text, before Return
    // sends the value.
    sendKey(box, Qt::Key_Shift);
    sendKey(box, Qt::Key_Return);
    EXPECT_EQ(state.link.PendingRequest, 19);
    const QByteArray sent = state.requests.ProductionDataFrame;
    // Fields 0 to 2 start at byte 4, low byte first: 10 is 0A 00, 11 is 0B 00 and the new 300
    // (0x012C) is 2C 01. The neighbours go out with their current values.
    EXPECT_EQ(sent.mid(4, 6), QByteArray::fromHex("0A000B002C01"));
    EXPECT_NE(box->palette().color(QPalette::Base), fromWindowsColor(FrmLotto::EditedBoxColour));

    // Request 19 still pending: the next edit is refused and keeps its mark.
    QLineEdit* other = page->Lotto->Text1[3];
    QApplication::sendEvent(other, &focusIn);
    other->setText("5");
    sendKey(other, Qt::Key_Shift);
    sendKey(other, Qt::Key_Return);
    EXPECT_EQ(state.requests.ProductionDataFrame, sent);
    EXPECT_EQ(other->palette().color(QPalette::Base), fromWindowsColor(FrmLotto::EditedBoxColour));
    // Leaving it brings the ECU's value back.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(other, &focusOut);
    EXPECT_EQ(other->text(), "13");

    // With no request pending, the value itself is what gets refused: 70000 is above 65535, the
    // most that two bytes hold.
    state.link.PendingRequest = 0;
    QApplication::sendEvent(other, &focusIn);
    other->setText("70000");
    sendKey(other, Qt::Key_Shift);
    sendKey(other, Qt::Key_Return);
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(FrmMiscTest, ThePageDrawsItsAreas)
{
    page->ElencaSelezionaLingue();
    page->ElencaPorteDisponibili({{0, 0}, {3, 2}, {7, 1}});
    page->Lotto->show();
    page->show();
    const QImage image = page->grab().toImage();
    EXPECT_TRUE(savePicture(image, "settings", "FrmMisc"));
    // The three white areas of the design (800 x 467 pixels) on the grey page.
    const double sx = page->width() / 800.0;
    const double sy = page->height() / 467.0;
    const auto colourAt = [&](double x, double y) { return QColor(image.pixel(qRound(x * sx), qRound(y * sy))); };
    // Each area is probed once inside and once 5 pixels left of its edge. The first gives (24, 17)
    // and (7, 32) in design pixels; for the two right-hand areas the outer point at x = 359 falls
    // in the gap between 353 and 364.
    for (const QRectF area : {QRectF(12, 12, 341, 445), QRectF(364, 12, 425, 205), QRectF(364, 224, 425, 233)}) {
        EXPECT_EQ(colourAt(area.left() + 12, area.top() + 5), QColor(Qt::white)) << area.x() << "," << area.y();
        EXPECT_EQ(colourAt(area.left() - 5, area.top() + 20), fromWindowsColor(ShellFormBackColor))
            << area.x() << "," << area.y();
    }
}

TEST_F(FrmMiscTest, TheChosenLanguageIsTheNextStartsLanguage)
{
    state.shell.CurrentPage = 10;
    page->ElencaSelezionaLingue();
    page->BUT_Lang_Click(1);

    // A new start: the dictionary and the page are loaded afresh.
    const Edition again = makeFirstEdition();
    FakeClock clock2(0.0);
    RecordingPrompts prompts2;
    ProgramState restarted(again, clock2, prompts2);
    // Both states share the same paths, so the choice can reach the new one through the stored
    // files, where dmx.con holds the index 1. The dictionary paths must be set before
    // LoadDizionario, and the page built after it, to get German captions.
    restarted.startup.paths = state.startup.paths;
    ClsLingue& dictionary = restarted.language.LanguageDictionary;
    dictionary.setPathDizionario(root.filePath("lng/dmx.diz"));
    dictionary.setPathAttualeLingua(root.filePath("lng/dmx.con"));
    dictionary.LoadDizionario();
    EXPECT_EQ(dictionary.IdLingua(), 1);
    FrmMisc fresh(restarted);
    EXPECT_EQ(fresh.LblLingua->text(), "Sprache");
    EXPECT_EQ(fresh.lblpdf->text(), QString::fromUtf8("Handbücher"));
}
