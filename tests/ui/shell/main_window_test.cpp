#include "access/access_levels.h"
#include "config/config_file.h"
#include "editions/edition.h"
#include "base/hex.h"
#include "link/ecu_block.h"
#include "shell/main_window_lifecycle.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "support/stand_in_window.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"
#include "ui/config/frm_veploadsave.h"
#include "ui/shell/frm_vepconnected.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/frm_vepportsearch.h"
#include "ui/shell/mdi_frm.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSet>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A picture counts as not blank when it holds many different colours.
int distinctColours(const QImage& image)
{
    // Taking every second pixel of every second row needs about a quarter of the reads and still
    // tells a drawn page from a blank one. An empty image gives 0.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// A picture that cannot be saved fails the test but is still returned, so the caller's checks on
// it run.
QImage saveScreenshot(QWidget& window, const QString& name)
{
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(savePicture(image, "shell", name));
    return image;
}

// Tells whether the condition came true within the time. Given a condition that is always false,
// it serves as a plain pause during which the program's ticks go on.
bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

// The program state comes from the TestProgram base, so it exists before the window is made and is
// destroyed after it.
class MainWindowLoad : public ::testing::Test, protected TestProgram {
protected:
    MainWindowLoad()
    {
        // The blocks get their size before the window is loaded, since values in them are looked
        // up afterwards, such as Values[1] of block 3.
        state.link.EcuBlocks = sizedBlocks(100);
        window = CreateMainWindow(state);
        // This has to come before Load(), so that no tick on a timer changes the state between two
        // checks.
        window->setTicksRunOnTimers(false);
        window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
        window->Load();
    }

    // Qt counts a child as visible only while its parents are visible too, so a hidden main window
    // makes this false for its child forms.
    bool shown(ShellForm f) const { return window->form(f)->isVisible(); }

    std::unique_ptr<MDIFrm> window;
};

}

TEST_F(MainWindowLoad, ShowsTheStartMenuAndTheConnectionBoxOnly)
{
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(state.shell.CurrentPage, 16);
    QSet<ShellForm> visible;
    // The visible forms are gathered into a set and compared as a whole, so a form too many fails
    // the test just as a missing one does.
    for (ShellForm f : childFormsInCreationOrder())
        if (shown(f))
            visible.insert(f);
    EXPECT_EQ(visible, (QSet<ShellForm> {ShellForm::FRM_VEPMenu, ShellForm::FRM_VEPLanguage,
                                         ShellForm::FRM_VEPConnected}));
    EXPECT_EQ(static_cast<FRM_VEPConnected*>(window->form(ShellForm::FRM_VEPConnected))->shownPicture(), 5);
    EXPECT_EQ(state.session.ConnectRequested, 1);
    EXPECT_EQ(state.link.EcuBlocks[3].Values[1], 8);
}

TEST_F(MainWindowLoad, PlacesTheChildFormsByTheLayoutRule)
{
    EXPECT_EQ(window->form(ShellForm::FRM_VEPConnected)->geometry(), twipsToPixelRect({120, 120, 1350, 750}));
    const TwipsSize size = window->outerSize();
    // The numbers are in twips and follow the outer size: for 15000 by 12000 the last two come to
    // 14655 and 8775.
    EXPECT_EQ(window->form(ShellForm::FRM_VEPMain)->geometry(),
              twipsToPixelRect({120, 990, size.width - 345, size.height - 3225}));
    EXPECT_EQ(window->form(ShellForm::FRM_VEPMenu)->geometry(), window->form(ShellForm::FRM_VEPMain)->geometry());
}

TEST_F(MainWindowLoad, BarsLeadFromPageToPage)
{
    auto* mainBar = static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2));
    // The handler is called directly because this bar is not visible on the start menu. The next
    // step clicks a real button, the bar being shown by then.
    mainBar->BUT_Menu_Click(1);
    EXPECT_EQ(state.shell.CurrentPage, 0);
    EXPECT_TRUE(shown(ShellForm::FRM_VEPMenuTop2));
    EXPECT_TRUE(shown(ShellForm::FRM_VEPMain));
    mainBar->button(0)->click();
    EXPECT_EQ(state.shell.CurrentPage, 17);
    EXPECT_FALSE(shown(ShellForm::FRM_VEPMenuTop2));
    EXPECT_TRUE(shown(ShellForm::ParamTopBar));
    EXPECT_TRUE(shown(ShellForm::FRM_VEPCommutazione));
    window->SelezioneScheda(16);
    EXPECT_FALSE(shown(ShellForm::ParamTopBar));
    EXPECT_TRUE(shown(ShellForm::FRM_VEPMenu));
}

