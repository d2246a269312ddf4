// The injector trim pop-up and the injection-sequence window on their own,
// offscreen, over a program state the test fills.
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/key_stroke.h"
#include "support/test_program.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"
#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_seqinj.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace EcuBlockIndex;

// Fixture without a link or an executor: a posted request stays in state.link.PendingRequest until
// the test clears it, and the tests look at the request number and its patches instead of at an
// ECU's answer.
class InjectorWindows : public ::testing::Test, protected TestProgram {
protected:
    InjectorWindows()
    {
        // Must come before gas(1) below, which writes straight into the sized block.
        state.link.EcuBlocks = sizedBlocks(100);
        state.map.MapDescriptor = QByteArray(16, '\0');
        state.forms.MDIFrm = &window;
        gas(1) = 4;
        popUp = std::make_unique<FrmInjSetPopUp>(state);
        popUp->setBeeper([this] { ++beeps; });
        sequence = std::make_unique<FrmSeqInj>(state);
    }
    // Gives a reference into the block, so a test can set a value as if the ECU had sent it. The
    // forms show it only after their next refresh.
    qint32& gas(int i) { return state.link.EcuBlocks[GasParameters].Values[i]; }
    qint32& ext(int i) { return state.link.EcuBlocks[ExtendedSettings].Values[i]; }
    // Fills the form before showing it, then lets the pending events run so that visibility and
    // geometry are final when the test reads them.
    void showPopUp()
    {
        popUp->AggiornaSelezioni(true);
        popUp->show();
        QApplication::processEvents();
    }
    double bodyTwips() const { return pixelRectToTwips(popUp->body()->geometry()).height; }
    void keyUp(QWidget* target, int key, Qt::KeyboardModifiers modifiers) { keyStroke(*target, key, modifiers); }

    // Declared before the two forms because members are destroyed in reverse order: the forms go
    // first, while the window they reach through state.forms.MDIFrm still exists.
    RecordingWindow window;
    std::unique_ptr<FrmInjSetPopUp> popUp;
    std::unique_ptr<FrmSeqInj> sequence;
    int beeps = 0;
};

TEST_F(InjectorWindows, ThePopUpShowsOneRowPerCylinderAndFitsItsHeight)
{
    // Each row adds 675 twips to a fixed 1830: 4 rows give 4530, 6 give 5880 and 8 give 7230.
    // Going from 8 down to 6 also proves that rows shown earlier are hidden again.
    struct Case {
        int cylinders;
        double height;
        bool marker;
    } cases[] {{4, 4530, false}, {8, 7230, true}, {6, 5880, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cylinders);
        gas(1) = c.cylinders;
        // Hidden first so that every pass goes through a real show, as when the page is opened.
        popUp->hide();
        showPopUp();
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(!popUp->rows[std::size_t(i)].LblInj->isHidden(), i < c.cylinders) << i;
            EXPECT_EQ(!popUp->rows[std::size_t(i)].HScrTime_P->isHidden(), i < c.cylinders) << i;
        }
        EXPECT_EQ(!popUp->ImgFlag->isHidden(), c.marker);
        // The tolerance of 15 twips is one pixel at 96 dpi, which covers the rounding of the
        // layout to whole pixels.
        EXPECT_NEAR(bodyTwips(), c.height, 15);
    }
}

TEST_F(InjectorWindows, LinkedRowsShowTheirPadlockAndTealOffset)
{
    gas(1) = 4;
    // 0x82 is bits 7 and 1. Four cylinders allow bits 0 to 3 only, so the refresh must cut the
    // mask to 0x02 in the descriptor itself and not just in the display.
    state.map.MapDescriptor[MapDescriptorCylinderMaskByte] = char(0x82); // bit 7 beyond 4 cylinders
    showPopUp();
    EXPECT_EQ(quint8(state.map.MapDescriptor[MapDescriptorCylinderMaskByte]), 0x02);
    const FrmInjSetPopUp::Row& linked = popUp->rows[1];
    EXPECT_TRUE(linked.ChkBank->isChecked());
    EXPECT_FALSE(linked.ImhChkBank_Lock->isHidden());
    EXPECT_TRUE(linked.ImhChkBank_UnLock->isHidden());
    EXPECT_EQ(linked.LblTimeCor->palette().color(QPalette::Window), QColor(0, 192, 192));
    EXPECT_TRUE(popUp->rows[0].ImhChkBank_Lock->isHidden());
    EXPECT_FALSE(popUp->rows[0].ImhChkBank_UnLock->isHidden());
}

