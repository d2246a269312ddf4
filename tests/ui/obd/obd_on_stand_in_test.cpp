// Page 7 in the real main window on the stand-in link server: the OBD
// settings go through the request executor to the simulated ECU and its car,
// and the live OBD data and the learned corrections come back.
#include "editions/edition.h"
#include "support/test_pictures.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "link/request_gate.h"
#include "pages/obd/obd_data.h"
#include "program/program_state.h"
#include "support/stand_in_window.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/obd/frm_calcolovacuum.h"
#include "ui/obd/frm_obd.h"
#include "ui/obd/frm_obd_mobile.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "ui/startup/frm_update.h"
#include "forms/mdi_frm_ops.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Band 4 of the result table: -10 in the low columns, +6 in the middle
// ones, +20 in the high ones.
QByteArray seededResult()
{
    // Fifteen rows of eight one-byte cells, row after row, so band 4 starts at byte 4 * 8 = 32.
    // The cells outside that band stay zero.
    QByteArray cells(120, '\0');
    for (int col = 0; col < 8; ++col)
        cells[4 * 8 + col] = char(col < 3 ? -10 : col < 5 ? 6 : 20);
    // The seed travels as text in an ini value, so each cell becomes two hex digits: -10 is stored
    // as byte 0xF6 and written "F6", and 120 cells give 240 characters.
    return cells.toHex().toUpper();
}

// Each test gets its own program start, brought online with page 7 open. Tests act through the
// page's handlers or real input events, then wait for the request mailbox to empty before reading
// the ECU blocks.
class ObdOnStandIn : public StandInWindowTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside startProgram would only leave that function. The wrapper makes it
        // end SetUp too, so the lines below never use a half-started program.
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n"
                                                                 "[ecu_faults]\r\nobd_result = "
                                                                     + seededResult() + "\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = dynamic_cast<FrmObd*>(state->forms.FrmObd);
        ASSERT_NE(page, nullptr);
        // The parameters bar's OBD button.
        static_cast<FRM_VEPMenuTopEx*>(window->form(ShellForm::ParamTopBar))->BUT_Menu_Click(5);
        ASSERT_EQ(state->shell.CurrentPage, 7);
        ASSERT_TRUE(page->isVisible());
    }

    // True once the mailbox is free, false after 60 seconds. Call it before posting by hand and
    // before reading back what a request wrote.
    bool settled() { return StandIn::waitForFreeMailbox(*state, 60000); }
    // Reads the program's copy of an ECU block, not the ECU itself, and does not check the range:
    // the block must have been read in and hold that index.
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }
    // The list position and the protocol code are different numbers: the combo works with
    // positions, the ECU block holds codes. Returns -1 when the list lacks the code, so callers
    // check the result before clicking.
    int typeIndex(qint32 code) const
    {
        const QList<ObdTypeEntry>& types = state->obd.ObdPage.ObdTypeList;
        for (int k = 0; k < types.size(); ++k)
            if (types[k].ProtocolCode == code)
                return k;
        return -1;
    }
    // A click served by the page's tick at once, so the request it posts shows.
    qint32 clickAndServe(const std::function<void()>& click)
    {
        // A fatal assertion is not allowed in a function that returns a value, so a timeout here
        // is recorded and the click still goes ahead.
        EXPECT_TRUE(settled());
        click();
        page->AggiornaVisualizzazione();
        // The number of the request now waiting or running; 0 means that the tick posted nothing.
        return state->link.PendingRequest;
    }

    // Borrowed from the program's form table, not owned here. Null until SetUp has found the form.
    FrmObd* page = nullptr;
};