// Esc on an open drop-down list closes the list; the page's own Esc (back
// to the start menu) takes only an Esc with no list open.
TEST_F(MainWindowLoad, EscOnAnOpenDropDownOnlyClosesIt)
{
    auto* mainBar = static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2));
    mainBar->BUT_Menu_Click(1);
    mainBar->button(0)->click();
    ASSERT_EQ(state.shell.CurrentPage, 17);
    window->activateWindow();
    // Key presses go to the active window, so the test cannot go on until this one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QComboBox* box = nullptr;
    // Takes the first box that can really drop a list: visible, enabled and with more than one
    // entry.
    for (QComboBox* b : window->form(ShellForm::FRM_VEPCommutazione)->findChildren<QComboBox*>())
        if (b->isVisible() && b->isEnabled() && b->count() > 1) {
            box = b;
            break;
        }
    ASSERT_NE(box, nullptr);
    const struct {
        const char* how;
        std::function<void()> open;
    } opens[] {
        {"a click", [&] { QTest::mouseClick(box, Qt::LeftButton); }},
        {"Alt+Down", [&] { QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier); }},
        {"F4", [&] { QTest::keyClick(box, Qt::Key_F4); }},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(o.how);
        // Each round starts with the keyboard on the box, whatever the round before left focused.
        box->setFocus();
        o.open();
        // Without an open list the Esc below would go to the page and the checks would fail for a
        // misleading reason.
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        // To whatever has the keyboard: the list while it is open, then the page.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(state.shell.CurrentPage, 17);
        EXPECT_TRUE(shown(ShellForm::FRM_VEPCommutazione));
    }
    // With no list open the same key now reaches the page and leads from 17 to 16, which shows
    // that the earlier presses were taken by the list and not lost.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    EXPECT_EQ(state.shell.CurrentPage, 16);
}

// The lock spares the connection box, which stays enabled while the bars are disabled.
TEST_F(MainWindowLoad, PopUpLocksThePagesAndBars)
{
    window->AbilitaDisabilitaForm(false);
    EXPECT_FALSE(window->form(ShellForm::FRM_VEPMenuTop2)->isEnabled());
    EXPECT_FALSE(window->form(ShellForm::ParamTopBar)->isEnabled());
    EXPECT_TRUE(window->form(ShellForm::FRM_VEPConnected)->isEnabled());
    window->AbilitaDisabilitaForm(true);
    EXPECT_TRUE(window->form(ShellForm::FRM_VEPMenuTop2)->isEnabled());
}

// The first close is a request: it sets ExitRequested and stops the display tick but leaves the
// window open. No session tick runs on a timer here, so the test makes the second call itself.
TEST_F(MainWindowLoad, ClosingTakesTwoStages)
{
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state.session.ExitRequested, 1);
    EXPECT_FALSE(window->displayTickEnabled());
    // The session tick's unload closes the window for good.
    window->Unload();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->form(ShellForm::FRM_VEPConnected)->isVisible());
}

// Session state 6 blocks both stages, so neither the request nor the unload has an effect.
TEST_F(MainWindowLoad, NoCloseDuringAFirmwareUpdate)
{
    state.session.SessionState = 6;
    window->close();
    window->Unload();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state.session.ExitRequested, 0);
}

TEST_F(MainWindowLoad, RendersTheHomePageWithItsBar)
{
    window->SelezioneScheda(0);
    const QImage image = saveScreenshot(*window, QStringLiteral("main_window_loaded"));
    EXPECT_GE(image.width(), 780);
    // A blank window would show a few colours at most, well under this limit.
    EXPECT_GT(distinctColours(image), 20);
}

