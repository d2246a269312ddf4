/*
 * Tests the simplified map page, its grid and easy faces, and the axes dialog that the simplified
 * and the full map page both open. The helpers fill a ProgramState with a sloping map, rising axes
 * and compensation values, so an expected number can be worked out from its row and column. Tests
 * click keys, call the tick methods by hand and read PendingRequest, which holds one request until
 * it is set to 0. The flags byte of the map descriptor and the access level decide which page,
 * face and dialog controls appear, so tests set them before opening anything.
 */
#include "editions/edition.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "forms/frm_obd_mobile_ops.h"
#include "shell/main_window_lifecycle.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_vepcarburazione.h"
#include "map_page_test_support.h"
#include "ui/shell/mdi_frm.h"
#include "forms/param_top_bar_ops.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Adds block 16 values on top of the common blocks: the even entries 0 to 28 rise from 200 to 3000
// in steps of 200. The odd entries are left alone, and entry 1 is the one the release key changes.
void addBlocks(ProgramState& state)
{
    addSizedBlocks(state);
    // Must come before the loop, which writes by index and does not grow the list.
    state.link.EcuBlocks[16].Values.resize(32);
    for (int i = 0; i <= 28; i += 2)
        state.link.EcuBlocks[16].Values[i] = 200 * (i / 2 + 1);
}

// Makes each byte 120 plus its row plus its column, at most 120 + 22 + 23 = 165. That leaves room
// for the steps of the tests without passing 255. The rpm axis rises by 5 points an entry and ends
// at 115, or 7360 rpm.
void fillMapAndAxes(ProgramState& state)
{
    for (int r = 0; r < FuelMapRows; ++r)
        for (int c = 0; c < FuelMapColumns; ++c)
            state.map.FuelMap[fuelMapIndex(r, c)] = char(120 + r + c);
    for (int i = 0; i < RpmAxisLength; ++i)
        state.map.RpmAxis[i] = char(i * 5);
    for (int i = 0; i < InjTimeAxisLength; ++i)
        state.map.InjTimeAxis[i] = char(i * 7);
}

// Writes the language number to a file in the caller's directory and loads the install tree's
// dictionary with it: 0 gives English, 1 German.
void loadDictionary(ProgramState& state, QTemporaryDir& dir, const char* language)
{
    QFile current(dir.filePath(QStringLiteral("dmx.con")));
    // A failed ASSERT returns from this helper alone; the calling test would go on without a
    // dictionary.
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    current.write(language);
    // The number has to be on disk before LoadDizionario reads the file under the same path.
    current.close();
    ClsLingue& dictionary = state.language.LanguageDictionary;
    dictionary.setPathDizionario(sourcePath("/install/lng/dmx.diz"));
    dictionary.setPathAttualeLingua(current.fileName());
    dictionary.LoadDizionario();
}

// Closes the axes dialog once it is up and tells whether it was.
void closeAxesDialogWhenShown(bool& seen)
{
    // Call this before the click that opens the dialog, since that click blocks until the dialog
    // closes. The flag is held by reference and must outlive the timer.
    QTimer::singleShot(50, [&seen] {
        // Looks at the active modal widget, so a dialog that was opened without being modal leaves
        // seen false.
        if (auto* dialog = qobject_cast<FrmChangeAxis*>(QApplication::activeModalWidget())) {
            seen = true;
            dialog->cancel();
        }
    });
}

// A simplified page at page type 19 on the sloping map. Its small grid shows every second map row
// and column, so grid cell r, c stands for map cell 2(r - 1), 2(c - 1).
class SimplifiedPage : public ::testing::Test {
protected:
    SimplifiedPage() : state(edition, clock, prompts)
    {
        addBlocks(state);
        fillMapAndAxes(state);
        // Set before the page is built, so the page finds a main window that merely records what
        // is asked of it.
        state.forms.MDIFrm = &mainWindow;
        page = std::make_unique<FRM_VEPCarburazione>(state);
        page->resize(900, 520);
        page->CaricaAssiInMatrice(state.map.RpmAxis, state.map.InjTimeAxis);
        page->CambiaTipoGriglia(19);
        page->show();
        QApplication::processEvents();
    }

