// The scan tool, the vacuum prompt, the calibration page, the strategy page,
// the injector pop-up, the sequence window and the adaptive map page in the
// real main window on two simulated ECUs of one firmware, A and B. A view
// left open across a reconnection to B edits B from B's values alone; a
// choice made from A's values reaches no ECU; A is never touched.

#include "support/sim_ecu_window.h"
#include "support/two_ecus_helpers.h"

#include "session/request_executor.h"

#include "sim_blocks.h"

#include "access/access_levels.h"
#include "forms/page_ids.h"
#include "ui/adaptive/frm_vepmap.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/obd/frm_calcolovacuum.h"
#include "ui/obd/frm_obd.h"
#include "ui/scantool/frm_tester.h"
#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_seqinj.h"
#include "ui/strategy/frm_vepgestione.h"
#include "ui/controls/lv_button.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Ecu = SimEcuWindow::Ecu;

class ViewsOnTwoEcus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start(makeFirstEdition(), prompts, [this](SimEcuWindow& p) { beforeStart(p); }));
        ASSERT_TRUE(program.tickUntilOnline());
        ASSERT_TRUE(settled());
    }
    virtual void beforeStart(SimEcuWindow&) {}

    ProgramState& state() { return program.state(); }
    SimEcu& ecu(Ecu which) { return program.ecu(which); }
    bool online() { return program.online(); }
    bool settled() { return program.settled(); }
    bool reconnectedTo(Ecu found) { return program.reconnectedTo(found); }
    // Reconnected to `found` and settled there; what the loss said is forgotten.
    bool settledOn(Ecu found)
    {
        if (!reconnectedTo(found) || !settled())
            return false;
        prompts.shown.clear();
        return true;
    }
    void enterPage(qint32 page)
    {
        state().shell.AccessLevel = AccessLevelFull;
        program.window->SelezioneScheda(Pages::StartMenu);
        program.window->SelezioneScheda(page);
    }
    // Runs `act` once while the search for an ECU runs.
    void duringTheSearch(std::function<void()> act) { program.duringTheSearch(std::move(act)); }
    bool said(int entry)
    {
        const QString text = state().language.LanguageDictionary.currentText(entry);
        for (const RecordingPrompts::Shown& s : prompts.shown)
            if (s.text == text)
                return true;
        return false;
    }
    bool saidTheFailure() { return said(29); }
    bool saidItWasDropped() { return said(MadeForAnotherEcuEntry); }

    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program {clock};

private:
};

// The next item by the arrow keys, as the installer picks it.
void pickByKeys(QComboBox* box)
{
    box->setFocus();
    const bool last = box->currentIndex() >= box->count() - 1;
    QTest::keyClick(box, last ? Qt::Key_Up : Qt::Key_Down);
}

// `after` is `before` but for the values at `edited`.
void expectOnlyChanged(QList<qint32> before, QList<qint32> after, std::initializer_list<int> edited)
{
    ASSERT_EQ(before.size(), after.size());
    bool changed = false;
    for (int k : edited) {
        changed = changed || before[k] != after[k];
        before[k] = after[k] = 0;
    }
    EXPECT_TRUE(changed) << "the edit did not reach the ECU";
    EXPECT_EQ(after, before) << "more than the edited value changed";
}

// ---- the scan tool and the vacuum prompt ----

class ObdOnInBothEcus : public ViewsOnTwoEcus {
protected:
    static constexpr int FirstTarget = 52;
    static constexpr int Targets = 8;
    // OBD on, the car's unit found on CAN, in both ECUs; A's scan targets
    // are 1 each, B's 2.
    void beforeStart(SimEcuWindow& p) override
    {
        for (Ecu e : {Ecu::A, Ecu::B}) {
            SimBlockStore& blocks = p.ecu(e).blocks();
            blocks.setValue(simblk::Settings, 2, qint32(blocks.value(simblk::Settings, 2)) | 0x04);
            blocks.setValue(simblk::Obd, 1, 6);
            for (int t = 0; t < Targets; ++t)
                blocks.setValue(simblk::ObdSettings3, FirstTarget + t, e == Ecu::A ? 1 : 2);
        }
    }
    FrmObd& obdPage() { return *dynamic_cast<FrmObd*>(state().forms.FrmObd); }
    FrmTester& tester() { return *dynamic_cast<FrmTester*>(state().forms.FrmTester); }
    void openTheScanTool()
    {
        enterPage(Pages::Obd);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(program.tickUntil([&] { return obdPage().CmdScanTool->isVisible() && obdPage().CmdScanTool->isEnabled(); }));
        QTest::mouseClick(obdPage().CmdScanTool, Qt::LeftButton);
        ASSERT_TRUE(tester().isVisible());
    }
};

