// The injector trim pop-up (page 3) and the injection-sequence window (page
// 15) in the real main window on the stand-in link server: the edits go
// through the request executor to the simulated ECU and come back.
#include "editions/edition.h"
#include "support/key_stroke.h"
#include "support/test_pictures.h"
#include "link/ecu_block.h"
#include "link/ecu_procedures.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "link/session_data.h"
#include "program/program_state.h"
#include "session/request_executor.h"
#include "support/ecu_read_back.h"
#include "support/stand_in_window.h"
#include "ui/controls/lv_button.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_seqinj.h"
#include "ui/strategy/frm_vepgestione.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace EcuBlockIndex;

// Fixture for tests that run the whole program against a simulated ECU. A test calls start()
// itself, because some of them need an extra settings section. A typical edit runs: click, request
// in the mailbox, executor, ECU, read-back into state->link.EcuBlocks, then an explicit look at
// the form.
class InjectorWindowsOnStandIn : public StandInWindowTest {
protected:
    // The extra text lands after the [engine] keys, so it has to open a section of its own, or its
    // keys would be taken as engine settings. An ASSERT in here returns from this helper alone,
    // which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    void start(const QByteArray& extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(),
                                             "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n" + extra));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        // Both forms come from the running main window and the fixture only borrows them. The cast
        // does not check the type; the asserts below catch a missing form.
        popUp = static_cast<FrmInjSetPopUp*>(window->form(ShellForm::FrmInjSetPopUp));
        sequence = static_cast<FrmSeqInj*>(window->form(ShellForm::FrmSeqInj));
        ASSERT_NE(popUp, nullptr);
        ASSERT_NE(sequence, nullptr);
    }
    // Needed on both sides of an edit: before it, so that a periodic read does not occupy the
    // mailbox when the click posts, and after it, so that the read-back has arrived before a value
    // is compared.
    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }
    // The top bar stands in for the page buttons: while one of the two windows is open it is
    // disabled, and leaving must enable it again.
    bool pagesEnabled() const { return window->form(ShellForm::ParamTopBar)->isEnabled(); }
    // Draws the whole main window, so the page behind the form is in the picture too. The image is
    // filled first because a new QImage holds undefined pixels.
    void picture(QWidget& shown, const char* name)
    {
        QImage shot(window->size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        window->render(&shot);
        (void)shown;
        EXPECT_TRUE(savePicture(shot, "strategy", QLatin1String(name)));
    }
    void escape(QWidget* target) { keyStroke(*target, Qt::Key_Escape); }
    // Entries 6 to 9 are the first four channels, so channel n is entry 6 + n, counted from 0.
    // This is the program's own copy of the block, which follows the ECU once a read has come
    // back.
    QList<qint32> channelMap() const { return state->link.EcuBlocks[ExtendedSettings].Values.mid(6, 4); }

    FrmInjSetPopUp* popUp = nullptr;
    FrmSeqInj* sequence = nullptr;
};

TEST_F(InjectorWindowsOnStandIn, PageThreeTrimsAndLinksInjectorsInTheEcu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The installer's way in: the diagnosis page's injector button.
    window->SelezioneScheda(22);
    auto* diagnosis = static_cast<FRM_VEPDiagnosi*>(window->form(ShellForm::FRM_VEPDiagnosi));
    ASSERT_NE(diagnosis, nullptr);
    ASSERT_TRUE(diagnosis->isVisible());
    ASSERT_TRUE(settled());
    diagnosis->CmdSwtchRitardo->click();
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_FALSE(pagesEnabled());
    ASSERT_TRUE(settled()); // the block 3 read of the page entry
    const int cylinders = value(GasParameters, 1);
    // Guards the row index below: with no cylinders, cylinders - 1 would wrap to a huge size_t.
    ASSERT_GE(cylinders, 1);
    EXPECT_FALSE(popUp->rows[std::size_t(cylinders - 1)].LblInj->isHidden());
    // Refreshes the offset labels directly, so the check does not depend on when the program next
    // does it.
    popUp->AggiornaTempiInj();
    picture(*popUp, "injector_popup_online");

    // The trims are stored backwards: row r uses entry 24 - r, so row 0 is entry 24 and row 1, in
    // the offline test, is entry 23.
    const qint32 offset = value(GasParameters, 24);
    ASSERT_TRUE(settled()); // pages 3 and 22 read block 3 every 2 s
    popUp->rows[0].HScrTime_P->click();
    // Checked straight after the click, before the event loop runs again and the executor can take
    // the request. This works only because the mailbox was free before the click.
    EXPECT_EQ(state->link.PendingRequest, 7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(GasParameters, 24), offset + 1); // read back after the write
    popUp->AggiornaTempiInj();
    EXPECT_EQ(popUp->rows[0].LblTimeCor->text(), QString::number(offset + 1));

    ASSERT_TRUE(settled()); // pages 3 and 22 read block 3 every 2 s
    popUp->rows[0].ChkBank->click();
    EXPECT_EQ(state->link.PendingRequest, 39);
    ASSERT_TRUE(settled());
    // Bit r of the mask byte belongs to row r, so row 0 is tested with 1. One click must set it,
    // which relies on the simulated ECU starting with this injector unlinked.
    EXPECT_EQ(quint8(state->map.MapDescriptor[MapDescriptorCylinderMaskByte]) & 1, 1); // read back
    EXPECT_FALSE(popUp->rows[0].ImhChkBank_Lock->isHidden());

    popUp->closeBox()->click();
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(state->shell.CurrentPage, 22);
    EXPECT_TRUE(pagesEnabled());

    // Esc leaves for page 16, and the pages are usable again there too.
    window->SelezioneScheda(3);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(pagesEnabled());
    // The key goes to a button inside the pop-up and not to the pop-up itself, so the form has to
    // handle Esc whichever control has the focus.
    escape(popUp->rows[0].HScrTime_P);
    EXPECT_EQ(state->shell.CurrentPage, 16);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_TRUE(pagesEnabled());
}