    // Returns a reference, so tests can both set what the ECU would send and read what a key has
    // changed.
    qint32& value(int block, int i) { return state.link.EcuBlocks[block].Values[i]; }
    QString cell(int r, int c) { return page->grid().TextMatrix(r, c); }

    Edition edition = makeFirstEdition();
    RealClock clock;
    RecordingPrompts prompts;
    RecordingWindow mainWindow;
    // Built from the edition, clock and prompts above it and used by the page below it; the order
    // of these members sets the order of construction and destruction.
    ProgramState state;
    std::unique_ptr<FRM_VEPCarburazione> page;
};

} // namespace

TEST_F(SimplifiedPage, LoadsTheSmallGridWithoutAnUndoCopy)
{
    EXPECT_EQ(page->GrdSmall->rowCount(), 13);
    EXPECT_EQ(page->GrdSmall->columnCount(), 13);
    EXPECT_EQ(page->TipoMat, 1);
    EXPECT_EQ(cell(1, 1), "120");
    // Grid cell 2, 3 is map row 2, column 4, which gives 126.
    EXPECT_EQ(cell(2, 3), QString::number(120 + 2 + 4));
    EXPECT_EQ(cell(0, 1), "250"); // rpm point 5 = 320 rpm
    EXPECT_EQ(page->txtValEasy->text(), "120");
    EXPECT_EQ(state.map.FuelMapUndoValid, 0);
    EXPECT_FALSE(page->CmdUndo->isEnabled());
    // The page enters itself in state.forms, where other code finds it.
    EXPECT_EQ(state.forms.FRM_VEPCarburazione, page.get());
}

// Cell 2, 2 is map cell 2, 2 and rises from 124 to 125. Its right neighbour in the small grid is
// map column 4 with 126, so column 3, which the small grid does not show, must be filled in
// between the two.
TEST_F(SimplifiedPage, UpOnTheSelectionWritesTheInterpolatedMap)
{
    page->grid().setSelection(2, 2, 2, 2);
    page->CmdUp->click();
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(quint8(state.map.FuelMap[fuelMapIndex(2, 2)]), 125);
    const int between = quint8(state.map.FuelMap[fuelMapIndex(2, 3)]); // between 125 and 126
    EXPECT_GE(between, 125);
    EXPECT_LE(between, 126);
    EXPECT_FALSE(page->CmdUp->isEnabled());
    // Clearing the request is half of what ends a write; the keys come back with AbilitaTasti.
    state.link.PendingRequest = 0;
    page->AbilitaTasti();
    EXPECT_TRUE(page->CmdUp->isEnabled());
    EXPECT_TRUE(page->CmdUndo->isEnabled());
}

// The easy face hides the grid and moves the whole map at once, so its step keys stay locked until
// CmdAbilModifica is pressed.
TEST_F(SimplifiedPage, EasyFaceKeysWaitForTheEnableButton)
{
    page->SetEasyFace(true);
    EXPECT_TRUE(page->FrmEasy->isVisible());
    EXPECT_FALSE(page->GrdSmall->isVisible());
    EXPECT_FALSE(page->CmdChgAxis->isVisible());
    EXPECT_FALSE(page->CmdUpEasy->isEnabled());
    page->CmdAbilModifica->click();
    EXPECT_TRUE(page->CmdUpEasy->isEnabled());
    // Above the limit on purpose: the field is brought back to 10, and 10 is the step applied.
    page->txtGain->setText("25");
    page->CmdUpEasy->click();
    EXPECT_EQ(page->txtGain->text(), "10");
    // First and last shown cells both rise by 10, from 120 to 130 and from 164 to 174, so the
    // shift covers the map and not a selection.
    EXPECT_EQ(quint8(state.map.FuelMap[0]), 130);
    EXPECT_EQ(quint8(state.map.FuelMap[fuelMapIndex(22, 22)]), 120 + 44 + 10);
    page->SetEasyFace(false);
    EXPECT_TRUE(page->GrdSmall->isVisible());
    EXPECT_FALSE(page->FrmEasy->isVisible());
}

