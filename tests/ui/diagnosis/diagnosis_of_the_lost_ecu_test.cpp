// The diagnosis and error pages in the real main window on two simulated
// ECUs of one firmware, A and B. What the installer clicks while the program
// loses A and finds B reaches B only as far as it was made from B's values:
// B keeps what it held, and A keeps what it was owed.

#include "support/sim_ecu_window.h"
#include "support/two_ecus_helpers.h"

#include "sim_blocks.h"

#include "forms/page_ids.h"
#include "lang/cls_lingue.h"
#include "session/request_executor.h"
#include "ui/controls/lv_button.h"
#include "ui/diagnosis/frm_error.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/diagnosis/frm_wizard.h"

#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Ecu = SimEcuWindow::Ecu;

class DiagnosisOfTheLostEcu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start(makeFirstEdition(), prompts));
        ASSERT_TRUE(program.tickUntilOnline());
        diagnosis = dynamic_cast<FRM_VEPDiagnosi*>(state().forms.FRM_VEPDiagnosi);
        errors = dynamic_cast<FrmError*>(state().forms.FrmError);
        wizard = dynamic_cast<FrmWizard*>(state().forms.FrmWizard);
        ASSERT_NE(diagnosis, nullptr);
        ASSERT_NE(errors, nullptr);
        ASSERT_NE(wizard, nullptr);
        wizard->setBeeper([this] { beeped = true; });
    }
    void TearDown() override
    {
        if (wizard)
            wizard->setBeeper([] {});
    }

    ProgramState& state() { return program.state(); }
    SimEcu& ecu(Ecu which) { return program.ecu(which); }
    bool online() { return program.online(); }
    bool settled() { return program.settled(); }
    void open(qint32 page)
    {
        program.window->SelezioneScheda(page);
        ASSERT_TRUE(settled());
    }

    bool reconnectedTo(Ecu found) { return program.reconnectedTo(found); }

    // Runs `act` once while the program searches for an ECU.
    void duringTheSearch(std::function<void()> act)
    {
        search_.setInterval(0);
        QObject::connect(&search_, &QTimer::timeout, [this, act] {
            if (!state().session.SearchingForEcu)
                return;
            search_.stop();
            act();
        });
        search_.start();
    }

    QString text(int entry) { return state().language.LanguageDictionary.currentText(entry); }
    // The box of a write made for an ECU that is no longer connected, and
    // never the link's failure on the healthy ECU found.
    void saidTheWriteWasMadeForTheLostEcu()
    {
        EXPECT_TRUE(boxes().contains(text(MadeForAnotherEcuEntry))) << boxes().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(boxes().contains(text(RequestFailedEntry)));
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts.append(s.text);
        return texts;
    }

    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program {clock};
    FRM_VEPDiagnosi* diagnosis = nullptr;
    FrmError* errors = nullptr;
    FrmWizard* wizard = nullptr;
    bool beeped = false;

private:
    QTimer search_;
};

// An injector row clicked on the diagnosis page while the program searches
// again for the ECU it lost: refused with a beep, and the ECU found keeps
// its injector set-up.
TEST_F(DiagnosisOfTheLostEcu, AnInjectorClickedDuringTheSearchIsRefusedAndTheEcuFoundKeepsItsSetUp)
{
    ASSERT_NO_FATAL_FAILURE(open(Pages::Diagnosis));
    LvButton* injectorOne = diagnosis->cmd_diagexec[size_t(FirstInjectorRow)];
    ASSERT_TRUE(program.tickUntil([&] { return injectorOne->isEnabled(); }));
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::GasParam);
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::GasParam);
    bool clicked = false;
    duringTheSearch([&] {
        clicked = injectorOne->isEnabled();
        QTest::mouseClick(injectorOne, Qt::LeftButton);
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(program.tickUntil([&] { return diagnosis->model().PendingInjectorRow < 0 && settled(); }));
    ASSERT_TRUE(clicked) << "the row was not there to click";
    EXPECT_TRUE(beeped);
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::GasParam), heldByB) << "the lost ECU's set-up went into the ECU found";
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), heldByA);
}

