// The installer's close click while a transaction of several frames runs in
// the ECU: the transaction ends as it would have, the link mode goes back, and
// only then does the program end.
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_tables_data.h"
#include "link/request_gate.h"
#include "link/link_records.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "support/close_mid_transaction.h"
#include "support/ecu_read_back.h"
#include "support/one_lost_answer.h"
#include "support/stand_in_window.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/obd/frm_obd.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "ui/shell/mdi_frm.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int FuelInUse = 1;
constexpr int ChangeFlags = 2;
constexpr qint32 FuelGas = 3;
constexpr int ObdManagement = 0;
constexpr int ManagedObdTarget = 49;

class CloseClickMidTransaction : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[wire]\nlatency_ms = 50\n[engine]\nkey = 1\nengine = 1\n"
                                                                 "rpm = 800\nchangeover_delay_ms = 300\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts.append(s.text);
        return texts;
    }

    // The mode the last mode command before the quit set.
    QByteArray lastModeBefore(const RecordingLinkChannel& sent, qsizetype quitAt) const
    {
        for (qsizetype i = quitAt - 1; i >= 0; --i) {
            if (sent.requests[i].command == LINK_SET_MODE)
                return sent.requests[i].text;
        }
        return {};
    }

    // The transaction went through as without the click: no failure box,
    // and the link mode it found was sent back before the program quit.
    void expectAnUncutEnd(const RecordingLinkChannel& sent, const CloseMidTransaction& close, quint8 savedMode) const
    {
        EXPECT_TRUE(close.clicked());
        EXPECT_FALSE(shownTexts().contains(state->language.LanguageDictionary.currentText(RequestFailedEntry)))
            << shownTexts().join(" | ").toStdString();
        EXPECT_EQ(lastModeBefore(sent, close.quitAt()), linkSetModeText(savedMode));
    }
};

TEST_F(CloseClickMidTransaction, AFuelSwitchCutByACloseClickGoesThroughAndGivesTheLinkModeBack)
{
    auto* panel = static_cast<FrmCommutatore*>(window->form(ShellForm::FrmCommutatore));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(state->link.EcuBlocks[EcuBlockIndex::Settings].Values[FuelInUse], 0);
    const quint8 savedMode = state->link.server.LinkMode;
    ASSERT_NE(savedMode, 2);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    QList<qint32> held;
    CloseMidTransaction close(sent, *window, CMD_WRITE_BLK2,
                              [&] { held = ecuBlockValues(*state, EcuBlockIndex::Settings); });

    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->pictureRect().center());
    ASSERT_EQ(state->link.PendingRequest, REQ_TOGGLE_SWITCH);
    ASSERT_TRUE(close.programEnded());

    expectAnUncutEnd(sent, close, savedMode);
    ASSERT_GT(held.size(), ChangeFlags);
    EXPECT_EQ(held[FuelInUse], FuelGas);
    EXPECT_EQ(held[ChangeFlags] & 1, 0) << "the change flag was left raised";
}

TEST_F(CloseClickMidTransaction, AnObdTablesReadCutByACloseClickKeepsTheTablesItRead)
{
    // Cells the ECU learned since the download.
    QByteArray learned;
    for (int i = 0; i < 120; ++i)
        learned.append(char(1 + i % 50));
    ASSERT_TRUE(program.standIn.writeControl("obd_gas_samples = " + learned.toHex() + "\n"));
    StandIn::waitFor([] { return false; }, 500);
    const quint8 savedMode = state->link.server.LinkMode;
    const QByteArray before = state->tables.ObdGasSamples;
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    QByteArray held;
    CloseMidTransaction close(sent, *window, CMD_READ_OBD_GAS, [&] {
        withTheSessionTickHeld(*state, [&] {
            return exchangeEcuFrame(*state, CMD_READ_OBD_GAS, {}, EcuTableReplyLength, held);
        });
    });

    // As the OBD windows' cyclic read posts it.
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_READ_OBD_TABLES, false, state->link.Connected));
    ASSERT_TRUE(close.programEnded());

    expectAnUncutEnd(sent, close, savedMode);
    ASSERT_FALSE(held.isEmpty());
    EXPECT_NE(held, before);
    EXPECT_EQ(state->tables.ObdGasSamples, held);
}

// The OBD management pick writes block 14 twice, then block 3. The first
// block-14 write loses its answer, so the link client asks for a new
// connection; the installer clicks the close box meanwhile. The block-3 half
// still reaches the ECU before the program ends.
TEST_F(CloseClickMidTransaction, AChainWhoseFirstHalfLostAnAnswerEndsInTheEcuBeforeTheProgram)
{
    static_cast<FRM_VEPMenuTopEx*>(window->form(ShellForm::ParamTopBar))->BUT_Menu_Click(5);
    auto* page = dynamic_cast<FrmObd*>(state->forms.FrmObd);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    ASSERT_EQ(page->CmbGestObd->currentIndex(), 0);
    ASSERT_EQ(state->link.EcuBlocks[EcuBlockIndex::ObdSettings2].Values[ObdManagement], 0);
    ASSERT_NE(state->link.EcuBlocks[EcuBlockIndex::GasParameters].Values[ManagedObdTarget], 15);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    QList<qint32> obdHeld;
    QList<qint32> gasHeld;
    CloseMidTransaction close(sent, *window, CMD_WRITE_BLK14, [&] {
        obdHeld = ecuBlockValues(*state, EcuBlockIndex::ObdSettings2);
        gasHeld = ecuBlockValues(*state, EcuBlockIndex::GasParameters);
    });
    OneLostAnswer lose(program.standIn, CMD_WRITE_BLK14);
    const auto closeAtTheFirstWrite = sent.fault;
    sent.fault = [&, closeAtTheFirstWrite](const LinkRequest& r) {
        lose.see(r);
        return closeAtTheFirstWrite(r);
    };

    QTest::keyClick(page->CmbGestObd, Qt::Key_Down);
    page->AggiornaVisualizzazione();
    ASSERT_EQ(state->link.PendingRequest, REQ_WRITE_BLK14_THEN_BLK3);
    ASSERT_TRUE(close.programEnded());

    EXPECT_TRUE(close.clicked());
    EXPECT_EQ(lose.frames(), 2) << "the lost write and the one that went through";
    ASSERT_GT(obdHeld.size(), ObdManagement);
    ASSERT_GT(gasHeld.size(), ManagedObdTarget);
    EXPECT_EQ(obdHeld[ObdManagement], 1);
    EXPECT_EQ(gasHeld[ManagedObdTarget], 15) << "the chain's block-3 half was dropped";
}

} // namespace