// The click marks the key and disables it; the change itself happens in GestioneRichieste, the
// tick's call. The second click must not count, or the value would end at 2.
TEST_F(SimplifiedPage, ReleaseButtonIsMarkedThenServedByTheTick)
{
    page->SetEasyFace(true);
    value(15, 87) = 1000;
    page->CMD_Up_Rilascio->click();
    EXPECT_FALSE(page->CMD_Up_Rilascio->isEnabled());
    page->CMD_Up_Rilascio->click(); // disabled: no second mark
    page->GestioneRichieste();
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(value(16, 1), 1);
    EXPECT_TRUE(page->CMD_Up_Rilascio->isEnabled());
    // The text box is not refreshed by the tick, so the test loads it before reading.
    page->CaricaRilascioePotenza();
    EXPECT_EQ(page->TXT_ValRilascio->text(), "1");
    state.link.PendingRequest = 0;
    // A second pass with a free mailbox posts nothing, which shows that the mark was used up by
    // the first.
    page->GestioneRichieste();
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(SimplifiedPage, LiveBoxAndGasBar)
{
    state.shell.AccessLevel = 4420;
    value(1, 37) = 1;
    value(2, 1) = 1;
    value(1, 15) = 3300;
    page->VisualizzaPuntoMatrice(23, 23);
    // The box shows the last shown map cell, 120 + 22 + 22 = 164.
    EXPECT_EQ(page->TxtMat->text(), QString::number(quint8(state.map.FuelMap[fuelMapIndex(22, 22)])));
    // 128 is the middle of the gas bar, its neutral place while there is nothing to compare with.
    EXPECT_EQ(page->PROG_GAS->value(), 128); // no petrol reference yet
    value(1, 37) = 0;
    page->VisualizzaPuntoMatrice(0, 0);
    EXPECT_EQ(page->LAB_PLUSMINUS->text(), "---");
    // Live value 37 is still 0 here, and the level is now 4369 instead of 4420; the box must be
    // empty.
    state.shell.AccessLevel = 4369;
    page->VisualizzaPuntoMatrice(4, 4);
    EXPECT_TRUE(page->TxtMat->text().isEmpty());
}

// The configured path names the line preset, which does not exist in the directory; the plain one
// beside it does. The page has to drop _RETTA from the name and load that file.
TEST_F(SimplifiedPage, ResetAsksAndLoadsOnlyAnExistingPlainPreset)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("06 LPG_STL14.xmx");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    state.startup.config.DefaultLpgPresetPath = dir.filePath("06 LPG_STL14_RETTA.xmx");
    // Answers are used in order: the first click meets No and must post nothing, the second meets
    // Yes and posts 17.
    prompts.answers = {UserPrompts::Answer::No, UserPrompts::Answer::Yes};
    page->CmdResetMap->click();
    EXPECT_EQ(state.link.PendingRequest, 0);
    page->CmdResetMap->click();
    EXPECT_EQ(state.link.PendingRequest, 17);
    EXPECT_EQ(state.session.ConfigFileToLoad, plain);
}

// The suffix may be taken from the file name but not from the folder. Dropping it everywhere would
// lead to a folder named Shop, which does not exist, and nothing could be loaded.
TEST_F(SimplifiedPage, ResetFromAPresetInAFolderNamedLikeALinePreset)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Shop_RETTA")));
    const QString plain = dir.filePath("Shop_RETTA/06 LPG_STL14.xmx");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    state.startup.config.DefaultLpgPresetPath = dir.filePath("Shop_RETTA/06 LPG_STL14_RETTA.xmx");
    prompts.answers = {UserPrompts::Answer::Yes};
    QTest::mouseClick(page->CmdResetMap, Qt::LeftButton);
    EXPECT_EQ(state.link.PendingRequest, 17);
    EXPECT_EQ(state.session.ConfigFileToLoad, plain);
}

