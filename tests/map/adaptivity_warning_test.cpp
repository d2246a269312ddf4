/*
 * Drives the question that comes before a map edit while adaptation is on in the ECU. A scripted
 * dialog answers from inside Show(), so one call of CheckAdaptivityBeforeEdit runs through
 * question, answer and posted request. Yes clears the adaptation bits and leaves a reminder up,
 * from which RestoreAdaptivity later sets one bit again; No lets the following edits through.
 * PendingRequest is a mailbox for one request: while it is not 0 a post is refused, and
 * Timer2_Timer tries again once the test has set it back to 0.
 */
#include "pages/map/adaptivity_warning.h"

#include "link/operating_point.h"
#include "pages/map/map_cell_edit.h"
#include "map_state.h"
#include "shell/display_tick.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stands in for the real dialog. Show() calls the answer before it returns, as a modal dialog
// would, and with no answer set it just counts the call.
class ScriptedDialog final : public FrmAbilAutoAdatOps {
public:
    void Show() override
    {
        ++shows;
        if (answer)
            answer();
    }
    void ShowReminder() override { reminder = true; }
    void Unload() override { ++unloads; }
    std::function<void()> answer;
    int shows = 0;
    int unloads = 0;
    bool reminder = false;
};

class AdaptivityWarning : public MapState {
protected:
    AdaptivityWarning()
    {
        state.forms.FrmAbilAutoAdat = &dialog;
        state.startup.config.AdaptivityWarningEnabled = true;
    }
    void adaptation(qint32 bits) { value(EcuBlockIndex::Settings, 2) = bits; }
    void answerYes() { dialog.answer = [this] { AdaptivityAnswerYes(state); }; }
    void answerNo() { dialog.answer = [this] { AdaptivityAnswerNo(state); }; }
    void tick() { Timer2_Timer(state); }

    ScriptedDialog dialog;
};

TEST_F(AdaptivityWarning, YesClearsBothBitsAndReplaceSetsTheOneThatWasOn)
{
    struct Case {
        qint32 bits;
        qint32 restored;
    };
    // 0x24 has both bits set, and only 0x04 comes back; with a single bit set, that bit comes
    // back. The patches read as operation, parameter and mask: 0 clears and 1 sets, here in
    // parameter 2.
    for (const Case& c : {Case {0x24, 0x04}, Case {0x20, 0x20}, Case {0x04, 0x04}}) {
        state.link.PendingRequest = 0;
        dialog.reminder = false;
        adaptation(c.bits);
        answerYes();
        EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1) << c.bits;
        EXPECT_EQ(state.link.PendingRequest, 27);
        EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{0, 2, 0x04}, {0, 2, 0x20}}));
        EXPECT_TRUE(dialog.reminder);
        EXPECT_EQ(state.startup.values.AdaptivityDialogState, 2);

        // Stands for the ECU having taken the clearing. With request 27 still pending, the restore
        // below would be refused.
        state.link.PendingRequest = 0;
        EXPECT_TRUE(RestoreAdaptivity(state, state.link.Connected));
        EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{1, 2, c.restored}}));
        EXPECT_EQ(state.link.PendingRequest, 27);
        EXPECT_EQ(state.startup.values.AdaptivityDialogState, 1);
    }
}

TEST_F(AdaptivityWarning, NoQuestionWhenTheEcuOrTheConfigurationSaysSo)
{
    const std::function<void()> setups[] = {
        [this] { value(EcuBlockIndex::GasParameters, 50) = 1; },
        [this] { state.link.EcuBlocks[EcuBlockIndex::GasParameters].Values.resize(10); },
        [this] { state.link.EcuBlocks.resize(EcuBlockIndex::GasParameters); },
        [this] { state.link.EcuBlocks.resize(EcuBlockIndex::Settings); },
        [this] { state.startup.config.AdaptivityWarningEnabled = false; },
        [this] { adaptation(0x08); },
    };
    const QList<EcuBlock> blocks = state.link.EcuBlocks;
    int i = 0;
    for (const auto& setup : setups) {
        // Some setups shorten the block list, so it is put back before each case. The setup must
        // run after adaptation(0x24), or the last case would have its 0x08 overwritten.
        state.link.EcuBlocks = blocks;
        state.startup.config.AdaptivityWarningEnabled = true;
        adaptation(0x24);
        setup();
        // 0 means go on without a question; -1, as in the other tests, means the edit stops here.
        EXPECT_EQ(CheckAdaptivityBeforeEdit(state), 0) << "case " << i++;
    }
    EXPECT_EQ(dialog.shows, 0);
}

