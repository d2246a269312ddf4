/*
 * Runs the OBD windows inside the whole program against a simulated ECU whose memory starts from
 * an image file the fixture writes. A test starts the program, waits until the session is online
 * and the request mailbox is free, then works the windows mostly through their own buttons. Table
 * values travel from the ECU into the shared program state and from there to the grid or the bars,
 * so the checks poll with a time limit instead of reading at once. Changes go the other way as
 * posted requests, and a later read brings their effect back.
 */
#include "support/dialog_script.h"
#include "support/test_pictures.h"
#include "support/recording_link_channel.h"
#include "support/test_paths.h"
#include "support/stand_in_window.h"

#include "link/operating_point.h"
#include "pages/obd/viewer_file_actions.h"
#include "session/request_codes.h"
#include "link/session_data.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/obd/frm_calcolovacuum.h"
#include "ui/obd/frm_mappetta.h"
#include "ui/obd/frm_obd.h"
#include "ui/obd/frm_obd_mobile.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/forms.h"

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The hex line of a whole learned-table reply with the given signed cells.
QByteArray tableLine(std::initializer_list<std::tuple<int, int, int>> cells)
{
    // Six bytes precede the cells, which run band by band, eight to a band. Band 14, column 7
    // lands at 6 + 112 + 7 = 125; band 15 would already run into the frame's last byte, so bands
    // must stay within 0 to 14 and columns within 0 to 7. Cells not listed stay zero.
    QByteArray frame(127, '\0');
    frame[0] = char(0x42);
    frame[1] = char(0x01);
    frame[2] = char(0x7D);
    frame[3] = char(0x20);
    for (const auto& [band, column, v] : cells)
        frame[6 + 8 * band + column] = char(v);
    return frame.toHex().toUpper();
}

// Answers the viewer's open command at once with the path a test has set beforehand, so no modal
// dialog has to be driven.
class OpenOnly final : public ViewerFileDialogs {
public:
    QString chooseFileToOpen(const QString&, const QString&) override { return path; }
    QString chooseFileToSave(const QString&, const QString&, const QString&) override { return {}; }
    QString path;
};

class ObdWindowsWithStandIn : public StandInWindowTest {
protected:
    // The edition's default preset with a learned table of its own.
    void startSeeded()
    {
        // A failed ASSERT returns from this helper alone, so the tests call it inside
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        QFile preset(stagePath("/TorvinOBD/lng/06 LPG_STL14.xmx"));
        ASSERT_TRUE(preset.open(QIODevice::ReadOnly));
        const QString image = dir.filePath(QStringLiteral("seeded.xmx"));
        QFile out(image);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(preset.readAll());
        // The seeds give easy means: 5, 15 and 25 make 15, and -4 and -6 make -5. The petrol
        // samples in band 2, column 1 and band 9, column 6 each light a bar, one in the left group
        // and one in the right.
        out.write("\r\n[TRisult]\r\n" + tableLine({{0, 0, 5}, {0, 1, 15}, {0, 2, 25}, {3, 3, -4}, {3, 4, -6}})
                  + "\r\n[TBenz]\r\n" + tableLine({{2, 1, 7}, {9, 6, 3}}) + "\r\n");
        // Closing flushes the buffered data, so the image is complete on disk before the program
        // starts with it.
        out.close();
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[ecu]\nstart_image = " + image.toUtf8() + "\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        // Being online does not mean the mailbox is empty; waiting for it keeps a request from the
        // start-up apart from those a test causes.
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    }