// Each key says what it opens, in both languages, at the design size.
TEST_F(SimplifiedPage, TheKeysWithoutAPictureShowTheirCaptions)
{
    // The design size is given in twips; at 15 to a pixel this is 800 x 467.
    page->resize(12000 / 15, 7005 / 15);
    struct Caption {
        LvButton* key;
        const char* english;
        const char* german;
    };
    const Caption captions[] = {{page->CmdChgAxis, "Axes", "Achsen"},
                                {page->CmdExtraInj, "Extra injection", "Zusatzeinspritzung"},
                                {page->CmdAccelera, "Acceleration", "Beschleunigung"},
                                {page->CmdSwitch2Retta, "Switch to line", "Zur Linie wechseln"},
                                {page->CmdTableComp, "Compensation tables", "Kompensation"},
                                {page->CmdOBDMobile, "OBD", "OBD"}};
    for (const char* language : {"0\r\n", "1\r\n"}) {
        QTemporaryDir dir;
        loadDictionary(state, dir, language);
        page->CaricaLingua();
        // These keys belong to full access, so they are shown here directly instead of by raising
        // the access level.
        page->SetFullAccessKeysVisible(true);
        QApplication::processEvents();
        for (const Caption& c : captions) {
            const QString caption = QString::fromUtf8(language[0] == '0' ? c.english : c.german);
            SCOPED_TRACE(caption.toStdString());
            EXPECT_TRUE(c.key->picture().isNull());
            EXPECT_EQ(c.key->caption().toStdString(), caption.toStdString());
            // The shown caption is what remains after fitting the text to the key, so a shortened
            // text fails here even if the caption itself is right.
            EXPECT_EQ(c.key->shownCaption().text.toStdString(), caption.toStdString()); // not cut
            EXPECT_TRUE(page->rect().contains(c.key->geometry()));
        }
        EXPECT_EQ(page->CmdSwitch2Retta->toolTip(), page->CmdSwitch2Retta->caption());
        // Compares each of the 15 pairs of keys once; j starts after i, so no key is tested
        // against itself.
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                EXPECT_FALSE(captions[i].key->geometry().intersects(captions[j].key->geometry()));
    }
    EXPECT_TRUE(savePicture(*page, "map", "simplified_map_captions"));
}

TEST_F(SimplifiedPage, SwitchToTheLineIsRefusedWithTheKeyOn)
{
    QTemporaryDir dir;
    loadDictionary(state, dir, "0\r\n");
    const ClsLingue& dictionary = state.language.LanguageDictionary;
    const QString refusal = dictionary.VoceDizionario(dictionary.IdLingua(), 17);
    // Without this check, an empty dictionary entry would make the text comparison below pass on
    // an empty message.
    ASSERT_FALSE(refusal.isEmpty());
    value(1, 37) = 1;
    // A QByteArray shares its data until one side writes, so this copy keeps the old descriptor
    // even if the click changes the original.
    const QByteArray descriptor = state.map.MapDescriptor;
    page->CmdSwitch2Retta->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text.toStdString(), refusal.toStdString());
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Warning);
    EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.map.MapDescriptor, descriptor);
}

namespace {
// Counts the openings and answers as told.
class CountingObdMobile final : public Frm_OBD_MobileOps {
public:
    // Stands in for the real window: it reports success or refusal as the test chose, without
    // showing anything.
    bool Show() override
    {
        ++shows;
        return opens;
    }
    bool opens = true;
    int shows = 0;
};
} // namespace

