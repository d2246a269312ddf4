/*
 * Exercises the strategy page on blank ECU blocks and a small configuration. Page and test meet in
 * the shared state: a user's choice stages bytes in MapDescriptorEdit or a patch list and sets
 * PendingRequest, while a refresh brings the controls in line with the state and posts nothing.
 * The fixture fills the state before it builds the page, which reads its lists while loading.
 * Handlers are mostly called directly, and prompts, beeps and page changes are recorded for the
 * checks.
 */
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/strategy/frm_vepgestione.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using C = StrategyCombo;

class StrategyPageTest : public ::testing::Test, protected TestProgram {
protected:
    StrategyPageTest()
    {
        state.link.EcuBlocks = blankBlocks(80);
        state.forms.MDIFrm = &window;
        // A bracketed line opens a section, and each line after it is one list split at "|". The
        // first section has two lines: the first fills GiriDa0, the second GiriDa1.
        state.startup.config.ConfigLines = {"[RPMperMaxPower]", "3000|3500|25600", "2000|2500",
                                            "[TMORTOINJ]",      "0|250|500",       "[RPMperMinPower]",
                                            "1000|2000",        "[Isteresi rpm decelerazione]", "100|200"};
        page = std::make_unique<FRM_VEPGestione>(state);
        page->setBeeper([this] { ++beeps; });
        page->show();
    }

    // Takes the path of a user's choice without opening the list.
    void choose(C c, int item) { page->comboChosen(c, item); }

    RecordingWindow window;
    std::unique_ptr<FRM_VEPGestione> page;
    int beeps = 0;
};

TEST_F(StrategyPageTest, LoadFillsTheListsFromTheConfiguration)
{
    EXPECT_EQ(page->combo(C::GiriDa0)->count(), 3);
    EXPECT_EQ(page->combo(C::GiriDa1)->itemText(1), "2500");
    // The configuration counts in thousandths: 250 is shown as 0.25.
    EXPECT_EQ(page->combo(C::TempoMortoGas)->itemText(1), "0.25");
    EXPECT_EQ(page->combo(C::MaxDutyTime)->count(), 76);
    EXPECT_TRUE(page->combo(C::GiriDa0)->isEditable());
    EXPECT_EQ(page->combo(C::GiriDa0)->insertPolicy(), QComboBox::NoInsert);
    EXPECT_FALSE(page->combo(C::GiriMinimo)->isEditable());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(StrategyPageTest, ARefreshPostsNothingAndAUserChoicePosts)
{
    // Set in MapDescriptor only, so the value found in the edit copy at the end of the test must
    // have been carried over.
    state.map.MapDescriptor[15] = char(0x40);
    // Speeds are stored in hundreds, so 30 stands for 3000, the first item.
    state.map.MapDescriptor[8] = 30;
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->combo(C::GiriDa0)->setFocus(); // where the user left it
    ASSERT_TRUE(page->combo(C::GiriDa0)->hasFocus());
    page->AggiornaSelezioni();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_FALSE(page->RefreshInProgress);
    EXPECT_EQ(page->combo(C::GiriDa0)->currentIndex(), 0);
    EXPECT_TRUE(page->optionHigh[1]->value());
    EXPECT_FALSE(page->optionHigh[0]->value());
    // The refresh takes the focus away from the combo and parks it on a label, whose text cursor
    // is given no width so that no caret shows.
    EXPECT_TRUE(page->lblAnticipo->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), page->lblAnticipo);
    EXPECT_EQ(page->lblAnticipo->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, page->lblAnticipo), 0);

    choose(C::GiriMinimo, 1);
    EXPECT_EQ(state.link.PendingRequest, 28);
    // One choice stages two bytes together, and byte 15 keeps its 0x40.
    EXPECT_EQ(quint8(state.map.MapDescriptorEdit[6]), 40);
    EXPECT_EQ(quint8(state.map.MapDescriptorEdit[7]), 44);
    EXPECT_EQ(quint8(state.map.MapDescriptorEdit[15]), 0x40);
}

TEST_F(StrategyPageTest, NothingIsStagedWhileARequestIsPending)
{
    state.link.PendingRequest = 7;
    // A copy to compare with: while request 7 is open, neither a combo nor a button may change the
    // edit bytes, the patches or the request number.
    const QByteArray before = state.map.MapDescriptorEdit;
    choose(C::GiriFine0, 0);
    page->optionLow_Click(1);
    page->CmdTDeadB_Click(0);
    choose(C::MonoFuel, 1);
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.map.MapDescriptorEdit, before);
    EXPECT_EQ(state.requests.Block2Patches, emptyPatchList());
}