    // The cast gives null for a form of another type, and cell() uses the result unchecked, so a
    // test that polls cells asserts the viewer first.
    FrmMappetta* viewer() { return dynamic_cast<FrmMappetta*>(state->forms.FrmMappetta); }
    QString cell(int row, int column)
    {
        // Row 0 and column 0 hold the headings, so band 3, column 3 of the table is read at (4,
        // 4). A cell without an item gives an empty text, which lets a wait start before the grid
        // is filled.
        const QTableWidgetItem* item = viewer()->GrdMappetta()->item(row, column);
        return item ? item->text() : QString();
    }
    static void picture(QWidget& w, const QString& name)
    {
        // A new QImage has uninitialised pixels, so it is filled first; otherwise areas the widget
        // leaves unpainted would differ between runs.
        QImage shot(w.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        w.render(&shot);
        EXPECT_TRUE(savePicture(shot, "obd_windows", name));
    }

    QTemporaryDir dir;
    OpenOnly dialogs;
};

TEST_F(ObdWindowsWithStandIn, TheViewerShowsTheEcusTableSendsAStoredOneAndResetsThem)
{
    ASSERT_NO_FATAL_FAILURE(startSeeded());
    FrmMappetta* v = viewer();
    ASSERT_NE(v, nullptr);
    state->forms.FrmMappetta->Show(); // as the OBD page's viewer button does
    ASSERT_TRUE(StandIn::waitFor([&] { return cell(1, 2) == QStringLiteral("15"); }, 20000));
    EXPECT_EQ(cell(4, 4), QStringLiteral("-4"));
    // Column headings go up in steps of 512, and the eighth is 8 * 512 = 4096.
    EXPECT_EQ(cell(0, 8), QStringLiteral("4096"));
    picture(*v, QStringLiteral("viewer_online"));

    const QString tun = dir.filePath(QStringLiteral("stored.tun"));
    QFile f(tun);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[TRisult]\r\n" + tableLine({{0, 0, -3}, {14, 7, 9}}) + "\r\n");
    f.close();
    dialogs.path = tun;
    v->setFileDialogs(&dialogs);
    v->CmdMappaOpen()->click();
    // The stored table reaches the ECU through request 38; the next read shows it.
    ASSERT_TRUE(StandIn::waitFor([&] { return cell(1, 1) == QStringLiteral("-3"); }, 20000));
    EXPECT_EQ(cell(15, 8), QStringLiteral("9"));
    // This cell showed 15 before and is not among the two in the stored file. Reading 0 proves
    // that the whole table was replaced and not merged.
    EXPECT_EQ(cell(1, 2), QStringLiteral("0"));

    v->CmdMappaReset()->click();
    // Both corners were non-zero, -3 and 9, so zeros in both can only come from a read after the
    // reset.
    ASSERT_TRUE(StandIn::waitFor([&] { return cell(1, 1) == QStringLiteral("0") && cell(15, 8) == QStringLiteral("0"); },
                                 20000));
    EXPECT_TRUE(prompts.shown.isEmpty());
    // The viewer was given the address of a fixture member, so it is taken back before the test
    // ends.
    v->setFileDialogs(nullptr);
    v->close();
    EXPECT_EQ(state->shell.MappettaOpen, 0);
}

// The viewer's file dialogs come up over the viewer, wherever it stands.
TEST_F(ObdWindowsWithStandIn, TheViewersFileDialogsOpenOverIt)
{
    ASSERT_NO_FATAL_FAILURE(startSeeded());
    FrmMappetta* v = viewer();
    ASSERT_NE(v, nullptr);
    state->forms.FrmMappetta->Show();
    // Moving the viewer gives it a centre of its own, so a dialog centred elsewhere would miss the
    // tolerance below.
    v->move(220, 140);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    for (QPushButton* button : {v->CmdMappaSave(), v->CmdMappaOpen()}) {
        SCOPED_TRACE(button->text().toStdString());
        QRect placed;
        // The script is set up before the click because a modal dialog can hold the click until it
        // is closed. The geometry is noted before the reject, while the dialog is still placed.
        DialogScript script({
            {isFileDialog,
             [&](QWidget* dialog) {
                 placed = dialog->frameGeometry();
                 static_cast<QFileDialog*>(dialog)->reject();
             }},
        });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(StandIn::waitFor([&] { return script.done() && !QApplication::activeModalWidget(); }, 20000));
        // The horizontal and vertical offsets are added: 2 and 2 pixels pass, 3 and 2 do not.
        EXPECT_LE((placed.center() - v->frameGeometry().center()).manhattanLength(), 4)
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " over "
            << v->frameGeometry().x() << "," << v->frameGeometry().y();
    }
    v->close();
}

TEST_F(ObdWindowsWithStandIn, TheSimplifiedMapPageOpensTheMiniWindowInBarsMode)
{
    ASSERT_NO_FATAL_FAILURE(startSeeded());
    auto* page = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    ASSERT_NE(page, nullptr);
    // click() does nothing on a disabled button, so the test enables it instead of depending on
    // the page's state.
    page->CmdOBDMobile->setEnabled(true);
    page->CmdOBDMobile->click();
    EXPECT_TRUE(state->startup.values.ObdMobileBarsMode);
    auto* mini = dynamic_cast<Frm_OBD_Mobile*>(state->forms.Frm_OBD_Mobile);
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->isVisible());
    EXPECT_TRUE(mini->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return mini->group(ObdMobile::Left).averages[0]->text() == QStringLiteral("+15"); }, 20000));
    // Band 3 was seeded with -4 and -6 in columns 3 and 4, and (-4 - 6) / 2 = -5.
    EXPECT_EQ(mini->group(ObdMobile::Middle).averages[3]->text(), QStringLiteral("-5"));
    picture(*mini, QStringLiteral("mini_window_bars_online"));
    mini->close();
    EXPECT_FALSE(state->startup.values.ObdMobileBarsMode);
    page->CmdOBDMobile->click(); // closed by hand: it opens again at once
    EXPECT_TRUE(mini->isVisible());
    mini->close();
}

