// Page 18 in the real main window on the stand-in link server: the edits go
// through the request executor to the simulated ECU and come back.
#include "config/load_checks.h"
#include "support/test_pictures.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/scroll_bar_drag.h"
#include "support/stand_in_window.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "forms/frm_vepdashboard_ops.h"

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <cmath>
#include <gtest/gtest.h>

namespace {

using C = SensorCombo;

// Drives the sensor page inside the real main window against a simulated ECU. Edits go in through
// the page's combos, buttons and scroll bars and run as requests. Results are checked in the local
// block images in state->link, in places also in values read back from the ECU and in what the
// page shows. The ECU has one request mailbox, so tests wait for it to be free before relying on
// an edit's result. The offline test sets the session state by hand and expects edits to change
// the local images.
class SensorOnStandIn : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(),
                                             "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\ngas_level = 50\r\n"));
        // The page is fetched only after the session reaches state 2, which the online tests need
        // before they can edit.
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = dynamic_cast<FRM_VEPSensori*>(state->forms.FRM_VEPSensori);
        ASSERT_NE(page, nullptr);
    }

    void enterPage(qint32 level)
    {
        // The access level is set before the page change because the choice of visible lists
        // depends on it. Going through page 16 first makes 18 a real page change on every call,
        // and 16 is where Esc is later expected to lead.
        state->shell.AccessLevel = level;
        window->SelezioneScheda(16);
        window->SelezioneScheda(18);
    }

    // False means the mailbox was still busy after 20 seconds, so callers assert on it instead of
    // going on with a stale image.
    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }

    // The normal level sensor of the sample configuration, with rising thresholds.
    void chooseNormalLevelSensor()
    {
        ASSERT_TRUE(settled());
        // Only one of the two level lists is in use, chosen by the hardware generation, so the
        // pick must go to the matching one.
        page->comboChosen(state->session.HardwareGeneration == 0 ? C::TipoLev0 : C::TipoLev1, 0);
        ASSERT_TRUE(settled());
        ASSERT_EQ(value(3, 25), 1);
        // Reloads the threshold controls from the block, so that later steps start from bars that
        // agree with the stored values.
        page->CaricaSoglieLivello();
    }

    FRM_VEPSensori* page = nullptr;
};

// On a 1600 x 1000 desktop the lists have the room of their fonts, and the
// minimum-temperature caption is the page's word over the strip's caption of
// the gas temperature, with nothing said twice.
TEST_F(SensorOnStandIn, ListsFitTheirTextsAndTheMinimumTemperatureCaptionSaysItOnce)
{
    window->showNormal();
    window->resize(1600, 1000);
    QApplication::processEvents();
    enterPage(4420);
    QTest::mouseClick(page->CMD_SENSORI[1], Qt::LeftButton);
    ASSERT_TRUE(page->FrmTemp->isVisible());
    for (C c : {C::TipoSensTemp, C::TipoSensMapFull, C::Turbo, C::MinTempGas, C::DeltaMinTempGas}) {
        QComboBox* box = page->combo(c);
        ASSERT_TRUE(box->isVisible()) << int(c);
        QStyleOptionComboBox option;
        option.initFrom(box);
        // The style's edit field is measured, not the whole box, because frame and arrow take room
        // from the text.
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        EXPECT_GE(field.height(), box->fontMetrics().height()) << box->currentText().toStdString();
    }
    const QStringList lines = designTextOf(page->LblMinTempGas).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], state->forms.FRM_VEPDashBoard->LABSXL_Caption(1));
    for (const QString& word : lines[1].split(QLatin1Char(' '))) {
        QString stem = word;
        // Dropping the dots lets an abbreviation match its full word: "min." becomes "min", which
        // is found in "Minimum" when case is ignored.
        stem.remove(QLatin1Char('.'));
        EXPECT_FALSE(lines[0].contains(stem, Qt::CaseInsensitive)) << stem.toStdString();
    }
    EXPECT_EQ(page->LblMinTempGas->text(), designTextOf(page->LblMinTempGas)); // both lines fit
}

