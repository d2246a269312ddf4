// The calibration page as the real main window builds and shows it, on the
// stand-in link server with its simulated ECU.
#include "pages/calibration/calibration_steps.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/session_data.h"
#include "program/program_state.h"
#include "support/test_pictures.h"
#include "support/stand_in_window.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/slide_indicatore.h"
#include "ui/controls/tachyonizer.h"
#include "ui/dashboard/frm_vepmain.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "shell/page_table.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

// Each test starts with the program online and the calibration page already opened from the main
// bar, so the bodies go straight to checks. A failed assertion in SetUp keeps the test body from
// running, so no test uses a null page.
class CalibrationPageInWindow : public StandInWindowTest {
protected:
    void SetUp() override
    {
        // The wrapper stops SetUp when an assertion fails inside startProgram, which by itself
        // would only leave that helper. The rpm of 850 is the figure the gauge test waits for
        // later.
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(),
                                             "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 850\r\nreducer_temp = 70\r\n"));
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        auto* mainBar = static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2));
        mainBar->BUT_Menu_Click(2);
        page = static_cast<FrmAutoTuning*>(window->form(ShellForm::FrmAutoTuning));
        ASSERT_NE(page, nullptr);
    }
    // Builds the start message the way the page should compose it: entry 4 of the page's own
    // dictionary section, then the start button's caption in angle brackets. Both parts are read
    // at call time, so a caption of "Go" gives "... <Go>".
    QString prompt() const
    {
        const int m = page->OffsetLinguaTune();
        return state->language.LanguageDictionary.currentText(m + 4) + QStringLiteral(" <")
               + page->CmdCalStart->caption() + QStringLiteral(">");
    }

    FrmAutoTuning* page = nullptr;
};

// Clicking main bar entry 2 in SetUp must lead to page 5. In this first state only the start
// button can be used. The OK and cancel buttons and the injector list stay disabled until a
// calibration runs.
TEST_F(CalibrationPageInWindow, TheMainBarShowsThePageAtItsStartPromptWithLiveGauges)
{
    EXPECT_EQ(state->shell.CurrentPage, 5);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(state->forms.FrmAutoTuning, page);
    EXPECT_GT(page->OffsetLinguaTune(), 0);
    EXPECT_EQ(page->LblCalMsg->text(), prompt());
    EXPECT_FALSE(page->CmdCalStart->caption().isEmpty());
    EXPECT_TRUE(page->CmdCalStart->isEnabled());
    EXPECT_FALSE(page->CmdCalOk->isEnabled());
    EXPECT_FALSE(page->CmdCalCancel->isEnabled());
    EXPECT_FALSE(page->CmbTipoInj->isEnabled());
    EXPECT_GT(page->CmbTipoInj->count(), 0);
    EXPECT_FALSE(page->SLD_Ugelli->isVisible());
    EXPECT_EQ(page->PRG_Avanzamento->value(), 0);
    // The ECU's injector type is the one preselected.
    const qint32 ecuType = blockValue(*state, EcuBlockIndex::GasParameters, 4);
    // The id is optional because the list may have no selection. It is asserted before the
    // dereference, since reading an empty optional is undefined.
    const std::optional<qint32> id = page->CmbTipoInjSelectedTypeId();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, ecuType);
    // The gauge follows live data, so the test polls for it. The text carries the full speed while
    // the dial counts in hundreds: 850 rpm puts the needle at 8.5.
    ASSERT_TRUE(waitFor([&] { return page->TK_RPM->TK_ValCha() == QStringLiteral("850"); }, 5000));
    EXPECT_FLOAT_EQ(page->TK_RPM->TK_ValOre(), 8.5f);

    const QImage image = window->grab().toImage();
    EXPECT_TRUE(savePicture(image, "calibration", "calibration_page_online"));
}

// What the page tells the installer, in the sample dictionary's English.
TEST_F(CalibrationPageInWindow, TheTextsSayWhatToDoInTheInstallersLanguage)
{
    EXPECT_EQ(page->cmd_retta->caption(), QStringLiteral("Line"));
    EXPECT_EQ(page->cmd_mappa->caption(), QStringLiteral("Map"));
    EXPECT_EQ(page->cmd_Easy->caption(), QStringLiteral("Easy"));
    // The idle settling message, shown above the engine speed and its limit.
    EXPECT_EQ(tuneText(*state, 28), QStringLiteral("Let the engine return to idle"));
    // The pressure dials count tenths of a bar; the reading beside them is in bar.
    auto* home = static_cast<FRM_VEPMain*>(window->form(ShellForm::FRM_VEPMain));
    window->SelezioneScheda(Pages::Home);
    // Both dials must agree on the same scale: a maximum of 42 in tenths of a bar is 4.2 bar.
    for (Tachyonizer* dial : {page->TK_Press, home->TK_Press}) {
        EXPECT_EQ(dial->model().props.TK_ValMax, 42);
        EXPECT_EQ(dial->model().caption1Text(), QStringLiteral("Pressure"));
        EXPECT_EQ(dial->model().caption2Text(), QStringLiteral("(x0.1 bar)"));
    }
}

TEST_F(CalibrationPageInWindow, EscGoesToTheStartMenu)
{
    // Despite its name this is the key press; the release follows as a second event. sendEvent
    // delivers each one before returning and takes no ownership, so events on the stack are enough
    // and the page number can be checked at once.
    QKeyEvent releaseDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &releaseDown);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &release);
    EXPECT_EQ(state->shell.CurrentPage, 16);
}

// Covers two refusals of the start button. Offline it does nothing and shows no prompt; with the
// advanced sequence it shows exactly one prompt. In both cases no start is requested and the
// button stays enabled.
TEST_F(CalibrationPageInWindow, OfflineOrWithAnAdvancedSequenceTheStartRaisesNothing)
{
    // The state is forced only around the click and put back before the checks, so the second half
    // of the test runs online again.
    state->session.SessionState = SessionStates::Offline;
    page->CmdCalStart->click();
    state->session.SessionState = SessionStates::Online;
    EXPECT_EQ(state->session.AutoCalStartRequested, 0);
    EXPECT_TRUE(page->CmdCalStart->isEnabled());
    EXPECT_TRUE(prompts.shown.isEmpty());

    using namespace EcuBlockIndex;
    EcuBlock& block15 = state->link.EcuBlocks[ExtendedSettings];
    // This is a copy, while block15 refers to the live block, so the writes below leave the saved
    // values as they were.
    const QList<qint32> saved = block15.Values;
    setBlockValue(*state, GasParameters, 1, 4);
    setBlockValue(*state, ExtendedSettings, 77, 0);
    // Writes 3, 2, 1, 0 into values 6 to 9, a descending order in place of a rising one.
    for (int i = 0; i < 4; ++i)
        setBlockValue(*state, ExtendedSettings, 6 + i, 3 - i);
    page->CmdCalStart->click();
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    block15.Values = saved;
    EXPECT_EQ(state->session.AutoCalStartRequested, 0);
    // The count must be a fatal check, since the next line indexes the first prompt.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, state->language.LanguageDictionary.currentText(page->OffsetLinguaTune() + 47));
    EXPECT_TRUE(page->CmdCalStart->isEnabled());
}

} // namespace