TEST_F(ObdWindowsWithStandIn, ThePromptsStopEmptiesTheEcusPetrolSamples)
{
    ASSERT_NO_FATAL_FAILURE(startSeeded());
    auto* mini = dynamic_cast<Frm_OBD_Mobile*>(state->forms.Frm_OBD_Mobile);
    ASSERT_NE(mini, nullptr);
    // What the OBD page's information command does with too few samples.
    state->startup.values.ObdMobileInfoMode = 1;
    ASSERT_TRUE(state->forms.Frm_OBD_Mobile->Show());
    state->forms.Frm_OBD_Mobile->SetLBL_Corrections(QStringLiteral("Minimum difference"));
    ASSERT_TRUE(StandIn::waitFor([&] { return mini->group(ObdMobile::Left).bars[2]->isVisibleTo(mini); }, 20000));
    EXPECT_TRUE(mini->group(ObdMobile::Right).bars[9]->isVisibleTo(mini));

    auto* prompt = dynamic_cast<FrmCalcoloVacuum*>(state->forms.FrmCalcoloVacuum);
    ASSERT_NE(prompt, nullptr);
    state->forms.FrmCalcoloVacuum->CaricaMessaggio(0, QStringLiteral("Suggested value: 12"), QString());
    // The answer is queued before the click, since the stop command asks for confirmation.
    prompts.answers = {UserPrompts::Answer::Yes};
    prompt->CmdCancObdBenz()->click();
    ASSERT_TRUE(StandIn::waitFor([&] { return !prompt->isVisible(); }, 10000));
    // The reset blanks the bars; the next read brings an empty table.
    ASSERT_TRUE(StandIn::waitFor(
        [&] {
            const QByteArray& t = state->tables.ObdPetrolSamples;
            // A full 127-byte reply with 120 zero cells is required, so a buffer that was merely
            // cleared does not pass for the ECU's answer.
            return t.size() == 127 && t.mid(6, 120) == QByteArray(120, '\0');
        },
        20000));
    EXPECT_TRUE(StandIn::waitFor([&] { return !mini->group(ObdMobile::Left).bars[2]->isVisibleTo(mini); }, 5000));
    mini->close();
}