// A flag clicked on the errors page while the program searches again for
// the ECU it lost: the ECU found keeps its flag word, and the write that
// was not made says so.
TEST_F(DiagnosisOfTheLostEcu, AnErrorFlagClickedDuringTheSearchLeavesTheEcuFoundItsFlagWord)
{
    ASSERT_NO_FATAL_FAILURE(open(Pages::Errors));
    QTableWidget* grid = errors->GrdErr;
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::ExtSettings);
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::ExtSettings);
    ASSERT_NE(heldByA.value(15), heldByB.value(15));
    bool clicked = false;
    duringTheSearch([&] {
        clicked = true;
        const QRect cell = grid->visualRect(grid->model()->index(1, ErrorColumn::FirstFlag));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(program.tickUntil([&] { return !errors->model().gridMarked() && settled(); }));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::ExtSettings), heldByB) << "the lost ECU's flag word went into the ECU found";
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::ExtSettings), heldByA);
    saidTheWriteWasMadeForTheLostEcu();
}

// The errors page's clear pressed while the program searches again for the
// ECU it lost: the ECU found keeps its errors.
TEST_F(DiagnosisOfTheLostEcu, AClearPressedDuringTheSearchLeavesTheEcuFoundItsErrors)
{
    ecu(Ecu::B).raiseSampleErrors();
    ASSERT_NO_FATAL_FAILURE(open(Pages::Errors));
    const QList<qint32> errorsOfB = heldIn(ecu(Ecu::B), simblk::Errors);
    ASSERT_NE(errorsOfB, QList<qint32>(errorsOfB.size(), 0));
    duringTheSearch([&] { QTest::mouseClick(errors->CmdErrInjCanc, Qt::LeftButton); });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(program.tickUntil([&] { return !errors->model().clearMarked() && settled(); }));
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::Errors), errorsOfB) << "the clear made on the lost ECU's page reached the ECU found";
    saidTheWriteWasMadeForTheLostEcu();
}

// A guided test running when the link to its ECU is lost ends, and says so
// and that its set-up stays owed to that ECU: at once when the installer
// presses Exit during the search, else when the search has found another
// ECU. The ECU found gets nothing of it, and the lost one gets its own
// values back when it is connected again.
class AGuidedTestOfTheLostEcu : public DiagnosisOfTheLostEcu, public ::testing::WithParamInterface<bool> {};

TEST_P(AGuidedTestOfTheLostEcu, EndsAndItsSetUpStaysOwedToItsEcu)
{
    const bool exitInTheSearch = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(Pages::Diagnosis));
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::ExtSettings);
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::ExtSettings);
    constexpr int TestSix = 5;
    QTest::mouseClick(diagnosis->cmd_diagexec[size_t(TestSix)], Qt::LeftButton);
    ASSERT_TRUE(program.tickUntil([&] { return wizard->model().holdsTestSetup() && settled(); }));
    ASSERT_NE(heldIn(ecu(Ecu::A), simblk::ExtSettings), heldByA) << "the set-up is in the ECU";
    const ClsLingue& d = state().language.LanguageDictionary;
    const int wizardTexts = d.findEntry(QStringLiteral("[Frm_Wizard]"));
    const QString ended = d.currentText(wizardTexts + 84) + QStringLiteral("\r\n\r\n") + d.currentText(wizardTexts + 85);
    const auto said = [&] {
        for (const RecordingPrompts::Shown& s : prompts.notices)
            if (s.text == ended)
                return true;
        return false;
    };
    bool endedAtOnce = false;
    if (exitInTheSearch) {
        duringTheSearch([&] {
            QTest::mouseClick(wizard->CMD_Ex, Qt::LeftButton);
            endedAtOnce = !wizard->isVisible() && said();
        });
    }
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    if (exitInTheSearch)
        EXPECT_TRUE(endedAtOnce) << "the Exit waited for the search";
    EXPECT_FALSE(wizard->isVisible()) << "the test went on on the ECU found";
    EXPECT_TRUE(said());
    // Whatever of the test is still up, the installer goes on with it.
    if (wizard->isVisible())
        QTest::mouseClick(wizard->CMD_Si, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::ExtSettings), heldByB) << "the test reached the ECU found";

    ASSERT_TRUE(reconnectedTo(Ecu::A));
    ASSERT_TRUE(program.tickUntil([&] { return state().requests.Block15RestoresOwed.isEmpty() && settled(); }));
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::ExtSettings), heldByA) << "the lost ECU did not get its own values back";
}

INSTANTIATE_TEST_SUITE_P(ExitOrNot, AGuidedTestOfTheLostEcu, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ExitPressedInTheSearch" : "NothingPressed"; });

} // namespace