namespace {

// The staged install tree of an edition, copied so that the run writes only
// into a folder of its own; then the real start routine on the stand-in.
class MainWindowOnStandIn : public StandInWindowTest {
protected:
    void start(const Edition& e, const QByteArray& port0)
    {
        startProgram(e, port0.isEmpty() ? QByteArray() : "[port0]\nserve = " + port0 + "\n");
    }
};

}

TEST_F(MainWindowOnStandIn, FirstEditionGoesOnlineWithTheSimulatedEcu)
{
    start(makeFirstEdition(), {});
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 2; }, 60000));
    EXPECT_EQ(window->windowTitle(), "TORVIN OBD 6.05.02 - 09/03/2023");
    window->SelezioneScheda(0);
    waitFor([] { return false; }, 1500); // the display tick refreshes the page
    const QImage image = saveScreenshot(*window, QStringLiteral("main_window_online"));
    EXPECT_GT(distinctColours(image), 20);
    auto* box = static_cast<FRM_VEPConnected*>(window->form(ShellForm::FRM_VEPConnected));
    // The box shows picture 5 right after loading, so 6 proves that it followed the connection.
    EXPECT_EQ(box->shownPicture(), 6);
}

TEST_F(MainWindowOnStandIn, SecondEditionCaption)
{
    start(makeSecondEdition(), {});
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 2; }, 60000));
    EXPECT_EQ(window->windowTitle(), "TORVIN SX 6.05.02 - 09/03/2023");
}

TEST_F(MainWindowOnStandIn, WithoutAnEcuTheSearchRunsUntilStop)
{
    start(makeFirstEdition(), "no-ecu-here");
    auto* banner = static_cast<FRM_VEPPortSearch*>(window->form(ShellForm::FRM_VEPPortSearch));
    // The search runs inside a session tick that pumps events until it
    // ends, so the user's STOP comes from a timer like a click would.
    bool searching = false;
    QTimer::singleShot(3000, window, [&] {
        // The state is noted before STOP is clicked, since the banner is hidden and its timer
        // stopped afterwards.
        searching = banner->isVisible() && banner->tmrEnabled() && state->session.SessionState == 0;
        saveScreenshot(*window, QStringLiteral("main_window_port_search"));
        banner->BUT_STOP()->click();
    });
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4; }, 30000));
    EXPECT_TRUE(searching);
    // The banner may go a little later than the session state changes, so this waits for it.
    EXPECT_TRUE(waitFor([&] { return !banner->isVisible(); }, 5000));
    EXPECT_FALSE(banner->tmrEnabled());
    const QString marker = state->language.LanguageDictionary.currentText(47);
    EXPECT_FALSE(marker.isEmpty());
    waitFor([] { return false; }, 200); // the next session tick writes the caption
    EXPECT_TRUE(window->windowTitle().startsWith("TORVIN OBD 6.05.02 - 09/03/2023 - [" + marker + "] "))
        << window->windowTitle().toStdString();
}

// An ECU that answers later than the link server's reply window is never
// identified: once every port has been tried, the banner says that no ECU
// answered while the search goes on.
TEST_F(MainWindowOnStandIn, ASearchRoundWithoutAnAnswerSaysSoOnTheBanner)
{
    startProgram(makeFirstEdition(), "[wire]\nlatency_ms = 120\n");
    auto* banner = static_cast<FRM_VEPPortSearch*>(window->form(ShellForm::FRM_VEPPortSearch));
    const ClsLingue& dictionary = state->language.LanguageDictionary;
    const QString searching = dictionary.currentText(48);
    const QString searchingAgain = dictionary.currentText(64);
    // Any text starts with an empty one, so an empty entry would make the watch below press STOP
    // at once.
    ASSERT_FALSE(searchingAgain.isEmpty());
    QStringList shown;
    QTimer watch;
    // A text is added only when it differs from the last one, so the list holds the messages in
    // the order they were seen and not one entry for every 20 ms.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = banner->LAB_MSG()->text();
        if (shown.isEmpty() || shown.last() != text)
            shown << text;
        if (text.startsWith(searchingAgain) && banner->isVisible()) {
            saveScreenshot(*window, QStringLiteral("main_window_port_search_again"));
            QTest::mouseClick(banner->BUT_STOP(), Qt::LeftButton);
        }
    });
    watch.start(20);
    // The installer gives up in the end, said or not.
    QTimer::singleShot(40000, banner, [&] { QTest::mouseClick(banner->BUT_STOP(), Qt::LeftButton); });
    // The limit is longer than the 40 seconds after which STOP is pressed anyway, so a banner that
    // never changes its text fails in the checks below, with the texts it did show.
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4; }, 60000)) << shown.join(" | ").toStdString();
    watch.stop();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(searching)) << shown.first().toStdString();
    EXPECT_TRUE(shown.last().startsWith(searchingAgain)) << shown.join(" | ").toStdString();
}

