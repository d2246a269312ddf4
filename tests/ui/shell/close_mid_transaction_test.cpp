// The installer's close click while a transaction of several frames runs in
// the ECU: the transaction ends as it would have, the link mode goes back, and
// only then does the program end.
#include "link/ecu_frame.h"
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

class CloseMidTransaction_ : public StandInWindowTest {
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
};

TEST_F(CloseMidTransaction_, AFuelSwitchCutByACloseClickGoesThroughAndGivesTheLinkModeBack)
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

    EXPECT_TRUE(close.clicked());
    EXPECT_FALSE(shownTexts().contains(state->language.LanguageDictionary.currentText(RequestFailedEntry)))
        << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(lastModeBefore(sent, close.quitAt()), linkSetModeText(savedMode));
    ASSERT_GT(held.size(), ChangeFlags);
    EXPECT_EQ(held[FuelInUse], FuelGas);
    EXPECT_EQ(held[ChangeFlags] & 1, 0) << "the change flag was left raised";
}

} // namespace