class ScanToolOnTwoEcus : public ObdOnInBothEcus {};
class VacuumPromptOnTwoEcus : public ObdOnInBothEcus {};

// Errors and then Clear clicked on the scan tool while the search runs: the
// codes' read holds the mailbox through the search, and the clearing, asked
// for from the lost ECU's car, clears no car when the ECU found is read.
TEST_F(ScanToolOnTwoEcus, AClearingAskedForDuringTheSearchClearsNoCar)
{
    ASSERT_NO_FATAL_FAILURE(openTheScanTool());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(tester().button(FrmTester::CmdError)->isEnabled());
    ASSERT_TRUE(tester().button(FrmTester::CmdClearMil)->isEnabled());
    ASSERT_FALSE(ecu(Ecu::B).car().storedDtcs().isEmpty());
    bool marked = false;
    duringTheSearch([&] {
        QTest::mouseClick(tester().button(FrmTester::CmdError), Qt::LeftButton);
        QTest::mouseClick(tester().button(FrmTester::CmdClearMil), Qt::LeftButton);
        marked = tester().marks().clearMil != 0;
    });
    prompts.shown.clear();
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(marked) << "the clearing was not taken";
    ASSERT_TRUE(program.tickUntil([&] { return tester().marks().clearMil == 0 && state().link.PendingRequest == 0; }));
    EXPECT_FALSE(ecu(Ecu::B).car().storedDtcs().isEmpty()) << "the clearing asked for on A cleared B's car";
    EXPECT_FALSE(ecu(Ecu::A).car().storedDtcs().isEmpty());
    EXPECT_TRUE(saidItWasDropped());
}

// Left open across a reconnection, the scan tool shows B's targets, and a
// new priority entered then changes only the priorities in B.
TEST_F(ScanToolOnTwoEcus, LeftOpenAcrossAReconnectionItEditsTheEcuFound)
{
    ASSERT_NO_FATAL_FAILURE(openTheScanTool());
    ASSERT_TRUE(settled());
    QTest::keyClick(tester().gridWidget(), Qt::Key_P, Qt::ShiftModifier);
    ASSERT_TRUE(tester().targetField()->isVisible());
    ASSERT_TRUE(program.tickUntil([&] { return tester().targetField()->text() == QStringLiteral("1 1 1 1 1 1 1 1"); }, 100))
        << tester().targetField()->text().toStdString();
    ASSERT_TRUE(settledOn(Ecu::B));
    EXPECT_EQ(tester().targetField()->text(), QStringLiteral("2 2 2 2 2 2 2 2"));
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::ObdSettings3);
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::ObdSettings3);
    QLineEdit* priority = tester().priorityField();
    QTest::mouseClick(priority, Qt::LeftButton);
    priority->selectAll();
    QTest::keyClicks(priority, QStringLiteral("7 7 7 7 7 7"));
    QTest::keyClick(priority, Qt::Key_Return);
    ASSERT_TRUE(tester().marks().target) << "the values were not taken";
    ASSERT_TRUE(program.tickUntil([&] { return !tester().marks().target && state().link.PendingRequest == 0; }));
    expectOnlyChanged(heldByB, heldIn(ecu(Ecu::B), simblk::ObdSettings3), {16, 17, 18, 19, 60, 61});
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::ObdSettings3), heldByA);
    EXPECT_FALSE(saidTheFailure());
}

// The scan tool belongs to the OBD page: Esc on the page leaves it, and the
// scan tool goes too.
TEST_F(ScanToolOnTwoEcus, LeavingTheObdPageClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(openTheScanTool());
    ASSERT_TRUE(settled());
    obdPage().setFocus();
    QTest::keyClick(&obdPage(), Qt::Key_Escape);
    ASSERT_EQ(state().shell.CurrentPage, Pages::StartMenu) << "Esc kept the OBD page";
    EXPECT_FALSE(tester().isVisible()) << "the scan tool stayed over the start menu";
    EXPECT_EQ(state().session.ScanToolOpen, 0);
    ASSERT_NO_FATAL_FAILURE(openTheScanTool());
}