// A file opened while the first search still runs is the one the session
// goes offline with: the default preset does not replace it.
TEST_F(MainWindowOnStandIn, AFileOpenedDuringTheFirstSearchIsLoadedWhenTheSearchStops)
{
    start(makeFirstEdition(), "no-ecu-here");
    state->shell.AccessLevel = AccessLevelFull; // a file of any ECU family
    QStringList lines = *ReadConfigFileLines(state->startup.config.DefaultLpgPresetPath);
    // The map's data stand on the line after its key. A missing key gives -1, which becomes 0 here
    // and is caught by the next check.
    const qsizetype mapLine = lines.indexOf(ConfigKey::Map0) + 1;
    ASSERT_GT(mapLine, 0);
    QByteArray chunk = HexToBytes(lines[mapLine]);
    const char presetCell = chunk[5 + 3];
    // Cell 3 of the map lies behind five leading bytes, at byte 8. Adding 17 makes the file differ
    // from the preset whatever the cell holds; 250 wraps round to 11.
    chunk[5 + 3] = char(presetCell + 17);
    lines[mapLine] = BytesToHex(chunk);
    QFile file(state->startup.paths.DataFolder + QStringLiteral("ACME_Road_4_1.cmx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    file.close();

    auto* banner = static_cast<FRM_VEPPortSearch*>(window->form(ShellForm::FRM_VEPPortSearch));
    auto* mainBar = static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2));
    auto* page = static_cast<FRM_VEPLoadSave*>(window->form(ShellForm::FRM_VEPLoadSave));
    qint32 posted = 0;
    // The search pumps events inside a session tick: the clicks come from a timer.
    QTimer::singleShot(3000, window, [&] {
        mainBar->BUT_Menu_Click(5);
        QTest::mouseClick(page->CmdApriTutto, Qt::LeftButton);
        QListWidget* list = page->LstFile;
        // The entry is clicked only if the list holds just the file written above, so no other
        // file can be opened by mistake.
        if (list->count() == 1)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(page->CmdOk, Qt::LeftButton);
        // The request is read right after OK, because it is back at 0 once the session has dealt
        // with it.
        posted = state->link.PendingRequest;
        // STOP comes after the request is posted, so the file is already waiting when the search
        // ends.
        banner->BUT_STOP()->click();
    });
    // State 4 alone is not enough: the file's cells can be checked once the request has been taken
    // as well.
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4 && state->link.PendingRequest == 0; }, 30000));
    EXPECT_EQ(posted, 18);
    EXPECT_TRUE(prompts.shown.isEmpty());
    // Both sides are compared as unsigned bytes, so the sign of char and a wrapped sum make no
    // difference.
    EXPECT_EQ(quint8(state->map.FuelMap[3]), quint8(presetCell + 17));
    waitFor([] { return false; }, 200); // the next session tick writes the caption
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - [ACME_Road_4_1.cmx] ")))
        << window->windowTitle().toStdString();
}

TEST_F(MainWindowOnStandIn, ALinkServerFallenSilentEndsTheProgramWithOneTimeOutBox)
{
    // Silent once the connection is made and polling has gone on a while.
    startProgram(makeFirstEdition(), "[faults]\nsilence_after = 150\n");
    // The connection has to stand first, so that the window closing later is due to the silence
    // and not to a failed start.
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 60000));
    QStringList shown;
    for (const RecordingPrompts::Shown& s : prompts.shown)
        shown.append(s.text);
    // All the texts are joined before comparing, so a second box fails the test just as a wrong
    // text does.
    EXPECT_EQ(shown.join(" | ").toStdString(), "Error 007 - Time Out");
}