// The bars mode flag may be set when Show reports success, and not on a refusal. If the window is
// already open in either mode, the key must not call Show again or touch the modes.
TEST_F(SimplifiedPage, ObdMiniWindowModeOnlyWhenItOpened)
{
    struct Case {
        const char* name;
        bool barsMode;
        std::uint8_t infoMode;
        bool opens;
        int shows;
        bool barsModeAfter;
    } cases[] {
        {"closed, opens", false, 0, true, 1, true},
        {"closed, refuses", false, 0, false, 1, false},
        {"already open in bars mode", true, 0, true, 0, true},
        {"already open in info mode 1", false, 1, true, 0, false},
        {"already open in info mode 2", false, 2, true, 0, false},
    };
    // The forms table holds a bare pointer. Each pass puts this one back, because its own window
    // object ends with the loop body.
    Frm_OBD_MobileOps* const previous = state.forms.Frm_OBD_Mobile;
    for (const Case& c : cases) {
        CountingObdMobile window;
        window.opens = c.opens;
        state.forms.Frm_OBD_Mobile = &window;
        state.startup.values.ObdMobileBarsMode = c.barsMode;
        state.startup.values.ObdMobileInfoMode = c.infoMode;
        // Makes every pass start with a usable key, whatever the previous click left behind.
        page->CmdOBDMobile->setEnabled(true);
        QTest::mouseClick(page->CmdOBDMobile, Qt::LeftButton);
        EXPECT_EQ(window.shows, c.shows) << c.name;
        EXPECT_EQ(state.startup.values.ObdMobileBarsMode, c.barsModeAfter) << c.name;
        EXPECT_EQ(state.startup.values.ObdMobileInfoMode, c.infoMode) << c.name;
        state.forms.Frm_OBD_Mobile = previous;
    }
}

TEST_F(SimplifiedPage, AxesDialogOpensAndCancelKeepsTheAxes)
{
    const QByteArray axis = state.map.RpmAxis;
    bool seen = false;
    // Armed before the click, since the click returns once the dialog has been closed.
    closeAxesDialogWhenShown(seen);
    page->CmdChgAxis->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(state.map.RpmAxis, axis);
}

TEST_F(SimplifiedPage, PicturesOfBothFaces)
{
    QTemporaryDir dir;
    loadDictionary(state, dir, "0\r\n");
    page->CaricaLingua();
    state.shell.AccessLevel = 4420;
    value(1, 37) = 1;
    value(1, 15) = 3000;
    value(1, 51) = 9;
    value(1, 50) = 11;
    // Repeats the display tick with unchanged live values, so the pictures show a steady page. The
    // row and column passed, 9 and 11, match live values 51 and 50.
    for (int i = 0; i < 80; ++i) {
        page->AggiornaXY();
        page->VisualizzaPuntoMatrice(9, 11);
    }
    page->grid().setSelection(3, 3, 5, 6);
    QApplication::processEvents();
    EXPECT_TRUE(savePicture(*page, "map", "simplified_map_grid"));
    page->SetEasyFace(true);
    page->CaricaRilascioePotenza();
    QApplication::processEvents();
    EXPECT_TRUE(savePicture(*page, "map", "simplified_map_easy"));
    EXPECT_EQ(page->PROG_BEN->value(), 128);
}