// The vacuum prompt's message comes from the lost ECU's values: a
// reconnection closes it.
TEST_F(VacuumPromptOnTwoEcus, LeftOpenItClosesAtAReconnection)
{
    enterPage(Pages::Obd);
    ASSERT_TRUE(settled());
    QTest::mouseClick(obdPage().CMDAdvanced, Qt::LeftButton);
    ASSERT_TRUE(program.tickUntil([&] { return obdPage().CmdInfoSogliaVac->isVisible(); }, 200));
    QTest::mouseClick(obdPage().CmdInfoSogliaVac, Qt::LeftButton);
    auto& prompt = *dynamic_cast<FrmCalcoloVacuum*>(state().forms.FrmCalcoloVacuum);
    ASSERT_TRUE(prompt.isVisible());
    ASSERT_TRUE(settledOn(Ecu::B));
    EXPECT_FALSE(prompt.isVisible()) << "the prompt made from A's values stayed up";
}

// ---- the strategy page, its sequence window and the injector pop-up ----

class StrategyOnTwoEcus : public ViewsOnTwoEcus {
protected:
    FRM_VEPGestione& strategy() { return *dynamic_cast<FRM_VEPGestione*>(state().forms.FRM_VEPGestione); }
    FrmSeqInj& sequence() { return *dynamic_cast<FrmSeqInj*>(state().forms.FrmSeqInj); }
    FrmInjSetPopUp& injectors() { return *dynamic_cast<FrmInjSetPopUp*>(state().forms.FrmInjSetPopUp); }
    void openTheSequenceWindow()
    {
        enterPage(Pages::Strategy);
        ASSERT_TRUE(settled());
        QTest::mouseClick(strategy().CmdSeqInj, Qt::LeftButton);
        ASSERT_TRUE(sequence().isVisible());
        ASSERT_TRUE(settled());
    }
};

TEST_F(StrategyOnTwoEcus, APageLeftOpenAcrossAReconnectionEditsTheEcuFound)
{
    enterPage(Pages::Strategy);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(settledOn(Ecu::B));
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::GasParam);
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::GasParam);
    pickByKeys(strategy().combo(StrategyCombo::SwtchIsteresi));
    ASSERT_TRUE(settled());
    expectOnlyChanged(heldByB, heldIn(ecu(Ecu::B), simblk::GasParam), {34});
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), heldByA);
    EXPECT_FALSE(saidTheFailure());
}

TEST_F(StrategyOnTwoEcus, TheSequenceWindowLeftOpenAcrossAReconnectionEditsTheEcuFound)
{
    ASSERT_NO_FATAL_FAILURE(openTheSequenceWindow());
    ASSERT_TRUE(settledOn(Ecu::B));
    ASSERT_TRUE(sequence().isVisible());
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::ExtSettings);
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::ExtSettings);
    pickByKeys(sequence().CmbNInj[1]);
    ASSERT_TRUE(settled());
    expectOnlyChanged(heldByB, heldIn(ecu(Ecu::B), simblk::ExtSettings), {7});
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::ExtSettings), heldByA);
    EXPECT_FALSE(saidTheFailure());
}

// The window torn down with the sequence window still up (the program ended
// while a procedure held its close): the pop-up's hide calls back into the
// window, which must still be whole then. The sanitizer build tells the fault.
TEST_F(StrategyOnTwoEcus, TheWindowTornDownWithTheSequenceWindowUpEndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(openTheSequenceWindow());
    ASSERT_TRUE(program.window->isVisible());
    program.window.reset();
}

