/*
 * Checks the sensor page: its lists, the gas level thresholds with their scroll bars and lamps,
 * and the panels behind the sensor buttons. The fixture writes thresholds and readings into the
 * link blocks, CaricaSoglieLivello or AggiornaSelezioni brings them to the page, and the tests
 * then operate the controls and read PendingRequest and the patch lists. A staged patch does not
 * alter the stored block, so a new load shows the old value again. As long as a request is pending
 * nothing more is staged, so tests clear it between two posts.
 */
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"
#include "support/scroll_bar_drag.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using C = SensorCombo;

// Builds a level sensor type: five level values from index 2 on, the code at 7 and the flags at 8.
// The code is what field 25 of block 3 is matched against.
TypeRecord levelType(const char* name, qint32 code, qint32 flags)
{
    TypeRecord r;
    r.Name = QString::fromLatin1(name);
    r.Values = {0, 0, 200, 400, 600, 800, 1023, code, flags, 0};
    return r;
}

// TestProgram is a base class and not a member, so state and prompts exist before page and outlive
// it.
class SensorPageTest : public ::testing::Test, protected TestProgram {
protected:
    SensorPageTest()
    {
        state.link.EcuBlocks = sizedBlocks(100); // fields that hold any value
        state.forms.MDIFrm = &window;
        state.session.HardwareGeneration = 0;
        state.startup.config.GasLevelSensorTypes = {levelType("Normal", 1, 0), levelType("Inverted", 2, 0x20)};
        // Under the pressure section the first line gives the names and the second the codes, item
        // by item.
        state.startup.config.ConfigLines = {"[Tipo sensore pressione]", "A|B", "1|2", "x|y", "[CmbSlowingTime]",
                                            "5|10|15", "[CmbMinTempGas]", "0|10"};
        setThresholds(1, 0, {200, 400, 600, 800});
        page = std::make_unique<FRM_VEPSensori>(state);
        page->show();
    }

    // Fields 28 to 31 take the thresholds in rising order. For a type that is not inverted the
    // bars show them from the top down: bar 0 has field 31, bar 3 has field 28. The change shows
    // only after CaricaSoglieLivello.
    void setThresholds(qint32 type, qint32 flags, std::array<qint32, 4> t)
    {
        QList<qint32>& v = state.link.EcuBlocks[3].Values;
        v[25] = type;
        v[26] = flags;
        for (int k = 0; k < 4; ++k)
            v[28 + k] = t[k];
    }
    qint32& live(int index) { return state.link.EcuBlocks[1].Values[index]; }
    // The thresholds are loaded first so that the bars have their positions when the panel opens.
    // A failed ASSERT leaves only this helper, not the calling test.
    void openLevelPanel()
    {
        page->CaricaSoglieLivello();
        page->CMD_SENSORI[0]->click();
        ASSERT_TRUE(page->FrmLevel->isVisible());
    }

    RecordingWindow window;
    std::unique_ptr<FRM_VEPSensori> page;
};