TEST_F(SensorOnStandIn, PanelsGatesAndEsc)
{
    ASSERT_TRUE(settled()); // what the page entry posts shows alone
    enterPage(4369);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(state->link.PendingRequest, 0);
    // The second-generation ECU of the stand-in shows the second level list.
    EXPECT_EQ(page->combo(C::TipoLev1)->isHidden(), state->session.HardwareGeneration == 0);
    EXPECT_EQ(page->combo(C::TipoLev0)->isHidden(), state->session.HardwareGeneration != 0);
    // isHidden tells whether the list itself was hidden. isVisible would be false for all of them
    // here, as no panel has been opened yet.
    EXPECT_TRUE(page->combo(C::DeltaMinTempGas)->isHidden());
    EXPECT_FALSE(page->combo(C::TipoSensMap)->isHidden());
    EXPECT_TRUE(page->combo(C::TipoSensMapFull)->isHidden());

    page->CMD_SENSORI[1]->click();
    EXPECT_TRUE(page->FrmTemp->isVisible());
    EXPECT_TRUE(page->lblTitolo->isVisible());
    // The panels exclude each other: opening the second closes the first and releases its button.
    // A second click on the same button closes its panel and takes the title away too.
    page->CMD_SENSORI[2]->click();
    EXPECT_TRUE(page->FrmPress->isVisible());
    EXPECT_FALSE(page->FrmTemp->isVisible());
    EXPECT_FALSE(page->CMD_SENSORI[1]->value());
    page->CMD_SENSORI[2]->click();
    EXPECT_FALSE(page->FrmPress->isVisible());
    EXPECT_FALSE(page->SHP[0]->isVisible());
    EXPECT_FALSE(page->lblTitolo->isVisible());

    page->CMD_SENSORI[0]->click();
    page->CaricaLivelliAttuale();
    EXPECT_FALSE(page->LblSensValFiltrato->isVisible());
    enterPage(4420);
    EXPECT_FALSE(page->combo(C::DeltaMinTempGas)->isHidden());
    EXPECT_FALSE(page->combo(C::AbilGasFastSound)->isHidden());
    EXPECT_TRUE(page->combo(C::TipoSensMap)->isHidden());
    EXPECT_FALSE(page->combo(C::TipoSensMapFull)->isHidden());
    page->CaricaLivelliAttuale();
    EXPECT_TRUE(page->LblSensValFiltrato->isVisible());
    // The open panel survives the page change.
    EXPECT_TRUE(page->FrmLevel->isVisible());

    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The keys go to a combo box rather than to the page, so Esc must also work while a child
    // control has the focus.
    QCoreApplication::sendEvent(page->combo(C::Turbo), &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(page->combo(C::Turbo), &esc);
    EXPECT_EQ(state->shell.CurrentPage, 16);
}

TEST_F(SensorOnStandIn, TheLiveLevelFollowsTheTankAndTheEmptyCalibrationIsStored)
{
    enterPage(4420);
    ASSERT_NO_FATAL_FAILURE(chooseNormalLevelSensor());
    page->CMD_SENSORI[0]->click();
    ASSERT_TRUE(program.standIn.writeControl("gas_level = 100\r\n"));
    ASSERT_TRUE(StandIn::waitFor([&] { return value(1, 41) == value(3, 31); }, 20000));
    // A full tank reads the top threshold itself: the three lower bands are lit.
    const auto green = [&](int row) { return page->LblLevelVal[row]->palette().color(QPalette::Window) == QColor(0, 255, 0); };
    // The colours follow the block value with a delay, so the first band is waited for before the
    // others are read.
    ASSERT_TRUE(StandIn::waitFor([&] { return green(1); }, 5000));
    EXPECT_TRUE(green(3));
    EXPECT_FALSE(green(0));
    EXPECT_FALSE(page->ShpRiserva->fill());

    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "changeover", "sensor_page_online"));

    ASSERT_TRUE(program.standIn.writeControl("gas_level = 0\r\n"));
    ASSERT_TRUE(StandIn::waitFor([&] { return value(1, 41) == value(3, 28); }, 20000));
    // Both ends are saved before the click, because the calibration rewrites the thresholds they
    // are compared with.
    const qint32 empty = value(1, 41);
    const qint32 top = value(3, 31);
    ASSERT_TRUE(settled());
    page->CmdMinimo_Click();
    // Read straight after the click, while the request is still waiting in the mailbox.
    EXPECT_EQ(state->link.PendingRequest, 7);
    ASSERT_TRUE(settled());
    // The step is a quarter of the span. With empty 20 and top 220 it is 50, so parameter 29
    // becomes 120 and parameter 30, shown by bar 1, becomes 170, while the top stays 220.
    const qint32 u = qint32(std::nearbyint((top - empty) / 4.0));
    EXPECT_EQ(value(3, 29), empty + 2 * u);
    EXPECT_EQ(value(3, 31), top);
    EXPECT_EQ(page->HScrLevel[1]->value(), empty + 3 * u);
}