// A second channel picked while the first pick's write is on its way is
// refused with a beep, and the list shows the ECU's channel again.
TEST_F(StrategyOnTwoEcus, AChannelPickWhileARequestIsPendingIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(openTheSequenceWindow());
    bool beeped = false;
    sequence().setBeeper([&] { beeped = true; });
    QComboBox* second = sequence().CmbNInj[2];
    const QString shown = second->currentText();
    const QList<qint32> held = heldIn(ecu(Ecu::A), simblk::ExtSettings);
    pickByKeys(sequence().CmbNInj[1]);
    ASSERT_NE(state().link.PendingRequest, 0) << "the first pick posted nothing";
    pickByKeys(second);
    EXPECT_TRUE(beeped);
    EXPECT_EQ(second->currentText(), shown);
    ASSERT_TRUE(settled());
    expectOnlyChanged(held, heldIn(ecu(Ecu::A), simblk::ExtSettings), {7});
    EXPECT_EQ(second->currentText(), shown);
}

TEST_F(StrategyOnTwoEcus, TheInjectorPopUpLeftOpenAcrossAReconnectionEditsTheEcuFound)
{
    enterPage(Pages::Diagnosis);
    ASSERT_TRUE(settled());
    QTest::mouseClick(dynamic_cast<FRM_VEPDiagnosi*>(state().forms.FRM_VEPDiagnosi)->CmdSwtchRitardo, Qt::LeftButton);
    ASSERT_TRUE(injectors().isVisible());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(settledOn(Ecu::B));
    ASSERT_TRUE(injectors().isVisible());
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::GasParam);
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::GasParam);
    QTest::mouseClick(injectors().rows[0].HScrTime_P, Qt::LeftButton);
    ASSERT_TRUE(settled());
    expectOnlyChanged(heldByB, heldIn(ecu(Ecu::B), simblk::GasParam), {24});
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), heldByA);
    EXPECT_FALSE(saidTheFailure());
}

// ---- the adaptive map page ----

class AdaptiveMapOnTwoEcus : public ViewsOnTwoEcus {
protected:
    FRM_VEPMap& page() { return *dynamic_cast<FRM_VEPMap*>(state().forms.FRM_VEPMap); }
};

TEST_F(AdaptiveMapOnTwoEcus, APageLeftOpenAcrossAReconnectionEditsTheEcuFound)
{
    enterPage(Pages::AdaptiveMap);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(settledOn(Ecu::B));
    const QList<qint32> heldByB = heldIn(ecu(Ecu::B), simblk::GasParam);
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::GasParam);
    pickByKeys(page().cmbmaptolleranza);
    // The page's display tick serves its marks.
    ASSERT_TRUE(program.tickUntil([&] { return heldIn(ecu(Ecu::B), simblk::GasParam) != heldByB; }, 200));
    ASSERT_TRUE(settled());
    expectOnlyChanged(heldByB, heldIn(ecu(Ecu::B), simblk::GasParam), {51});
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), heldByA);
    EXPECT_FALSE(saidTheFailure());
}

// ---- the calibration page ----

class CalibrationOnTwoEcus : public ViewsOnTwoEcus {
protected:
    static constexpr int InjectorType = 4;
    FrmAutoTuning& page() { return *dynamic_cast<FrmAutoTuning*>(state().forms.FrmAutoTuning); }
};

// Left open across a reconnection, the page preselects the injector type of
// the ECU found, as a fresh entry does: a run started there confirms B's
// type, not A's.
TEST_F(CalibrationOnTwoEcus, APageLeftOpenAcrossAReconnectionPreselectsTheTypeOfTheEcuFound)
{
    const QList<TypeRecord>& types = state().startup.config.InjectorTypes;
    const qint32 typeOfA = qint32(ecu(Ecu::A).blocks().value(simblk::GasParam, InjectorType));
    const auto other = std::find_if(types.begin(), types.end(), [&](const TypeRecord& t) { return t.Values[1] != typeOfA; });
    ASSERT_NE(other, types.end()) << "one injector type only";
    ecu(Ecu::B).blocks().setValue(simblk::GasParam, InjectorType, other->Values[1]);
    enterPage(Pages::AutoCalibration);
    ASSERT_TRUE(settled());
    const QString shownForA = page().CmbTipoInj->currentText();
    ASSERT_NE(shownForA, other->Name);
    ASSERT_TRUE(settledOn(Ecu::B));
    EXPECT_EQ(page().CmbTipoInj->currentText(), other->Name);
    enterPage(Pages::AutoCalibration);
    ASSERT_TRUE(settled());
    EXPECT_EQ(page().CmbTipoInj->currentText(), other->Name);
}

} // namespace