TEST_F(ObdWindowsWithStandIn, OfflineTheViewersOpenMakesNoEcuExchange)
{
    ASSERT_NO_FATAL_FAILURE(startSeeded());
    state->session.SessionState = SessionStates::Offline;
    // The request under way must finish before the channel is swapped, or its frames could end up
    // in the recording.
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    auto recording = std::make_unique<RecordingLinkChannel>(std::move(state->link.server.channel));
    // The plain pointer is taken before ownership moves into the state; it stays valid while that
    // channel is installed there.
    RecordingLinkChannel* channel = recording.get();
    state->link.server.channel = std::move(recording);

    FrmMappetta* v = viewer();
    ASSERT_NE(v, nullptr);
    state->forms.FrmMappetta->Show();
    const QString tun = dir.filePath(QStringLiteral("offline.tun"));
    QFile f(tun);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[TRisult]\r\n" + tableLine({{0, 0, -3}}) + "\r\n");
    f.close();
    dialogs.path = tun;
    v->setFileDialogs(&dialogs);
    v->CmdMappaOpen()->click();
    // The offline session may take request 38 within the event batch that
    // posted it: its trace is the chosen file left for the load.
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return state->session.ConfigFileToLoad == tun && state->link.PendingRequest == 0; }, 20000));
    EXPECT_TRUE(channel->frameCommands().isEmpty());
    v->setFileDialogs(nullptr);
    v->close();
}

// Page 7 itself opens the prompt from its threshold helps and, from the full
// access level, the viewer.
TEST_F(ObdWindowsWithStandIn, ThePageOpensThePromptFromItsThresholdHelpsAndTheViewerAtTheFullLevel)
{
    ASSERT_NO_FATAL_FAILURE(startSeeded());
    auto* page = dynamic_cast<FrmObd*>(state->forms.FrmObd);
    ASSERT_NE(page, nullptr);
    state->shell.AccessLevel = 4386;
    state->forms.MDIFrm->SelezioneScheda(7);
    ASSERT_TRUE(page->isVisible());
    page->CMDAdvanced_Click();
    EXPECT_FALSE(page->CmdMappetta->isVisible());
    EXPECT_FALSE(page->CmdInfoSogliaVac->isVisible());

    state->shell.AccessLevel = 4420;
    // The page is selected again after the level changes, and the buttons are then checked against
    // the new level.
    state->forms.MDIFrm->SelezioneScheda(7);
    ASSERT_TRUE(page->CmdMappetta->isVisible());
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdInfoSogliaVac->isVisible(); }, 10000));
    ASSERT_TRUE(page->CmdInfoSogliaRpm->isVisible());

    auto* prompt = dynamic_cast<FrmCalcoloVacuum*>(state->forms.FrmCalcoloVacuum);
    ASSERT_NE(prompt, nullptr);
    page->CmdInfoSogliaVac->click();
    ASSERT_TRUE(prompt->isVisible());
    EXPECT_TRUE(prompt->LblVaccumSuggerito()->isVisibleTo(prompt));
    EXPECT_FALSE(prompt->LblVaccumSuggerito()->text().isEmpty());
    // The item after the live band or column, from the page's own lists.
    const auto following = [](const QStringList& items, int index, const QString& unit) {
        // The last item has nothing after it: with 16 items and index 15, 16 < 16 fails and the
        // dashes are expected, with the percent sign for either list.
        return index + 1 < items.size() ? items[index + 1] + unit : QStringLiteral(" --- %");
    };
    // The unit both picks the list and ends the expected text, so its leading space matters. The
    // expected text is worked out once, then the label is polled until the prompt has refreshed
    // it.
    const auto shows = [&](const QString& unit) {
        const QString expected = unit == QLatin1String(" %")
                                   ? following(page->CmbSogliaVacItems(), GetOperatingPointRow(*state), unit)
                                   : following(page->CmbSOH_RPM_ADATItems(), GetOperatingPointColumn(*state), unit);
        return StandIn::waitFor([&] { return prompt->LblPercVac()->text() == expected; }, 5000);
    };
    ASSERT_TRUE(shows(QStringLiteral(" %"))) << prompt->LblPercVac()->text().toStdString();

    page->CmdInfoSogliaRpm->click(); // the open prompt is refilled
    ASSERT_TRUE(prompt->isVisible());
    ASSERT_TRUE(shows(QStringLiteral(" Rpm"))) << prompt->LblPercVac()->text().toStdString();
    prompt->CmdEsc()->click();
    EXPECT_FALSE(prompt->isVisible());

    page->CmdMappetta->click();
    ASSERT_TRUE(viewer()->isVisible());
    EXPECT_EQ(state->shell.MappettaOpen, 1);
    viewer()->close();
}

} // namespace