// The steps build on each other: the protocol is written, the search replaces it, OBD is enabled,
// and then car data arrives. The trim text follows the usual OBD scaling: raw 131 gives (131 -
// 128) * 100 / 128 = 2.34, shown as "2.3".
TEST_F(ObdOnStandIn, SettingsReachTheEcuAndTheCarsDataComesBack)
{
    ASSERT_GE(typeIndex(8), 0);
    EXPECT_EQ(clickAndServe([&] { page->CmbTipoObd_Click(typeIndex(8)); }), 21);
    ASSERT_TRUE(settled());
    // The block must hold the protocol code itself, while the combo below must still stand on that
    // code's list position.
    EXPECT_EQ(value(12, 1), 8);
    EXPECT_EQ(page->CmbTipoObd->currentIndex(), typeIndex(8));

    // The search starts from the configured CAN code and finds the car on 6.
    EXPECT_EQ(clickAndServe([&] { page->CmdRunObd_Click(); }), 20);
    // The set-up the search ends with may start and end within one event
    // batch: wait for what it writes back, not for it to be seen pending.
    ASSERT_TRUE(StandIn::waitFor([&] { return value(12, 1) == 6 && state->link.PendingRequest == 0; }, 90000));
    EXPECT_EQ(state->obd.ObdInitOutcome, ObdInitOutcomes::Answered);
    EXPECT_EQ(value(12, 1), 6);

    EXPECT_EQ(clickAndServe([&] { page->CmbAbilObd_Click(1); }), 36);
    ASSERT_TRUE(settled());
    // Both bits of the mask must be set; comparing with 0x0C instead of testing for non-zero
    // rejects a value with just one of them. The other bits are left out of the check.
    EXPECT_EQ(value(2, 2) & 0x0C, 0x0C);
    EXPECT_EQ(value(3, 50) & 0x01, 0x01);
    EXPECT_EQ(page->CmbAbilObd->currentIndex(), 1);

    // PID 06 of the sample car is 131.
    ASSERT_TRUE(StandIn::waitFor([&] { return page->LblPidVal06->text() == "2.3"; }, 30000))
        << page->LblPidVal06->text().toStdString();
    EXPECT_TRUE(page->LblNumEcuObd->text().startsWith("NUM ECU: 1\r\nINIT: CAN STD500\r\nADR: 000007E8"));
    // isVisibleTo asks whether the button itself is hidden within the page, whatever the state of
    // the windows around it.
    EXPECT_TRUE(page->CmdStopObd->isVisibleTo(page));
    EXPECT_FALSE(page->CmdRunObd->isVisibleTo(page));

    // The OBD tables as the advanced panel's clock reads them.
    ASSERT_TRUE(settled());
    // This writes straight into the mailbox, past the page's own posting, so the mailbox must be
    // free first or a running request would be overwritten.
    state->link.PendingRequest = 33;
    ASSERT_TRUE(settled());
    // The request being finished does not mean the labels are repainted, hence a second wait. The
    // first index is the column group (low, middle, high), the second the band.
    ASSERT_TRUE(StandIn::waitFor([&] { return page->LBL_AVE[2][4]->text() == "+20"; }, 10000));
    EXPECT_EQ(page->LBL_AVE[0][4]->text(), "-10");
    EXPECT_EQ(page->LBL_AVE[1][4]->text(), "+6");
    // Compares the bars with each other, +20 against +6, so the test does not depend on the pixel
    // scale.
    EXPECT_GT(page->BARSHP[2][4]->width(), page->BARSHP[1][4]->width());

    QImage shot(window->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; filling it keeps unpainted areas the same from run to
    // run.
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "obd", "obd_page_online"));
}

// The next item by the arrow keys, as the installer picks it: its index.
int pickByKeys(QComboBox* box)
{
    // On the last item Down would change nothing, so the pick goes up instead: with five items,
    // index 4 moves to 3. A list with a single item cannot move.
    const bool last = box->currentIndex() >= box->count() - 1;
    // A key press counts as user input and raises the combo's activated signal, which
    // setCurrentIndex does not.
    QTest::keyClick(box, last ? Qt::Key_Up : Qt::Key_Down);
    return box->currentIndex();
}

