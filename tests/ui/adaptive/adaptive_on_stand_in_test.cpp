// Page 6 in the real main window on the stand-in link server: the learning
// settings, the cell locks and the adapted result map go through the request
// executor to the simulated ECU and are read back; the ECU learns in the
// working cell the page shows.
#include "pages/adaptive/adaptive_display.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "pages/adaptive/sound_player.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "forms/shell_data.h"
#include "program/program_state.h"
#include "support/scratch_folder.h"
#include "support/stand_in_window.h"
#include "ui/adaptive/frm_vepmap.h"
#include "ui/controls/lv_button.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "support/posted_request.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Stands in for the page's sound output and keeps the paths in the order they were asked for, so a
// test can check which sounds were due without playing them.
class RecordingSounds final : public SoundPlayer {
public:
    void play(const QString& path) override { played.append(path); }
    QStringList played;
};

// Petrol 100 everywhere in row 2, gas 110 in its first columns: a lean row
// the adaptation must raise.
QByteArray seedSections()
{
    // Each map is 15 rows of 16 one-byte cells, so cell = row * 16 + column and row 2 covers bytes
    // 32 to 47.
    QByteArray petrol(240, '\0');
    QByteArray gas(240, '\0');
    QByteArray result(240, '\0');
    for (int c = 0; c < 16; ++c) {
        petrol[2 * 16 + c] = char(100);
        gas[2 * 16 + c] = char(c < 4 ? 110 : 100);
        // The result row counts up from 0 to 15, so each cell is recognisable: cell 33 holds 1,
        // which the grid shows at TextMatrix(3, 2) because its row 0 and column 0 are headers.
        result[2 * 16 + c] = char(c);
    }
    // The leading line break puts the first section header on a line of its own, however the
    // preset before it ends. The lock map's 30 bytes hold one bit for each of the 240 cells, all
    // unlocked.
    return "\r\n[TBenzExt]\r\n" + petrol.toHex().toUpper() + "\r\n[TGasExt]\r\n" + gas.toHex().toUpper()
           + "\r\n[TRisultExt]\r\n" + result.toHex().toUpper() + "\r\n[BitBloccaMappa]\r\n"
           + QByteArray(30, '\0').toHex() + "\r\n";
}