// A drag of a threshold's thumb is one change: the ECU gets the position the
// installer let go at, in one write, and the bar shows what it then holds.
TEST_F(SensorOnStandIn, ADraggedThresholdStoresItsReleasePositionInOneWrite)
{
    enterPage(4420);
    ASSERT_NO_FATAL_FAILURE(chooseNormalLevelSensor());
    page->CMD_SENSORI[0]->click();
    ASSERT_TRUE(settled());
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    // Taken once the mailbox is free, so that only frames sent after this point are counted.
    const qsizetype mark = sent.requests.size();
    // Row 1 (parameter 30) lies between its neighbours, parameters 31 and 29.
    QScrollBar& bar = *page->HScrLevel[1];
    const qint32 upper = value(3, 31);
    const qint32 lower = value(3, 29);
    const qint32 start = bar.value();
    // Aims at the middle of the wider gap to leave room for a long drag. With lower 100, start 120
    // and upper 200 the target is 160.
    const int target = upper - start > start - lower ? (start + upper) / 2 : (start + lower) / 2;
    const ThumbDrag drag = dragThumb(bar, target);
    // A single write proves something only if the thumb passed several positions on its way.
    ASSERT_GT(drag.positionsPassed, 2);
    ASSERT_GT(drag.released, lower);
    ASSERT_LT(drag.released, upper);
    ASSERT_TRUE(settled());
    // Compares the value read back from the ECU, while the last check looks at the local image;
    // both must hold the release position.
    EXPECT_EQ(ecuBlockValues(*state, 3)[30], drag.released);
    EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK3, mark), 1);
    EXPECT_EQ(bar.value(), drag.released);
    EXPECT_EQ(value(3, 30), drag.released);
}

TEST_F(SensorOnStandIn, PressureTemperatureAndSlowingTimeReachTheEcu)
{
    enterPage(4420);
    const qint32 before = value(3, 47);
    // Picks an entry whose code differs from the stored one, so that the choice is a real change.
    const int pick = state->configFiles.PressureSensorTypesFull[0].Code == before ? 1 : 0;
    ASSERT_TRUE(settled());
    page->comboChosen(C::TipoSensMapFull, pick);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 47), state->configFiles.PressureSensorTypesFull[pick].Code);
    // The preset compares with the new sensor: the warning follows it.
    EXPECT_EQ(page->LabWarning->isVisible(), HasSensorDiscrepancy(*state));

    page->comboChosen(C::MinTempGas, page->combo(C::MinTempGas)->findText("10"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 3), 10);
    // Choosing a temperature also sets bit 0x02 of parameter 5; the first list entry clears it
    // again, as the offline test checks.
    EXPECT_NE(value(15, 5) & 0x02, 0);
    EXPECT_EQ(page->combo(C::MinTempGas)->currentText(), "10");

    page->comboChosen(C::SlowingTime, page->combo(C::SlowingTime)->findText("15"));
    ASSERT_TRUE(settled());
    // The block holds a code, not the time shown: "15" is stored as 2 and "20" as 3.
    EXPECT_EQ(value(12, 82), 2);
}

TEST_F(SensorOnStandIn, OfflineEditsChangeTheLocalImages)
{
    enterPage(4420);
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    ASSERT_NO_FATAL_FAILURE(chooseNormalLevelSensor());
    // Stands in for the live level reading that the calibration takes as empty. With a top of 200
    // the step is 25, so parameter 28 becomes 125.
    state->link.EcuBlocks[1].Values[41] = 100;
    page->CmdMinimo_Click();
    ASSERT_TRUE(settled());
    const qint32 u = qint32(std::nearbyint((value(3, 31) - 100) / 4.0));
    EXPECT_EQ(value(3, 28), 100 + u);

    // The inverted sample sensor swaps the captions of the calibration buttons.
    EXPECT_EQ(page->CmdMassimo->text(), "Maximum");
    const C levelList = state->session.HardwareGeneration == 0 ? C::TipoLev0 : C::TipoLev1;
    page->comboChosen(levelList, page->combo(levelList)->findText("Resistive 90-0 inverted"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 26) & 0x20, 0x20);
    EXPECT_EQ(page->CmdMassimo->text(), "Minimum");
    EXPECT_EQ(page->CmdMinimo->text(), "Maximum");
    // With the inverted sensor, row 3 carries parameter 31, the top threshold.
    EXPECT_EQ(page->HScrLevel[3]->value(), value(3, 31));

    page->comboChosen(C::SlowingTime, page->combo(C::SlowingTime)->findText("20"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(12, 82), 3);
    page->comboChosen(C::MinTempGas, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 5) & 0x02, 0);
    EXPECT_EQ(page->combo(C::MinTempGas)->currentIndex(), 0);
}

} // namespace