TEST_F(SensorPageTest, LoadBuildsBothPressureTablesAndOpensNoPanel)
{
    EXPECT_EQ(state.configFiles.PressureSensorTypes.size(), 2);
    EXPECT_EQ(state.configFiles.PressureSensorTypesFull, state.configFiles.PressureSensorTypes);
    EXPECT_EQ(page->combo(C::TipoSensMapFull)->count(), 2);
    // One more than the two configured values: the list has an item of its own before them, so
    // item 2 is the configured 10.
    EXPECT_EQ(page->combo(C::MinTempGas)->count(), 3);
    EXPECT_TRUE(page->FrmLevel->isHidden());
    EXPECT_TRUE(page->SHP[0]->isHidden());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// The whole line of codes must be good before the tables are replaced. The x among the codes
// therefore leaves the old names in place, with A still first.
TEST_F(SensorPageTest, ABadPressureCodeShowsTheConfigErrorAndKeepsTheTables)
{
    page->RiempiCmbSwtch({"[Tipo sensore pressione]", "C|D", "1|x", "x|y"});
    ASSERT_EQ(prompts.shown.size(), 1); // the full table exists already
    EXPECT_TRUE(prompts.shown[0].text.contains("Error 002"));
    EXPECT_TRUE(prompts.shown[0].text.contains("Config error"));
    EXPECT_EQ(state.configFiles.PressureSensorTypes[0].Name, "A");
}

// A reading of 300 lies between 200 and 400, so only the lowest lamp turns green. At exactly 200
// the reserve lamp comes on, so the limit itself counts as reserve. The voltages agree with 5 V
// over 1024 steps: 200 * 5 / 1024 = 0.9766, shown as 0.98 and as 0.977.
TEST_F(SensorPageTest, ThresholdsLoadAndLampsFollowTheReading)
{
    page->CaricaSoglieLivello();
    EXPECT_FALSE(page->LoadingThresholds);
    EXPECT_EQ(page->HScrLevel[0]->value(), 800);
    EXPECT_EQ(page->HScrLevel[3]->value(), 200);
    EXPECT_EQ(page->LblLevelVal[3]->text(), "0.98 (v)");
    live(41) = 300;
    page->CaricaLivelliAttuale();
    EXPECT_EQ(page->LblLevelVal[3]->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(page->LblLevelVal[2]->palette().color(QPalette::Window), QColor(199, 213, 250));
    EXPECT_FALSE(page->ShpRiserva->fill());
    live(41) = 200;
    page->CaricaLivelliAttuale();
    EXPECT_EQ(page->ShpRiserva->fill(), QColor(255, 0, 0));
    EXPECT_EQ(page->LblSensValNoFiltrato->text(), "0.977");
}

// No type has code 9, so the load stops with LoadingThresholds still true, and that flag keeps the
// bars and the buttons from posting. A later load with a known type clears it and puts the moved
// bar back from 900 to 600.
TEST_F(SensorPageTest, AnUnknownLevelTypeLeavesThePanelInert)
{
    page->CaricaSoglieLivello();
    setThresholds(9, 0, {200, 400, 600, 800});
    page->CaricaSoglieLivello();
    EXPECT_TRUE(page->LoadingThresholds);
    page->HScrLevel[1]->setValue(900);
    page->CmdMinimo_Click();
    page->CmdMassimo_Click();
    page->CmdLevDef_Click(0);
    EXPECT_EQ(state.link.PendingRequest, 0);
    setThresholds(1, 0, {200, 400, 600, 800});
    page->CaricaSoglieLivello();
    EXPECT_FALSE(page->LoadingThresholds);
    EXPECT_EQ(page->HScrLevel[1]->value(), 600);
}

// A thumb drag is one change, at its release: the one write staged carries
// the position the installer let go at, not one passed on the way.
TEST_F(SensorPageTest, ADraggedBarStagesItsReleasePositionAndEachArrowStepItsOwn)
{
    openLevelPanel();
    QScrollBar& bar = *page->HScrLevel[2]; // parameter 29, between 600 and 200
    // The thumb moves in pixels, so the release may not land on 520 exactly. The test therefore
    // checks the range and compares with the position reported by the drag.
    const ThumbDrag drag = dragThumb(bar, 520);
    ASSERT_GT(drag.positionsPassed, 2);
    ASSERT_GT(drag.released, 400);
    ASSERT_LT(drag.released, 600);
    EXPECT_EQ(bar.value(), drag.released);
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{drag.released, 29, 0}}));

    for (const auto& [part, step] : {std::pair {QStyle::SC_ScrollBarAddLine, 8}, {QStyle::SC_ScrollBarSubLine, -8}}) {
        // The drag or the step before has left request 7 pending, which would block this one.
        state.link.PendingRequest = 0;
        const int before = bar.value();
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, scrollBarPart(bar, part).center());
        EXPECT_EQ(bar.value(), before + step);
        EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{before + step, 29, 0}}));
    }
}