TEST(AxesDialog, GridAndCombosFollowTheMode)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    addBlocks(state);
    fillMapAndAxes(state);
    // Flag 0x08 without full access gives the combo boxes; the grid takes their place once the
    // level is 4420.
    state.map.MapDescriptor[MapDescriptorFlagsByte] = 0x08;
    {
        FrmChangeAxis dialog(state);
        dialog.show();
        EXPECT_FALSE(dialog.MSFGAssi->isVisible());
        EXPECT_TRUE(dialog.CmbRPM[0]->isVisible());
        EXPECT_EQ(dialog.CmbRPM[0]->count(), 29);
        EXPECT_EQ(dialog.CmbTINJ[0]->count(), 45);
        EXPECT_FALSE(dialog.CmdReducto[0]->isEnabled()); // no preset list configured
        EXPECT_FALSE(dialog.CmdDefault->isEnabled());    // no default file
        // A key choice rewrites the axes; Cancel puts them back.
        const QByteArray old = state.map.RpmAxis;
        // Entry 28 is the last of the 29 in the list, and key 11 ends the axis: entry 23 becomes
        // point 117, or 7488 rpm. The change goes into the live axis at once, so Cancel has to
        // restore it from a copy.
        dialog.chooseKey(true, 11, 28);
        EXPECT_EQ(quint8(state.map.RpmAxis[23]), 117);
        dialog.cancel();
        EXPECT_EQ(state.map.RpmAxis, old);
    }
    state.shell.AccessLevel = 4420;
    QTemporaryDir folder;
    // Points the program folder at a temporary directory, so that accepting does not depend on an
    // installed one.
    state.startup.paths.ProgramFolder = folder.path();
    FrmChangeAxis dialog(state);
    dialog.show();
    EXPECT_TRUE(dialog.MSFGAssi->isVisible());
    EXPECT_TRUE(dialog.ChkTopRpm8064->isVisible());
    // Row 3 is axis entry 2, point 10, and 10 x 64 is 640 rpm.
    EXPECT_EQ(dialog.grid().TextMatrix(3, 1), "640");
    // A typed speed is turned back into a point: 8000 / 64 = 125, expected in entry 23 below.
    dialog.grid().setTextMatrix(24, 1, "8000");
    state.link.PendingRequest = 11;
    // With a request running the dialog refuses and keeps the typed value, so the same accept
    // works once the mailbox is free.
    EXPECT_FALSE(dialog.accept_());
    state.link.PendingRequest = 0;
    EXPECT_TRUE(dialog.accept_());
    EXPECT_EQ(state.link.PendingRequest, 23);
    EXPECT_EQ(quint8(state.map.RpmAxis[23]), 125);
    EXPECT_TRUE(savePicture(dialog, "map", "axes_dialog"));
}

// A focused child could swallow Escape for itself, above all a table cell or a combo box. Each
// pass opens a new dialog, puts the focus on one control and expects a rejected dialog with
// unchanged axes.
TEST(AxesDialog, EscIsCancelWhereverTheFocusIs)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    addBlocks(state);
    fillMapAndAxes(state);
    const QByteArray rpmAxis = state.map.RpmAxis;
    struct Case {
        const char* focus;
        quint8 flags;    // map descriptor byte 15: 0 the full grid, 0x08 the key combos
        qint32 access;
    };
    for (const Case& c : {Case {"grid", 0, 4420}, Case {"ok", 0, 4420}, Case {"autoscale", 0, 4420},
                          Case {"top point", 0, 4420}, Case {"combo", 0x08, 0}}) {
        SCOPED_TRACE(c.focus);
        state.map.MapDescriptor[MapDescriptorFlagsByte] = char(c.flags);
        state.shell.AccessLevel = c.access;
        FrmChangeAxis dialog(state);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus checks have no meaning until the window system has made the dialog active, so the
        // test waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Built again in each pass, because the pointers belong to that pass's dialog.
        const std::map<std::string, QWidget*> targets {{"grid", dialog.MSFGAssi},
                                                       {"ok", dialog.CmdOk},
                                                       {"autoscale", dialog.CmdAutoscaleX},
                                                       {"top point", dialog.ChkTopRpm8064},
                                                       {"combo", dialog.CmbRPM[3]}};
        QWidget* target = targets.at(c.focus);
        // The table takes its mouse events through its viewport, and visualRect gives viewport
        // coordinates, so the click must go there and not to the table itself.
        if (target == dialog.MSFGAssi) // a cell being typed in
            QTest::mouseClick(dialog.MSFGAssi->viewport(), Qt::LeftButton, Qt::NoModifier,
                              dialog.MSFGAssi->visualRect(dialog.MSFGAssi->model()->index(3, 1)).center());
        else
            target->setFocus(Qt::TabFocusReason);
        // Makes sure the key is sent to the control named in the case, and not to one that
        // happened to get the focus.
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(state.map.RpmAxis, rpmAxis);
    }
}