// Starts every test online on page 6, with an ECU image whose row 2 is known. The waits pump
// events, and the session and page timers do their work inside them.
class AdaptiveOnStandIn : public StandInWindowTest {
protected:
    void SetUp() override
    {
        const Edition edition = makeFirstEdition();
        QFile base(stagePath("/") + edition.programName + "/lng/06 LPG_STL14"
                   + edition.presetSuffix());
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        const QString seed = scratch.filePath("adaptive_seed.xmx");
        QFile out(seed);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(base.readAll() + seedSections());
        // Closing writes out what is still buffered, so the seed file is complete before the link
        // server is started with its path.
        out.close();
        // A failed ASSERT inside a helper only returns from that helper; this wrapper makes SetUp
        // stop too, before it uses a state that was not set.
        ASSERT_NO_FATAL_FAILURE(startProgram(edition, "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 1100\r\n"
                                                      "load = 600\r\nreducer_temp = 70\r\n[ecu]\r\nstart_image = "
                                                          + seed.toLocal8Bit() + "\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = dynamic_cast<FRM_VEPMap*>(state->forms.FRM_VEPMap);
        ASSERT_NE(page, nullptr);
        page->setSoundPlayer(&sounds);
        openPage();
    }
    void TearDown() override
    {
        // SetUp may have stopped before page was set. The recorder belongs to this fixture, so the
        // page lets go of it before the window is closed.
        if (page)
            page->setSoundPlayer(nullptr);
        StandInWindowTest::TearDown();
    }
    void openPage()
    {
        // The parameters bar's adaptive map button.
        static_cast<FRM_VEPMenuTopEx*>(window->form(ShellForm::ParamTopBar))->BUT_Menu_Click(7);
        ASSERT_EQ(state->shell.CurrentPage, 6);
        ASSERT_TRUE(page->isVisible());
    }
    // True once no request waits in the mailbox; false if that takes longer than the helper's
    // default of 60 seconds.
    bool settled() { return StandIn::waitForFreeMailbox(*state); }
    // The page's tick serves the click's mark at once: pumped events could
    // let the session tick run the request before it is seen pending.
    qint32 clickAndServe(const std::function<void()>& click)
    {
        // The mailbox has one slot, and the page refuses an edit while it is taken, so the click
        // waits for it to be free.
        EXPECT_TRUE(settled());
        click();
        page->GestioneMAP();
        // Read before any event is pumped, so it is the request this click left in the mailbox; 0
        // means none is pending. Callers compare it with the request number they expect.
        const qint32 posted = state->link.PendingRequest;
        // Waits until the page has cleared all its marks, then until the mailbox is free, so the
        // caller can check the values that came back.
        EXPECT_TRUE(StandIn::waitFor([&] { return std::none_of(page->page().marks.begin(), page->page().marks.end(),
                                                                [](bool m) { return m; }); },
                                     10000));
        EXPECT_TRUE(settled());
        return posted;
    }
    // Reads the program's own copy of the ECU block, which follows the ECU only after a read or a
    // served request.
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }
    void choose(QComboBox* box, const QString& text)
    {
        const int k = box->findText(text);
        ASSERT_GE(k, 0) << text.toStdString();
        box->setCurrentIndex(k);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the signal
        // is sent by hand.
        emit box->activated(k);
    }

    ScratchFolder scratch;
    RecordingSounds sounds;
    FRM_VEPMap* page = nullptr;
};

TEST_F(AdaptiveOnStandIn, EntryOffersTheControlsByAccessLevelAndEscLeaves)
{
    const struct {
        qint32 level;
        bool stability, expert;
    } levels[] {{AccessLevelStandard, false, false}, {4386, true, false}, {AccessLevelFull, true, true}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        state->shell.AccessLevel = l.level;
        // Leaves for page 16 first, so that openPage() enters page 6 anew and the controls are set
        // for the new access level.
        window->SelezioneScheda(16);
        ASSERT_NO_FATAL_FAILURE(openPage());
        EXPECT_FALSE(page->frmexperz->isVisible());
        EXPECT_EQ(page->CMD_Experz->isVisible(), l.expert);
        EXPECT_EQ(page->cmdtempostabilitaup->isVisible(), l.stability);
        EXPECT_EQ(page->cmdcambiacolorazione->isVisible(), l.stability);
        EXPECT_EQ(page->lblmaptarget->isVisible(), l.stability);
    }
    page->CMD_Experz->click();
    EXPECT_TRUE(page->frmexperz->isVisible());
    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the page change can be checked right after the release
    // without pumping events.
    QApplication::sendEvent(page, &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &esc);
    EXPECT_EQ(state->shell.CurrentPage, 16);
    EXPECT_FALSE(page->isVisible());
}

TEST_F(AdaptiveOnStandIn, SettingsLocksAndTheAdaptedMapReachTheEcu)
{
    // Picks a tolerance other than the one held, so the check cannot pass on the old value: 5
    // gives 8, anything else gives 5.
    const QString tolerance = value(3, 51) == 5 ? "8" : "5";
    EXPECT_EQ(clickAndServe([&] { choose(page->cmbmaptolleranza, tolerance); }), 7);
    EXPECT_EQ(value(3, 51), tolerance.toInt());

    const quint8 stability = quint8(state->map.MapDescriptor[12]);
    // The button named down raises this value by one and stops at 5: 3 becomes 4, while 5 stays 5.
    const quint8 raised = std::min<quint8>(stability + 1, 5);
    EXPECT_EQ(clickAndServe([&] { page->cmdtempostabilitadown->click(); }), 28);
    EXPECT_EQ(quint8(state->map.MapDescriptor[12]), raised);
    EXPECT_EQ(page->lblmaptempostabilita->text(), QString::number(raised));

    // Cells 0 and 1 locked from the grid's menu.
    page->grid().setSelection(1, 1, 1, 2);
    EXPECT_EQ(clickAndServe([&] { page->cmdbloccarisult->click(); }), 71);
    ASSERT_EQ(state->tables.AdaptiveLockBits.size(), 30);
    // Grid row 1, columns 1 and 2 are cells 0 and 1, which take the two lowest bits of the first
    // byte: 1 + 2 = 0x03. The other 29 bytes must stay zero.
    EXPECT_EQ(quint8(state->tables.AdaptiveLockBits[0]), 0x03);
    EXPECT_EQ(state->tables.AdaptiveLockBits.mid(1), QByteArray(29, '\0'));

    // The result map adapted in software and written: it reads back as the
    // grid showed it.
    ASSERT_TRUE(StandIn::waitFor([&] { return page->grid().TextMatrix(3, 2) == "1"; }, 20000));
    ASSERT_TRUE(settled());
    page->cmdabilmodificazione->click();
    ASSERT_TRUE(page->cmdabilmodificazione->value()) << "edit mode refused";
    clickAndServe([&] { page->cmdadattaviasw->click(); });
    // Cell 32 was seeded with 0 and lies in the lean columns, so any other value comes from the
    // adaptation.
    EXPECT_NE(page->grid().TextMatrix(3, 1), "0") << "the lean cells moved";
    // Copied before the write, since the write ends edit mode and the map is then compared with
    // what came back from the ECU.
    const QByteArray adapted = CopiaMappaInStringa(page->grid());
    EXPECT_EQ(clickAndServe([&] { page->cmdscrivivalori->click(); }), 72);
    EXPECT_EQ(state->tables.AdaptiveResultMap, adapted);
    EXPECT_FALSE(page->cmdabilmodificazione->value());

    state->shell.AccessLevel = AccessLevelFull;
    window->SelezioneScheda(16);
    ASSERT_NO_FATAL_FAILURE(openPage());
    page->cmbvisselect->setCurrentIndex(MapView::ResultMap);
    page->cmdcambiacolorazione->click();
    ASSERT_TRUE(StandIn::waitFor([&] { return !page->page().recolourMark; }, 5000));
    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "adaptive", "adaptive_page_online"));
}