// Request 36 ends by refreshing the controls from the ECU. A second pick made during that time
// must survive the refresh and be the value written, which is tried for a combo, another combo and
// a check box.
TEST_F(ObdOnStandIn, APickMadeWhileARequestRunsIsTheOneWritten)
{
    struct Case {
        const char* control;
        // Whether the control sits on the advanced panel; the loop opens or closes the panel to
        // match.
        bool advanced;
        // The installer's input; what the ECU must hold afterwards.
        std::function<qint32()> pick;
        // Must return the same kind of number as pick, since the two are compared: a protocol code
        // for the first case, a list index for the second, 0 or 1 for the third.
        std::function<qint32()> readBack;
    };
    const QList<ObdTypeEntry>& types = state->obd.ObdPage.ObdTypeList;
    const Case cases[] {
        {"protocol", false, [&] { return types[pickByKeys(page->CmbTipoObd)].ProtocolCode; },
         [&] { return value(12, 1); }},
        {"management", false, [&] { return pickByKeys(page->CmbGestObd); }, [&] { return value(14, 0); }},
        {"lamp switch-off", true,
         [&] {
             QCheckBox* box = page->ChkSpegnispia;
             // A check box reacts only within its indicator and label area, so the click aims at
             // the indicator: a width of 13 gives x = 7.
             const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(indicator / 2 + 1, box->height() / 2));
             return qint32(page->ChkSpegnispia->isChecked());
         },
         [&] { return qint32(value(12, 25) != 0); }},
    };
    // The cases share one window and one ECU, so each starts from the settings the former one
    // left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The button toggles the panel, so it is clicked only when the panel is in the wrong
        // state.
        if (page->FRM_OBDADV_1->isVisible() != c.advanced)
            QTest::mouseClick(page->CMDAdvanced, Qt::LeftButton);
        ASSERT_TRUE(settled());
        // The enable setting picked and served first: request 36 runs and
        // ends by showing the ECU's settings again.
        const int enable = pickByKeys(page->CmbAbilObd);
        page->AggiornaVisualizzazione();
        ASSERT_EQ(state->link.PendingRequest, 36);
        const qint32 before = c.readBack();
        const qint32 picked = c.pick();
        // If the pick equalled the old value, the read-back would match even when nothing had been
        // written.
        ASSERT_NE(picked, before) << "the pick changes the setting";
        // Proves the overlap: had request 36 already ended, the case would pass without testing a
        // pick during a request.
        ASSERT_EQ(state->link.PendingRequest, 36) << "picked while the request runs";
        const ObdMarks& marks = state->obd.ObdPage.marks;
        // An empty mailbox alone is not enough, because it is also empty between request 36 and
        // the one for the second pick. The pending marks show whether a pick is still waiting its
        // turn.
        ASSERT_TRUE(StandIn::waitFor(
            [&] {
                return state->link.PendingRequest == 0
                    && std::none_of(marks.pending.begin(), marks.pending.end(), [](bool m) { return m; });
            },
            60000));
        EXPECT_EQ(c.readBack(), picked);
        // The first pick must hold as well: the later one may not put the enable setting back.
        EXPECT_EQ(page->CmbAbilObd->currentIndex(), enable);
    }
    EXPECT_EQ(page->CmbTipoObd->currentText(), types[page->CmbTipoObd->currentIndex()].Name);
}

TEST_F(ObdOnStandIn, OfflineAProtocolPickChangesTheLocalBlock)
{
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    // Takes whichever of the two codes is not set now, so the check after the click sees a real
    // change.
    const qint32 code = value(12, 1) == 8 ? 6 : 8;
    ASSERT_GE(typeIndex(code), 0);
    clickAndServe([&] { page->CmbTipoObd_Click(typeIndex(code)); });
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(12, 1), code);
    // The stored raw reply has to change together with the decoded value, or the two copies of the
    // block would disagree. The size check covers the indexes 3 and 6 read below.
    const QByteArray& reply = state->link.EcuBlocks[12].LastReply;
    ASSERT_GT(reply.size(), 6);
    EXPECT_EQ(quint8(reply[3]), 0x44);
    EXPECT_EQ(quint8(reply[6]), code);
}