TEST_F(AdaptivityWarning, NoLetsTheNextEditThroughUntilThePageChanges)
{
    adaptation(0x20);
    answerNo();
    select(1, 1, 1, 1);
    // Even with the answer No the edit that raised the question is held back; the user has to
    // repeat it. From then on the gate opens without asking.
    EXPECT_FALSE(editGateOpen(state));
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(editGateOpen(state));
    EXPECT_EQ(stepEdit(state, grid, 1, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(dialog.shows, 1);

    state.shell.AdaptivityWarningDeclined = 0; // what every page change does
    state.link.PendingRequest = 0;
    EXPECT_FALSE(editGateOpen(state));
    EXPECT_EQ(dialog.shows, 2);
}

TEST_F(AdaptivityWarning, ClosingTheQuestionWritesNothingAndAsksAgain)
{
    adaptation(0x20);
    dialog.answer = [this] { AdaptivityQuestionClosed(state); };
    // Closing is not the same as No: nothing is remembered, so the second call asks again.
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(dialog.shows, 2);
}

TEST_F(AdaptivityWarning, ARefusedClearingWaitsForTheMailboxBeforeTheReminderShows)
{
    adaptation(0x24);
    // The mailbox fills while the question waits for its answer.
    dialog.answer = [this] {
        state.link.PendingRequest = 11;
        AdaptivityAnswerYes(state);
    };
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_FALSE(dialog.reminder);
    // The patch list belongs to whichever request is pending, so filling it now could change what
    // request 11 works with.
    EXPECT_EQ(state.requests.Block2Patches, emptyPatchList()); // nothing staged under the running request
    // A second edit meanwhile does not ask again.
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(dialog.shows, 1);

    tick();
    // The tick finds the mailbox still taken, so it keeps the clearing waiting and must not show a
    // reminder for something not yet posted.
    EXPECT_FALSE(dialog.reminder);
    state.link.PendingRequest = 0;
    tick();
    EXPECT_TRUE(dialog.reminder);
    EXPECT_EQ(state.link.PendingRequest, 27);
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{0, 2, 0x04}, {0, 2, 0x20}}));
    EXPECT_EQ(state.requests.AdaptivityPostWaiting, AdaptivityPost::None);
}

TEST_F(AdaptivityWarning, ARefusedReplaceKeepsTheReminderUntilTheTickPostsIt)
{
    adaptation(0x20);
    answerYes();
    CheckAdaptivityBeforeEdit(state);
    ASSERT_TRUE(dialog.reminder);
    // The clearing has been written; the edit is repeated while the reminder blinks.
    adaptation(0);
    state.link.PendingRequest = 0;
    EXPECT_TRUE(editGateOpen(state));

    state.link.PendingRequest = 11;
    EXPECT_FALSE(RestoreAdaptivity(state, state.link.Connected));
    // State 2 keeps the restore owed. It goes to 1 and the reminder is unloaded once the tick has
    // really posted the request.
    EXPECT_EQ(state.startup.values.AdaptivityDialogState, 2);
    tick();
    EXPECT_EQ(dialog.unloads, 0);
    state.link.PendingRequest = 0;
    tick();
    EXPECT_EQ(dialog.unloads, 1);
    EXPECT_EQ(state.link.PendingRequest, 27);
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{1, 2, 0x20}}));
    EXPECT_EQ(state.startup.values.AdaptivityDialogState, 1);
}

} // namespace