// A link ticked while another request waits is refused with a beep: the box
// shows the link the ECU holds and the descriptor keeps it.
TEST_F(InjectorWindows, ALinkTickedWhileARequestWaitsIsRefused)
{
    gas(1) = 4;
    showPopUp();
    const QByteArray descriptor = state.map.MapDescriptor;
    bool beeped = false;
    // Replaces the counting beeper of the fixture for this test, so beeps stays at 0 here.
    popUp->setBeeper([&] { beeped = true; });
    // Any other waiting request would do; what matters is that the mailbox is taken and that 27 is
    // still in it afterwards.
    state.link.PendingRequest = 27;
    QCheckBox* box = popUp->rows[1].ChkBank;
    const bool held = box->isChecked();
    // A real mouse click makes the check box toggle itself before the form can refuse, so the form
    // has to put the tick back.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(beeped);
    EXPECT_EQ(box->isChecked(), held);
    EXPECT_EQ(state.map.MapDescriptor, descriptor);
    EXPECT_EQ(state.link.PendingRequest, 27);
}

TEST_F(InjectorWindows, TrimButtonsPostRequestSevenAndBeepPastTheRange)
{
    showPopUp();
    gas(24) = 2;
    popUp->rows[0].HScrTime_P->click();
    EXPECT_EQ(state.link.PendingRequest, 7);
    // The patch carries the new value first and then the entry: 2 plus one step is 3, for entry
    // 24. The block itself is left for the executor to change.
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{3, 24, 0}}));
    // No executor runs here, so the test empties the mailbox by hand; otherwise the next click
    // would be refused for being second and not for its range.
    state.link.PendingRequest = 0;
    // 30 is the top of the trim range, so one step up must post nothing and beep once.
    gas(23) = 30;
    popUp->rows[1].HScrTime_P->click();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(beeps, 1);
    // An offset outside the range keeps the hidden value and still shows.
    gas(22) = 45;
    popUp->AggiornaSelezioni(true);
    popUp->AggiornaTempiInj();
    EXPECT_EQ(popUp->rows[2].HScrTime.value(), 0);
    EXPECT_EQ(popUp->rows[2].LblTimeCor->text(), QStringLiteral("45"));
    // A link click posts 39 with the bit already changed.
    popUp->rows[3].ChkBank->click();
    EXPECT_EQ(state.link.PendingRequest, 39);
    // Row 3 is bit 3, so the mask becomes 0x08.
    EXPECT_EQ(quint8(state.map.MapDescriptor[MapDescriptorCylinderMaskByte]), 0x08);
}

