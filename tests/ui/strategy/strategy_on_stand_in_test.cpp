// Page 20 in the real main window on the stand-in link server: the edits go
// through the request executor to the simulated ECU and come back.
#include "editions/edition.h"
#include "support/test_pictures.h"
#include "link/ecu_block.h"
#include "pages/settings/language_change.h"
#include "program/program_state.h"
#include "support/stand_in_window.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/strategy/frm_vepgestione.h"

#include <QComboBox>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using C = StrategyCombo;

// Fixture for page 20 in the running program. Unlike a bare form, the page gets its values from
// the simulated ECU, so a test settles the mailbox before it compares what an edit changed.
class StrategyOnStandIn : public StandInWindowTest {
protected:
    // If an ASSERT fails here, GoogleTest skips the test body, so the tests can use page without
    // checking it again.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(),
                                             "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        // The dynamic cast gives null for a form of another type as well as for a missing one, so
        // the assert covers both.
        page = dynamic_cast<FRM_VEPGestione*>(state->forms.FRM_VEPGestione);
        ASSERT_NE(page, nullptr);
    }

    // The level is set before the change of page because entering the page decides which controls
    // show. Going to page 16 first makes the step to 20 a real entry even if page 20 is already
    // open.
    void enterPage(qint32 level)
    {
        state->shell.AccessLevel = level;
        window->SelezioneScheda(16);
        window->SelezioneScheda(20);
    }

    // Looks the item up by its text, so the tests do not depend on the order of the list. The
    // result is -1 if the list lacks the text.
    int itemOf(C c, const QString& text) const { return page->combo(c)->findText(text); }

    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }
    quint8 descriptor(int i) const { return quint8(state->map.MapDescriptor[i]); }

    FRM_VEPGestione* page = nullptr;
};

TEST_F(StrategyOnStandIn, PageTwentyShowsItsGatesAndARefreshPostsNothing)
{
    ASSERT_TRUE(settled()); // what the page entry posts shows alone
    enterPage(4369);
    EXPECT_TRUE(page->isVisible());
    // Filling the lists on entry must not count as a user's choice: a request here would mean that
    // opening the page writes to the ECU.
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_TRUE(page->combo(C::GiriA)->isHidden());
    EXPECT_FALSE(page->CmdTDeadB[2]->isHidden());
    EXPECT_TRUE(page->CMDAdvanced->isHidden());
    // This level swaps two controls compared with the one before: GiriA appears and the third
    // dead-time button goes.
    enterPage(4386);
    EXPECT_FALSE(page->combo(C::GiriA)->isHidden());
    EXPECT_TRUE(page->CmdTDeadB[2]->isHidden());
    EXPECT_TRUE(page->CMDAdvanced->isHidden());
    enterPage(4420);
    EXPECT_FALSE(page->CMDAdvanced->isHidden());
    EXPECT_FALSE(page->optionLow[3]->isHidden());
    EXPECT_EQ(state->link.PendingRequest, 0);

    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "strategy", "strategy_page_online"));
}