// Every key and box with its whole text inside the dialog, in both languages.
TEST(AxesDialog, EveryTextFitsInsideTheDialog)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    addBlocks(state);
    fillMapAndAxes(state);
    state.shell.AccessLevel = 4420;
    // Text widths depend on the font, so a named one is set before the dialog is built.
    state.language.FontName = QStringLiteral("DejaVu Sans");
    for (const char* language : {"0\r\n", "1\r\n"}) {
        QTemporaryDir dir;
        loadDictionary(state, dir, language);
        FrmChangeAxis dialog(state);
        dialog.show();
        QApplication::processEvents();
        // This finds push buttons and check boxes alike, including hidden ones, which are skipped
        // because they are not part of what the user sees.
        for (QAbstractButton* key : dialog.findChildren<QAbstractButton*>()) {
            if (!key->isVisible())
                continue;
            SCOPED_TRACE(key->text().toStdString());
            EXPECT_TRUE(dialog.rect().contains(key->geometry()));
            // The size hint is the room the whole text needs, so a control smaller than its hint
            // would cut it.
            EXPECT_LE(key->sizeHint().width(), key->width());
            EXPECT_LE(key->sizeHint().height(), key->height());
        }
        // Labels are measured by their text, since a label does not shorten a text that is too
        // long but clips it.
        for (QLabel* label : {dialog.lblrpm, dialog.lbltnj}) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            EXPECT_TRUE(dialog.rect().contains(label->geometry()));
        }
        EXPECT_TRUE(savePicture(dialog, "map", QStringLiteral("axes_dialog_language_%1").arg(language[0])));
    }
}

// The same click on the parameter bar leads to either map page, depending on the flags byte at
// that moment. Both pages must then be able to open the axes dialog.
TEST(SimplifiedInMainWindow, ParameterBarMapButtonShowsPage19AndTheAxesDialogOpensFromBothPages)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    addBlocks(state);
    fillMapAndAxes(state);
    std::unique_ptr<MDIFrm> window = loadedMainWindow(state);
    window->SelezioneScheda(17);
    state.map.MapDescriptor[MapDescriptorFlagsByte] = 0x08;
    state.forms.ParamTopBar->BUT_Menu_Click(2);
    EXPECT_EQ(state.shell.CurrentPage, 19);
    auto* page = qobject_cast<FRM_VEPCarburazione*>(window->form(ShellForm::FRM_VEPCarburazione));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->GrdSmall->isVisible());
    EXPECT_TRUE(savePicture(*window, "map", "main_window_simplified_map"));
    bool seen = false;
    closeAxesDialogWhenShown(seen);
    page->CmdChgAxis->click();
    EXPECT_TRUE(seen);

    state.map.MapDescriptor[MapDescriptorFlagsByte] = 0;
    // Goes back to page 17 so that the second click starts from the same place as the first.
    window->SelezioneScheda(17);
    state.forms.ParamTopBar->BUT_Menu_Click(2);
    EXPECT_EQ(state.shell.CurrentPage, 12);
    auto* matrix = qobject_cast<FrmMatrix*>(window->form(ShellForm::FrmMatrix));
    ASSERT_NE(matrix, nullptr);
    // Reset, or the first dialog would count for the second page too.
    seen = false;
    closeAxesDialogWhenShown(seen);
    matrix->CmdChgAxis->click();
    EXPECT_TRUE(seen);
}

// The face is chosen when the page is selected. Raising the level changes nothing by itself;
// SelezioneScheda(19) has to run again, and it then switches the same page object from the easy
// face to the full one.
TEST(SimplifiedInMainWindow, EasyFaceBelowFullAccess)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    addBlocks(state);
    std::unique_ptr<MDIFrm> window = loadedMainWindow(state);
    state.link.EcuBlocks[3].Values[50] = 0x10;
    state.map.MapDescriptor[MapDescriptorFlagsByte] = 0x08;
    window->SelezioneScheda(19);
    auto* page = qobject_cast<FRM_VEPCarburazione*>(window->form(ShellForm::FRM_VEPCarburazione));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->FrmEasy->isVisible());
    EXPECT_FALSE(page->CmdSwitch2Retta->isVisible());
    state.shell.AccessLevel = 4420;
    window->SelezioneScheda(19);
    EXPECT_FALSE(page->FrmEasy->isVisible());
    EXPECT_TRUE(page->CmdSwitch2Retta->isVisible());
}