TEST_F(SensorPageTest, ABarStopsAtItsNeighbourAndIsNotStagedWhileARequestRuns)
{
    openLevelPanel();
    // Bar 1 may not pass bar 0, which stands at 800, so a drag to 900 ends there and 800 is what
    // gets staged for field 30.
    dragThumb(*page->HScrLevel[1], 900);
    EXPECT_EQ(page->HScrLevel[1]->value(), 800);
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{800, 30, 0}}));

    // A running write keeps its list; the bar comes back at the next load.
    dragThumb(*page->HScrLevel[2], 450);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{800, 30, 0}}));
    page->CaricaSoglieLivello();
    EXPECT_EQ(page->HScrLevel[2]->value(), 400);
}

// For an inverted type the rows run the other way: bar 0 has field 28 and bar 3 field 31.
TEST_F(SensorPageTest, AnInvertedTypeShowsItsRowsReversedAndCalibratesFromItsReading)
{
    setThresholds(2, 0x20, {200, 400, 600, 800});
    page->CaricaSoglieLivello();
    EXPECT_EQ(page->HScrLevel[0]->value(), 200);
    EXPECT_EQ(page->HScrLevel[3]->value(), 800);
    live(41) = 100;
    page->CmdMinimo_Click();
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.requests.Block3Patches[1], (ParamPatch {275, 28, 0}));
}

// Bit 0x10 of field 50 is the MultiAir mode that excludes turbo. The refusal must come before the
// session is touched: the box appears, the list returns to item 0 and LoadBandWidth keeps 64.
// Without the bit the same pick posts and changes it to 128.
TEST_F(SensorPageTest, TurboRefusalUnderMultiAirAndRowStepOtherwise)
{
    page->AggiornaSelezioni();
    state.link.EcuBlocks[3].Values[50] = 0x10;
    state.session.LoadBandWidth = 64;
    page->comboChosen(C::Turbo, 1);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(page->combo(C::Turbo)->currentIndex(), 0);
    EXPECT_EQ(state.session.LoadBandWidth, 64);
    state.link.EcuBlocks[3].Values[50] = 0;
    page->comboChosen(C::Turbo, 1);
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.session.LoadBandWidth, 128);
}

TEST_F(SensorPageTest, HandlersPostNothingWhileARequestIsPending)
{
    state.link.PendingRequest = 13;
    for (C c : {C::Turbo, C::SlowingTime, C::MinTempGas, C::TipoSensMap, C::TipoLev0})
        page->comboChosen(c, 1);
    page->CmdMinimo_Click();
    EXPECT_EQ(state.link.PendingRequest, 13);
    EXPECT_EQ(state.requests.Block3Patches, emptyPatchList());
    EXPECT_EQ(state.requests.Block12Patches, emptyPatchList());
    EXPECT_EQ(state.requests.Block15Patches, emptyPatchList());
}

// The two lists store different things. The slowing time writes the item's index, 2, and not its
// text 15, whereas the minimum temperature writes the configured 10 together with bit 2 of field
// 5.
TEST_F(SensorPageTest, SlowingTimeAndMinimumTemperaturePostTheirBlocks)
{
    page->comboChosen(C::SlowingTime, 2);
    EXPECT_EQ(state.link.PendingRequest, 21);
    EXPECT_EQ(state.requests.Block12Patches, (QList<ParamPatch> {{2, 82, 0}}));
    state.link.PendingRequest = 0;
    page->comboChosen(C::MinTempGas, 2);
    EXPECT_EQ(state.link.PendingRequest, 54);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{10, 3, 0}, {1, 5, 2}}));
}