// The sample ECU offers the Euro 6 feature, so the standard level sees its list.
TEST_F(StrategyOnStandIn, TheEuroSixMinimumOnTimeShowsTheEcusValueInEitherLanguage)
{
    for (const qint16 language : {0, 1}) {
        // The language is changed before the page is entered, so the entry fills the list with
        // texts in that language.
        RunLanguageChange(*state, language, LanguageChangeOrigin::LanguageBar);
        enterPage(4369);
        ASSERT_TRUE(settled());
        const QComboBox* list = page->combo(C::MinOnInjGasExit);
        ASSERT_TRUE(list->isVisible());
        ASSERT_FALSE(list->currentText().isEmpty());
        EXPECT_EQ(qRound(QString(list->currentText()).replace(u',', u'.').toDouble() * 1000), value(3, 54));
        QImage shot(window->size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        window->render(&shot);
        EXPECT_TRUE(savePicture(shot, "strategy", language == 0 ? "strategy_page_euro6_en" : "strategy_page_euro6_de"));
    }
}

TEST_F(StrategyOnStandIn, EditsReachTheSimulatedEcuAndComeBack)
{
    enterPage(4420);
    ASSERT_TRUE(settled());
    page->optionLow_Click(1);
    EXPECT_EQ(state->link.PendingRequest, 28);
    ASSERT_TRUE(settled());
    // Mask 0x31 picks out the bits of this option group: option 1 is stored as 0x10 and option 2
    // as 0x20. The other bits of the byte are not compared.
    EXPECT_EQ(descriptor(15) & 0x31, 0x10);
    EXPECT_TRUE(page->optionLow[1]->value());

    page->comboChosen(C::SwtchIsteresi, itemOf(C::SwtchIsteresi, "300"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 34), 300);

    const qint32 before = value(2, 2);
    // Chooses the opposite of what the ECU holds, so the edit is a change whatever the sample
    // starts with: with 0x80 set it picks item 0, otherwise item 1.
    page->comboChosen(C::MonoFuel, (before & 0x80) ? 0 : 1);
    ASSERT_TRUE(settled());
    // The flag is polled after the mailbox is free because the block that shows it may be read
    // again only later. Comparing just bit 0x80 ignores the other flags in the same value.
    ASSERT_TRUE(StandIn::waitFor([&] { return (value(2, 2) & 0x80) != (before & 0x80); }, 10000));

    page->comboChosen(C::MaxDutyTime, itemOf(C::MaxDutyTime, "960"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 1), 960);
    // The list must still show the chosen text after the read-back, which proves that the refresh
    // maps 960 to the same item.
    EXPECT_EQ(page->combo(C::MaxDutyTime)->currentText(), "960");
}

TEST_F(StrategyOnStandIn, ALampTurnsGreenOnceTheLiveBitComes)
{
    enterPage(4420);
    ASSERT_TRUE(settled());
    // Low-rpm strategy with its upper threshold well above idle.
    page->comboChosen(C::GiriMinimo, itemOf(C::GiriMinimo, "1200"));
    ASSERT_TRUE(settled());
    page->optionLow_Click(1);
    ASSERT_TRUE(settled());
    // The ECU reports the active strategy in its live data, so the bit can come well after the
    // write has been answered.
    ASSERT_TRUE(StandIn::waitFor([&] { return (value(1, 37) & 0x40) != 0; }, 20000));
    // Updates the lamps directly once the bit is there, so the colour check does not depend on the
    // timing of the page's own refresh.
    page->AggiornaStatoEcu_FrmParam();
    EXPECT_FALSE(page->ImgMaxMinCon[0]->isHidden());
    EXPECT_EQ(page->ImgMaxMinCon[0]->fill(), QColor(0x80, 0xFF, 0x80));
}

TEST_F(StrategyOnStandIn, OfflineEditsChangeTheLocalImages)
{
    enterPage(4420);
    state->session.SessionState = 4; // offline from here
    // Lets the event loop run once the state has been changed and confirms that the program keeps
    // it.
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    const quint8 low = descriptor(15) & 0x31;
    // Picks an option other than the current one so that the click changes something: 0x20 leads
    // to option 1 and 0x10, any other value to option 2 and 0x20.
    const int choice = low == 0x20 ? 1 : 2;
    page->optionLow_Click(choice);
    // Offline edits are requests as well, so the mailbox has to empty before the local descriptor
    // can be compared.
    ASSERT_TRUE(settled());
    EXPECT_EQ(descriptor(15) & 0x31, choice == 1 ? 0x10 : 0x20);
    EXPECT_TRUE(page->optionLow[choice]->value());

    page->comboChosen(C::SwtchIsteresi, itemOf(C::SwtchIsteresi, "500"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 34), 500);
    // A full refresh reads the lists back from the local blocks; if the edit had changed only the
    // combo box, the old text would return here.
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::SwtchIsteresi)->currentText(), "500");
}

} // namespace