TEST_F(InjectorWindowsOnStandIn, OnGasTheLiveGasTimeFollowsTheTrim)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, 12, false, state->link.Connected)); // the switch to gas
    // A free mailbox alone is not enough: the settings block must also have been read again and
    // show the new state.
    ASSERT_TRUE(StandIn::waitFor([&] { return state->link.PendingRequest == 0 && value(Settings, 0) == 3; }, 20000));
    window->SelezioneScheda(3);
    ASSERT_TRUE(settled());
    // The gas time of injector 1 less its petrol time, both from one live reply.
    const auto spread = [&] { return value(LiveData, 7) - value(LiveData, 15); };
    // The gas time stays at 0 until injection on gas has begun, and a baseline taken earlier would
    // be meaningless.
    ASSERT_TRUE(StandIn::waitFor([&] { return value(LiveData, 7) > 0; }, 30000)) << "no gas time";
    const qint32 before = spread();
    ASSERT_TRUE(settled()); // pages 3 and 22 read block 3 every 2 s
    popUp->rows[0].HScrTime_P->click();
    ASSERT_TRUE(settled());
    // One trim step counts as 10 in the live values: a spread of 200 before the click must become
    // 210. The wait is there because the live block follows the write only with a later reply.
    EXPECT_TRUE(StandIn::waitFor([&] { return spread() == before + 10; }, 10000)) << before << " " << spread();
}

TEST_F(InjectorWindowsOnStandIn, PageFifteenSetsAcquiresAndResetsTheSequence)
{
    ASSERT_NO_FATAL_FAILURE(start());
    state->shell.AccessLevel = AccessLevelFull;
    window->SelezioneScheda(20);
    auto* strategy = static_cast<FRM_VEPGestione*>(window->form(ShellForm::FRM_VEPGestione));
    strategy->CmdSeqInj->click();
    EXPECT_EQ(state->shell.CurrentPage, 15);
    EXPECT_TRUE(sequence->isVisible());
    // The strategy page stays visible behind the sequence window but takes no input until that
    // window closes.
    EXPECT_TRUE(strategy->isVisible());
    EXPECT_FALSE(strategy->isEnabled());
    const int cylinders = value(GasParameters, 1);
    // The expected orders below have four entries, so another cylinder count would make them
    // wrong.
    ASSERT_EQ(cylinders, 4);

    ASSERT_TRUE(settled());
    // List positions count from 0 and the texts from 1: position 2 is stored as 2 in entry 7 and
    // reads "3".
    sequence->CmbNInj[1]->setCurrentIndex(2);
    // Qt emits a combo box's activated signal for user choices only, so after setCurrentIndex the
    // test calls the handler itself.
    sequence->CmbNInj_Click(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(ExtendedSettings, 7), 2);
    EXPECT_EQ(sequence->CmbNInj[1]->currentText(), QStringLiteral("3"));

    sequence->CmdAcquire->click();
    // If the request was not posted, the last message box usually tells why, so its text is added
    // to the failure output.
    ASSERT_EQ(state->link.PendingRequest, 56) << (prompts.shown.isEmpty() ? "" : prompts.shown.last().text.toStdString());
    ASSERT_TRUE(settled());
    // The acquired firing order is kept at entries 78 to 81, apart from the channel map at 6 to 9.
    // Counted from 1, this one reads 1-3-4-2.
    EXPECT_EQ(state->link.EcuBlocks[ExtendedSettings].Values.mid(78, 4), (QList<qint32> {0, 2, 3, 1}));
    std::array<qint32, 8> successor {};
    // The map written to the ECU is not the firing order itself but the table built from it, so
    // the expected values come from the same function the program's code offers.
    ASSERT_TRUE(BuildSuccessorTable(successor, {0, 2, 3, 1}, 3));
    EXPECT_EQ(channelMap(), (QList<qint32> {successor[0], successor[1], successor[2], successor[3]}));
    EXPECT_TRUE(sequence->chkanticipato->isChecked());
    picture(*sequence, "sequence_window_online");

    // The reset puts the identity 0, 1, 2, 3 back in the ECU, and the tick box must go off with
    // it.
    sequence->CmdResetSeq->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(channelMap(), (QList<qint32> {0, 1, 2, 3}));
    EXPECT_FALSE(sequence->chkanticipato->isChecked());

    sequence->closeBox()->click();
    EXPECT_EQ(state->shell.CurrentPage, 20);
    EXPECT_FALSE(sequence->isVisible());
    EXPECT_TRUE(strategy->isEnabled());
    EXPECT_TRUE(pagesEnabled());
}