// Items beyond the ECU's fields (the end-of-gas pressure a word of
// thousandths, the temperature step a byte): picked with the keys, refused
// with the beep, nothing posted and the stored value shown again.
TEST_F(SensorPageTest, AnItemItsFieldCannotHoldIsRefusedWithABeep)
{
    // The fixture's fields accept any value, so the test gives these two a real type; without it
    // nothing would be out of range.
    const auto field = [&](int block, int index, const char* type) {
        state.link.EcuBlocks[block].FieldTypes[index] = QString::fromLatin1(type);
        state.link.EcuBlocks[block].FieldScales[index] = 1;
    };
    field(3, 39, "UW");
    field(15, 4, "UB");
    state.startup.config.ConfigLines << "[Pressione di fine gas bar]" << "500|1000|70000"
                                     << "[CmbDeltaMinTempGas]" << "5|255|256";
    // The page read its lists when it was constructed, so the added lines need a new filling.
    // 70000 and 256 are the items just beyond the stored ones and too large for their fields.
    page->RiempiCmbSwtch(state.startup.config.ConfigLines);
    state.link.EcuBlocks[3].Values[39] = 1000;
    state.link.EcuBlocks[15].Values[4] = 255;
    int beeps = 0;
    page->setBeeper([&] { ++beeps; });
    page->AggiornaSelezioni();
    const struct {
        C combo;
        const char* shown;
    } cases[] {{C::SwtchBar, "1"}, {C::DeltaMinTempGas, "255"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        QComboBox* box = page->combo(c.combo);
        ASSERT_EQ(box->currentText(), c.shown);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(state.link.PendingRequest, 0);
        EXPECT_EQ(state.requests.Block3Patches, emptyPatchList());
        EXPECT_EQ(state.requests.Block15Patches, emptyPatchList());
        EXPECT_EQ(box->currentText(), c.shown);
        EXPECT_TRUE(prompts.shown.isEmpty());
        beeps = 0;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(beeps, 0);
        EXPECT_NE(state.link.PendingRequest, 0);
        state.link.PendingRequest = 0;
        state.requests.Block3Patches = emptyPatchList();
        state.requests.Block15Patches = emptyPatchList();
        page->AggiornaSelezioni();
    }
}

// Opening a panel closes the open one and releases its button. A second click on the same button
// closes its panel too, and the frame shape and the title then go with it.
TEST_F(SensorPageTest, PanelButtonsToggleOnePanelAtATime)
{
    page->CMD_SENSORI[1]->click();
    EXPECT_FALSE(page->FrmTemp->isHidden());
    EXPECT_FALSE(page->SHP[0]->isHidden());
    page->CMD_SENSORI[2]->click();
    EXPECT_TRUE(page->FrmTemp->isHidden());
    EXPECT_FALSE(page->FrmPress->isHidden());
    EXPECT_FALSE(page->CMD_SENSORI[1]->value());
    page->CMD_SENSORI[2]->click();
    EXPECT_TRUE(page->FrmPress->isHidden());
    EXPECT_TRUE(page->SHP[0]->isHidden());
    EXPECT_TRUE(page->lblTitolo->isHidden());
}

// Generation 0 uses the first level list with its defaults button, 1 and 2 use the second pair,
// and the two are never shown together. The second argument alone decides whether the
// AbilGasFastSound list appears.
TEST_F(SensorPageTest, TheHardwareGenerationChoosesTheLevelListAndItsDefaultsButton)
{
    for (const auto& [generation, second] : {std::pair {0, false}, {1, true}, {2, true}}) {
        page->ApplicaGenerazioneHw(generation, false);
        EXPECT_EQ(page->combo(C::TipoLev0)->isHidden(), second) << generation;
        EXPECT_EQ(page->CmdLevDef[0]->isHidden(), second) << generation;
        EXPECT_EQ(page->combo(C::TipoLev1)->isHidden(), !second) << generation;
        EXPECT_EQ(page->CmdLevDef[1]->isHidden(), !second) << generation;
        EXPECT_TRUE(page->combo(C::AbilGasFastSound)->isHidden());
    }
    page->ApplicaGenerazioneHw(0, true);
    EXPECT_FALSE(page->combo(C::AbilGasFastSound)->isHidden());
}

} // namespace