TEST_F(InjectorWindows, TheHiddenViewFollowsTheSharedFlag)
{
    showPopUp();
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // Sent to a button in a row: the shortcut must work from a child control as well as from the
    // form, which gets the later presses.
    keyUp(popUp->rows[0].HScrTime_P, Qt::Key_X, all);
    EXPECT_FALSE(popUp->FrmPilotaggioInj->isHidden());
    EXPECT_FALSE(popUp->rows[5].LblStatoInj->isHidden());
    keyUp(popUp.get(), Qt::Key_X, all);
    EXPECT_TRUE(popUp->FrmPilotaggioInj->isHidden());
    // Another window left the flag set: the first press closes.
    state.shell.HiddenPanelToggle = 1;
    keyUp(popUp.get(), Qt::Key_X, all);
    EXPECT_TRUE(popUp->FrmPilotaggioInj->isHidden());
    keyUp(popUp.get(), Qt::Key_X, all);
    EXPECT_FALSE(popUp->FrmPilotaggioInj->isHidden());
    // Another letter with the same modifiers closes the panel instead of toggling it.
    keyUp(popUp.get(), Qt::Key_Y, all);
    EXPECT_TRUE(popUp->FrmPilotaggioInj->isHidden());
    keyUp(popUp.get(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(window.pages, QList<int> {16});
}

TEST_F(InjectorWindows, ClosingThePopUpLeavesPage22WithThePagesEnabled)
{
    state.shell.CurrentPage = 3;
    showPopUp();
    EXPECT_EQ(window.lastEnabled(), false);
    popUp->closeBox()->click();
    EXPECT_TRUE(popUp->isHidden());
    EXPECT_EQ(state.shell.CurrentPage, 22);
    EXPECT_EQ(window.lastEnabled(), true);
    // Closing sets the current page in the state directly and asks the window for no page change,
    // unlike Esc, which requests page 16.
    EXPECT_TRUE(window.pages.isEmpty());
}

TEST_F(InjectorWindows, TheSequenceWindowShowsTheMapAndClosesToPage20)
{
    gas(1) = 4;
    for (int i = 0; i < 8; ++i)
        ext(6 + i) = i;
    // Swaps the last two channels: the stored map is 0, 1, 3, 2, which the label shows counted
    // from 1 as 1-2-4-3. Because this is not the identity, the tick box must be on.
    ext(8) = 3;
    ext(9) = 2;
    state.shell.AccessLevel = AccessLevelAdvanced;
    sequence->show();
    sequence->AggiornaSelezioni(true);
    EXPECT_EQ(window.lastEnabled(), false);
    EXPECT_TRUE(sequence->chkanticipato->isChecked());
    EXPECT_TRUE(sequence->LblOutGas->text().endsWith(QStringLiteral("OUT: -1-2-4-3-")));
    EXPECT_EQ(sequence->CmbNInj[2]->currentText(), QStringLiteral("4"));
    // Box 4 belongs to a fifth cylinder, which this engine does not have.
    EXPECT_TRUE(sequence->CmbNInj[4]->isHidden());
    EXPECT_EQ(state.link.PendingRequest, 0); // the refresh's own selections post nothing
    EXPECT_NEAR(pixelRectToTwips(sequence->body()->geometry()).width, 6315, 15);

    sequence->CmbNInj[1]->setCurrentIndex(0);
    sequence->CmbNInj_Click(1);
    EXPECT_EQ(state.link.PendingRequest, 54);
    // List position 0 is stored as 0, and channel 1 is entry 7, hence the patch.
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0, 7, 0}}));
    ASSERT_EQ(prompts.shown.size(), 1); // "1" twice: the duplicate warning

    state.shell.AccessLevel = AccessLevelStandard;
    sequence->AggiornaSelezioni(true);
    // At the standard level the same window is narrower, 3990 twips instead of 6315, so a refresh
    // has to resize it after a change of access level.
    EXPECT_NEAR(pixelRectToTwips(sequence->body()->geometry()).width, 3990, 15);

    sequence->closeBox()->click();
    EXPECT_EQ(window.pages, QList<int> {20});
    EXPECT_EQ(window.lastEnabled(), true);
}

// The duplicate box waits for its answer while the timers run; a request
// the session tick takes meanwhile keeps the patches it was posted with.
TEST_F(InjectorWindows, AHandSettingLeavesARequestTakenDuringItsBoxAlone)
{
    for (int i = 0; i < 8; ++i)
        ext(6 + i) = i;
    sequence->show();
    sequence->AggiornaSelezioni(true);
    QComboBox* second = sequence->CmbNInj[1];
    ASSERT_EQ(second->currentText(), QStringLiteral("2"));
    const QList<ParamPatch> restore {{5, 40, 0}};
    // Runs while the message box is open and plays the part of the session timers: it posts a
    // block 15 write with its own patch list.
    prompts.whileShown = [&] {
        state.requests.Block15Patches = restore;
        PostRequest(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK15, false, state.link.Connected);
    };

    // A real key press makes the combo box report a user choice, so the form's own signal
    // connection is tested and not just the handler.
    QTest::keyClick(second, Qt::Key_Up); // "1", as channel 1 shows
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_BLK15);
    // The handler goes on once the box is answered. It must see that the mailbox has been taken
    // meanwhile and leave the patches alone, or the waiting write would send the hand setting in
    // place of the restore.
    EXPECT_EQ(state.requests.Block15Patches, restore);
}

} // namespace
