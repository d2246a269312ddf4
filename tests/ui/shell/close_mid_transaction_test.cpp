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
#include "support/stand_in_window.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/shell/mdi_frm.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int FuelInUse = 1;
constexpr int ChangeFlags = 2;
constexpr qint32 FuelGas = 3;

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
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_READ_OBD_TABLES, false));
    ASSERT_TRUE(close.programEnded());

    expectAnUncutEnd(sent, close, savedMode);
    ASSERT_FALSE(held.isEmpty());
    EXPECT_NE(held, before);
    EXPECT_EQ(state->tables.ObdGasSamples, held);
}

} // namespace