TEST_F(StrategyPageTest, AValueBeyondAByteBeepsAndPostsNothing)
{
    // In hundreds this is 256, one more than a byte can hold.
    choose(C::GiriFine0, 2); // 25600
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(StrategyPageTest, GasDeadTimeAsksAndARefusalRefreshes)
{
    // The block holds 500, item 2 of the list, which is where the combo must return after the No.
    state.link.EcuBlocks[15].Values[0] = 500;
    prompts.answers = {UserPrompts::Answer::No};
    choose(C::TempoMortoGas, 1);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(page->combo(C::TempoMortoGas)->currentIndex(), 2); // put back
    // The one prepared answer is used up, so this prompt gets the default one, which lets the
    // change through.
    choose(C::TempoMortoGas, 1);
    EXPECT_EQ(state.link.PendingRequest, 54);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{250, 0, 0}}));
    EXPECT_EQ(prompts.shown.size(), 2);
}

TEST_F(StrategyPageTest, AdvancedButtonTogglesTheFrameAndEscGoesToTheStartMenu)
{
    EXPECT_TRUE(page->FRM_ADV->isHidden());
    page->CMDAdvanced_Click();
    EXPECT_FALSE(page->FRM_ADV->isHidden());
    page->CMDAdvanced_Click();
    EXPECT_TRUE(page->FRM_ADV->isHidden());

    // Press and release are both sent to a combo, so the page has to act on Esc even when a
    // control has the focus.
    QKeyEvent releaseDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->combo(C::GiriA), &releaseDown);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->combo(C::GiriA), &release);
    page->CmdSeqInj_Click();
    // 16 comes from the Esc and 15 from the button, in that order.
    EXPECT_EQ(window.pages, (QList<int> {16, 15}));
}

TEST_F(StrategyPageTest, ALargerPageScalesTheControlsButNotTheComboHeights)
{
    // Measured before the resize to one and a half times the size, as the checks compare against
    // these.
    const int comboHeight = page->combo(C::GiriA)->height();
    const int labelWidth = page->lblGiriA->width();
    page->resize(page->width() * 3 / 2, page->height() * 3 / 2);
    EXPECT_EQ(page->combo(C::GiriA)->height(), comboHeight);
    EXPECT_GT(page->lblGiriA->width(), labelWidth);
}

TEST_F(StrategyPageTest, GatesFollowTheAccessLevel)
{
    // isHidden reads a widget's own flag, so the checks hold even for controls inside a frame that
    // is itself hidden.
    page->ApplicaLivelloAccesso(4369, false);
    EXPECT_TRUE(page->combo(C::GiriA)->isHidden());
    EXPECT_FALSE(page->CmdTDeadB[0]->isHidden());
    EXPECT_TRUE(page->CMDAdvanced->isHidden());
    EXPECT_TRUE(page->optionLow[3]->isHidden());
    // Same level with the second argument true: that alone brings optionLow[3] back.
    page->ApplicaLivelloAccesso(4369, true);
    EXPECT_FALSE(page->optionLow[3]->isHidden());
    page->ApplicaLivelloAccesso(4386, false);
    EXPECT_FALSE(page->combo(C::GiriA)->isHidden());
    EXPECT_TRUE(page->CmdTDeadB[0]->isHidden());
    EXPECT_TRUE(page->CMDAdvanced->isHidden());
    page->ApplicaLivelloAccesso(4420, false);
    EXPECT_FALSE(page->CMDAdvanced->isHidden());
    EXPECT_FALSE(page->optionHigh[3]->isHidden());
}

TEST_F(StrategyPageTest, LampsFollowTheStrategyAndTheLiveBits)
{
    // 0x82 sets bits 7 and 1, and with them lamps 1 and 2 are shown while 0 and 3 stay hidden.
    state.map.MapDescriptor[15] = char(0x82);
    page->AggiornaStatoEcu_FrmParam();
    EXPECT_TRUE(page->ImgMaxMinCon[0]->isHidden());
    EXPECT_FALSE(page->ImgMaxMinCon[1]->isHidden());
    EXPECT_FALSE(page->ImgMaxMinCon[2]->isHidden());
    EXPECT_TRUE(page->ImgMaxMinCon[3]->isHidden());
    EXPECT_EQ(page->ImgMaxMinCon[2]->fill(), QColor(0xC0, 0xC0, 0xC0));
    // The strategy byte decides whether a lamp is shown and the live value its colour: bit 6 here
    // turns lamp 2 from grey to green.
    state.link.EcuBlocks[1].Values[44] = 0x40;
    page->AggiornaStatoEcu_FrmParam();
    EXPECT_EQ(page->ImgMaxMinCon[2]->fill(), QColor(0x80, 0xFF, 0x80));
}

} // namespace