TEST_F(ObdOnStandIn, TheAdvancedPanelWritesTheEcu)
{
    page->CMDAdvanced_Click();
    ASSERT_TRUE(page->FRM_OBDADV_1->isVisible());
    QComboBox* maximum = page->advancedCombo(ObdAdvancedList::MaxValCorr);
    ASSERT_GT(maximum->count(), 1);
    ASSERT_TRUE(settled());
    // Selecting the item by code is not a user's pick, so advancedChosen has to follow to mark the
    // choice for the tick.
    maximum->setCurrentIndex(1);
    page->advancedChosen(ObdAdvancedMark::CmbMaxValCorr);
    // Not the method clickAndServe calls: that one ends in "e", this one in "i", and here it is
    // the one that posts the advanced panel's request.
    page->AggiornaVisualizzazioni();
    EXPECT_EQ(state->link.PendingRequest, 7);
    ASSERT_TRUE(settled());
    // The ECU holds the number shown in the item, not the item's index.
    EXPECT_EQ(value(3, 49), maximum->itemText(1).toInt());

    QComboBox* target = page->advancedCombo(ObdAdvancedList::Target);
    ASSERT_GT(target->count(), 0);
    const int item = target->count() - 1;
    target->setCurrentIndex(item);
    page->advancedChosen(ObdAdvancedMark::CmbTarget);
    // No tick is called by hand here; the page's own clock posts the write. The mark is checked
    // too, since the mailbox is also free before the request has been posted.
    ASSERT_TRUE(StandIn::waitFor([&] { return state->link.PendingRequest == 0 && !page->advancedState()[ObdAdvancedMark::CmbTarget]; }, 20000));
    ASSERT_TRUE(settled());
    // The descriptor byte is signed: 0xFB has to read as -5, not 251.
    EXPECT_EQ(qint8(state->map.MapDescriptor[13]), target->itemText(item).toInt());
    ASSERT_TRUE(StandIn::waitFor([&] { return target->currentIndex() == item; }, 10000));

    // At the full level, with the code lists open as the ECU keeps them and
    // the busy banner gone.
    state->shell.AccessLevel = 4420;
    state->forms.MDIFrm->SelezioneScheda(7);
    ASSERT_TRUE(page->FRM_OBDADV_1->isVisible());
    page->cmbManagError_Click();
    ASSERT_TRUE(page->FrmCodiceErrore->isVisible());
    auto* banner = dynamic_cast<FrmUpdate*>(state->forms.FrmUpdate);
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->link.PendingRequest == 0 && !banner->isVisible(); }, 20000));
    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "obd", "obd_advanced_online"));
}

TEST_F(ObdOnStandIn, TooFewPetrolSamplesFillAsTheEngineLearnsThenTheSuggestionShows)
{
    EXPECT_EQ(clickAndServe([&] { page->CmdRunObd_Click(); }), 20);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->obd.ObdInitOutcome == ObdInitOutcomes::Answered; }, 90000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(clickAndServe([&] { page->CmbAbilObd_Click(1); }), 36);
    ASSERT_TRUE(settled());
    // Ten samples far from the working cell; the engine adds the eleventh.
    QByteArray petrol(120, '\0');
    // Eight cells in row 14 and two in row 13 make the ten samples.
    for (int col = 0; col < 8; ++col)
        petrol[14 * 8 + col] = char(5);
    petrol[13 * 8] = char(5);
    petrol[13 * 8 + 1] = char(5);
    // Without the car's trim the engine learns nothing until the click is made.
    ASSERT_TRUE(program.standIn.writeControl("car = no_pid06\nobd_petrol_samples = " + petrol.toHex().toUpper() + "\n"));
    // Reads the seeded table into the program before the click, which judges the samples by the
    // program's copy.
    state->link.PendingRequest = 33;
    ASSERT_TRUE(settled());
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return state->tables.ObdPetrolSamples.size() >= 127 && state->tables.ObdPetrolSamples[6 + 14 * 8] == 5; },
        20000));

    // With too few samples the click gives one prompt and opens the small window in mode 1 to wait
    // for more, instead of showing the suggestion.
    page->CmdInfoMinDiff_Click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(state->startup.values.ObdMobileInfoMode, 1);
    auto* mini = dynamic_cast<Frm_OBD_Mobile*>(state->forms.Frm_OBD_Mobile);
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->isVisible());
    // Giving the car its trim back lets the engine learn the missing sample. Done before the
    // click, it could have filled the table too early.
    ASSERT_TRUE(program.standIn.writeControl("car = can\n"));

    auto* prompt = dynamic_cast<FrmCalcoloVacuum*>(state->forms.FrmCalcoloVacuum);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(StandIn::waitFor([&] { return prompt->isVisible(); }, 60000));
    EXPECT_FALSE(mini->isVisible());
    EXPECT_EQ(state->startup.values.ObdMobileInfoMode, 0);
    // Samples 2 (the car's trim) and 5: half 1.5, so round(2.5) = 2.
    EXPECT_TRUE(prompt->LblMessaggio()->text().endsWith(QStringLiteral("2"))) << prompt->LblMessaggio()->text().toStdString();
    EXPECT_FALSE(prompt->LblPercVac()->isVisibleTo(prompt));
    prompt->close();
}