TEST_F(InjectorWindowsOnStandIn, AnImpossibleAcquisitionWritesTheIdentityAndEscLeavesForPage16)
{
    ASSERT_NO_FATAL_FAILURE(start("[ecu_faults]\r\nsequence_impossible = 1\r\n"));
    state->shell.AccessLevel = AccessLevelFull;
    window->SelezioneScheda(15);
    ASSERT_TRUE(settled());
    // Moves the map away from the identity, to 3, 1, 2, 3. Without this the identity check at the
    // end would pass even if the acquisition wrote nothing.
    sequence->CmbNInj[0]->setCurrentIndex(3);
    sequence->CmbNInj_Click(0);
    ASSERT_TRUE(settled());
    ASSERT_EQ(value(ExtendedSettings, 6), 3);
    // The hand setting above gives two channels the same value and can bring up a warning of its
    // own, which must not be mistaken for the acquisition's message.
    prompts.shown.clear();
    sequence->CmdAcquire->click();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().text, sequence->STR_IMPOSSIBILE());
    // Two empty texts would also compare equal, so the message itself must have content.
    EXPECT_FALSE(sequence->STR_IMPOSSIBILE().isEmpty());
    EXPECT_EQ(channelMap(), (QList<qint32> {0, 1, 2, 3}));

    escape(sequence->CmdAcquire);
    EXPECT_EQ(state->shell.CurrentPage, 16);
    EXPECT_FALSE(sequence->isVisible());
    EXPECT_TRUE(pagesEnabled());
}

TEST_F(InjectorWindowsOnStandIn, OfflineATrimStepChangesTheLocalBlockAndTheRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window->SelezioneScheda(3);
    ASSERT_TRUE(settled());
    // Set only after the page's read has finished, so the blocks hold the ECU's values when the
    // session goes offline.
    state->session.SessionState = SessionStates::Offline;
    const qint32 offset = value(GasParameters, 23);
    popUp->rows[1].HScrTime_M->click();
    // Offline edits take the same way through the mailbox; the executor then changes the local
    // block, from offset to offset - 1 here.
    EXPECT_EQ(state->link.PendingRequest, 7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(GasParameters, 23), offset - 1);
    popUp->AggiornaTempiInj();
    EXPECT_EQ(popUp->rows[1].LblTimeCor->text(), QString::number(offset - 1));
}

// An acquisition that gives no firing order writes nothing: the ECU keeps the
// order the installer set.
struct FailedAcquisition {
    const char* fault;
    bool failureBox;
};

class InjectionSequenceNotAcquired : public InjectorWindowsOnStandIn,
                                     public ::testing::WithParamInterface<FailedAcquisition> {};

TEST_P(InjectionSequenceNotAcquired, LeavesTheEcuWithTheOrderTheInstallerSet)
{
    ASSERT_NO_FATAL_FAILURE(start(QByteArray("[ecu_faults]\r\n") + GetParam().fault + "\r\n"));
    state->shell.AccessLevel = AccessLevelFull;
    window->SelezioneScheda(15);
    ASSERT_TRUE(settled());
    sequence->CmbNInj[1]->setCurrentIndex(2);
    sequence->CmbNInj_Click(1);
    ASSERT_TRUE(settled());
    // Takes all eight map entries, so a write to the channels beyond the four cylinders would be
    // noticed as well.
    const QList<qint32> set = ecuBlockValues(*state, ExtendedSettings).mid(6, 8);
    // The starting map repeats a 2 on purpose: it is neither the identity nor a valid order, so a
    // fallback or an acquired order written by mistake would differ from it.
    ASSERT_EQ(set.mid(0, 4), (QList<qint32> {0, 2, 2, 3}));
    prompts.shown.clear();

    sequence->CmdAcquire->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(ecuBlockValues(*state, ExtendedSettings).mid(6, 8), set);
    // The program's own copy must agree too, or the window would show an order that the ECU does
    // not hold.
    EXPECT_EQ(channelMap(), set.mid(0, 4));
    if (GetParam().failureBox) {
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, state->language.LanguageDictionary.currentText(RequestFailedEntry));
    } else {
        EXPECT_TRUE(prompts.shown.isEmpty());
    }
}

// The first two faults must end in exactly one message box; the third gives an unusable order and
// must pass without one.
INSTANTIATE_TEST_SUITE_P(Faults, InjectionSequenceNotAcquired,
                         ::testing::Values(FailedAcquisition {"refused_commands = 5C", true},
                                           FailedAcquisition {"procedure_result = 4:-3", true},
                                           FailedAcquisition {"sequence_not_permutation = 1", false}));

} // namespace