// The ECU refuses the result map's write: the page shows the map read back
// from it, not the edit.
TEST_F(AdaptiveOnStandIn, AResultMapWriteTheEcuRefusesShowsTheMapTheEcuHolds)
{
    ASSERT_TRUE(StandIn::waitFor([&] { return page->grid().TextMatrix(3, 2) == "1"; }, 20000));
    // Kept from before the edit, as the map the ECU must still hold after refusing the write.
    const QByteArray held = state->tables.AdaptiveResultMap;
    ASSERT_TRUE(program.standIn.writeControl("refused_commands = 68\r\n"));
    StandIn::waitFor([] { return false; }, 400); // the stand-in looks at its control file ten times a second
    ASSERT_TRUE(settled());
    page->cmdabilmodificazione->click();
    ASSERT_TRUE(page->cmdabilmodificazione->value()) << "edit mode refused";
    page->grid().setSelection(3, 2, 3, 2);
    clickAndServe([&] { page->cmdmapup->click(); });
    // The seeded 1 raised by one step gives 2, so the edit and the ECU's own value can be told
    // apart in the grid.
    ASSERT_EQ(page->grid().TextMatrix(3, 2), "2");
    const qsizetype boxes = prompts.shown.size();

    EXPECT_EQ(clickAndServe([&] { page->cmdscrivivalori->click(); }), 72);

    // Exactly one more box than before: the refusal is reported to the user once.
    EXPECT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(state->tables.AdaptiveResultMap, held);
    EXPECT_TRUE(StandIn::waitFor([&] { return page->grid().TextMatrix(3, 2) == "1"; }, 5000));
}

TEST_F(AdaptiveOnStandIn, TheEcuLearnsInTheWorkingCellAndTheSampleIsAnnounced)
{
    // The switch on gas and the ECU's map learning on, as the installer would.
    ASSERT_TRUE(settled());
    state->requests.Block2Patches = {{3, 0, 0}, {1, 2, 0x20}};
    postAsAPage(state->link, 27);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(StandIn::waitFor([&] { return value(2, 1) == 3; }, 30000)) << "the engine never ran on gas";
    page->cmbvisselect->setCurrentIndex(MapView::GasSamples);
    page->CHK_Audio->click();
    ASSERT_TRUE(page->CHK_Audio->value());
    const QString sampleOk = state->startup.paths.SampleOkSoundPath;
    const auto learned = [&] {
        QStringList cells;
        const QByteArray& gas = state->tables.AdaptiveGasSamples;
        // Used only in the failure message. Row 2 is left out because its gas samples were seeded;
        // a cell outside it that is not zero was learned.
        for (int c = 0; c < gas.size(); ++c)
            if (gas[c] != 0 && c / 16 != 2)
                cells << QString::number(c);
        return cells.join(' ').toStdString();
    };
    ASSERT_TRUE(StandIn::waitFor([&] { return sounds.played.contains(sampleOk); }, 20000))
        << "working cell " << WorkingCell(*state) << ", learned cells " << learned() << ", b2p2 " << value(2, 2)
        << ", rpm " << value(1, 32) << ", load " << value(1, 48);
    EXPECT_TRUE(sampleOk.endsWith("sample_ok.wav"));
    EXPECT_TRUE(sounds.played.contains(state->startup.paths.SamplingRunSoundPath)) << "sampling ran before";
    // The working cell is taken after the sound, when a sample has been accepted. Cell 133, for
    // example, is row 8, column 5, and appears in the grid at (9, 6).
    const int cell = WorkingCell(*state);
    EXPECT_GE(cell / 16, 8) << "the load's row";
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return page->grid().TextMatrix(cell / 16 + 1, cell % 16 + 1).toInt() > 0; }, 10000));
    EXPECT_NE(quint8(state->tables.AdaptiveGasSamples[cell]), 0);
}

TEST_F(AdaptiveOnStandIn, OfflineATolerancePickChangesTheLocalBlock)
{
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    // Again a value that differs from the current one: 3 gives 2, anything else gives 3. The
    // request number is not checked here, only the program's local block.
    const QString tolerance = value(3, 51) == 3 ? "2" : "3";
    clickAndServe([&] { choose(page->cmbmaptolleranza, tolerance); });
    EXPECT_EQ(value(3, 51), tolerance.toInt());
}

} // namespace