QStringList entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Looks through positions 2 to 26, the 25 code slots; the values before them are not codes. A
// shorter or empty block is searched as far as it goes and gives false.
bool holdsCode(const QList<qint32>& block20, qint32 code)
{
    for (int p = 2; p <= 26 && p < block20.size(); ++p)
        if (block20[p] == code)
            return true;
    return false;
}

TEST_F(ObdOnStandIn, ATypedCodeReachesBlock20AndItsList)
{
    ASSERT_TRUE(state->tables.FirmwareFeatures[FirmwareFeatureEuro6]);
    page->CMDAdvanced_Click();
    page->cmbManagError_Click();
    ASSERT_TRUE(settled());
    // The code must be absent at first, or finding it later would prove nothing. Its digits are
    // kept as hex digits: "P0171" is 0x0171.
    ASSERT_FALSE(holdsCode(state->link.EcuBlocks[20].Values, 0x0171));
    page->TXT_Errore->setText("P0171");
    page->CHK_AggiungiErrore->click();
    // Block 20 read back after the write, and the list rebuilt from it.
    ASSERT_TRUE(StandIn::waitFor(
        [&] {
            return state->link.PendingRequest == 0 && holdsCode(state->link.EcuBlocks[20].Values, 0x0171)
                && entries(page->LST_Selettivo).contains("P0171");
        },
        30000))
        << entries(page->LST_Selettivo).join(' ').toStdString();
    EXPECT_TRUE(page->CHK_AggiungiErrore->isEnabled());
    // The box works as a push button: it clears itself once the code has been added.
    EXPECT_FALSE(page->CHK_AggiungiErrore->isChecked());
}

TEST_F(ObdOnStandIn, OnGasWithSelectiveEraseTheLampListsTheCarsStoredCodes)
{
    ASSERT_TRUE(state->tables.FirmwareFeatures[FirmwareFeatureCancErrSel]);
    EXPECT_EQ(clickAndServe([&] { page->CmdRunObd_Click(); }), 20);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->obd.ObdInitOutcome == ObdInitOutcomes::Answered; }, 90000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(clickAndServe([&] { page->CmbAbilObd_Click(1); }), 36);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, 12, false, state->link.Connected)); // the switch to gas
    ASSERT_TRUE(StandIn::waitFor([&] { return value(2, 1) == 3; }, 60000));
    // The bit may already be set in the ECU; the option is switched on only when it is not.
    if (!(value(20, 0) & 0x01)) {
        page->CHK_AbilitaCancellazioneSelettiva->setChecked(true);
        page->advancedChosen(ObdAdvancedMark::ChkAbilitaCancellazioneSelettiva);
        ASSERT_TRUE(StandIn::waitFor([&] { return (value(20, 0) & 0x01) != 0; }, 30000));
    }

    // The page's clocks read the OBD tables and the information errors.
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return state->tables.ObdResultMap.size() >= 126 && value(21, 1) == 2 && value(21, 2) == 0x0171; },
        30000));
    // Value 1 of block 21 is the number of codes, here 2, and the codes follow from value 2 on.
    EXPECT_EQ(value(21, 3), 0x0300);
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return page->CMD_StatusOBDInfo->property("Tag").toString().endsWith("P0171\r\nP0300\r\n"); }, 10000))
        << page->CMD_StatusOBDInfo->property("Tag").toString().toStdString();
    EXPECT_TRUE(page->CMD_StatusOBDInfo->isEnabled());
    // Drops earlier prompts, so the count below covers this click alone.
    prompts.shown.clear();
    page->CMD_StatusOBDInfo_Click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(":\r\nP0171\r\nP0300"));
}

TEST_F(ObdOnStandIn, OfflineAnAddChangesTheLocalBlock20)
{
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(holdsCode(state->link.EcuBlocks[20].Values, 0x0133));
    // Typed in lower case on purpose: the block must get 0x0133 all the same and the list must
    // show "P0133".
    page->TXT_Errore->setText("p0133");
    page->CHK_AggiungiErrore->click();
    // Offline there is no ECU to read back from, so the end of the add shows in its cleared mark
    // and the free mailbox.
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return !page->advancedState()[ObdAdvancedMark::ChkAggiungiErrore] && state->link.PendingRequest == 0; },
        10000));
    EXPECT_TRUE(holdsCode(state->link.EcuBlocks[20].Values, 0x0133));
    EXPECT_TRUE(entries(page->LST_Selettivo).contains("P0133"));
}

} // namespace
