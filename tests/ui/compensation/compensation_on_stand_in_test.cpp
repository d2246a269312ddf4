// Page 8 in the real main window on the stand-in link server: opened as the
// map pages open it, its edits through the request executor to the
// simulated ECU and back, its markers on the ECU's live columns.
#include "editions/edition.h"
#include "support/test_pictures.h"
#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "link/session_data.h"
#include "shell/shell_forms.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/scroll_bar_drag.h"
#include "support/stand_in_window.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "forms/frm_compensa_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using T = CompTable;

class CompensationOnStandIn : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(),
                                             "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n" + moreSettings()));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = qobject_cast<FrmCompensa*>(window->form(ShellForm::FrmCompensa));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(state->forms.FrmCompensa, page);
    }

    virtual QByteArray moreSettings() const { return {}; }

    // As the full map page's compensation button does it.
    void openFromFullMap(qint32 level, qint32 view)
    {
        state->shell.AccessLevel = level;
        window->SelezioneScheda(12);
        state->forms.FrmCompensa->SetVisualizza(view);
        state->forms.FrmCompensa->SetParito(state->shell.CurrentPage);
        state->forms.MDIFrm->SelezioneScheda(8);
    }

    bool otherPagesEnabled() const
    {
        for (ShellForm f : {ShellForm::FrmMatrix, ShellForm::FRM_VEPMain, ShellForm::ParamTopBar})
            if (QWidget* w = window->form(f); w && !w->isEnabled())
                return false;
        return true;
    }

    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }

    void pressPlus(T t, int row, int col)
    {
        ASSERT_TRUE(settled());
        pressStep(t, row, col, Qt::Key_Plus);
    }

    void pressStep(T t, int row, int col, int key)
    {
        page->table(t)->setFocus();
        page->table(t)->setCurrentCell(row, col);
        QKeyEvent down(QEvent::KeyPress, key, Qt::KeypadModifier);
        QApplication::sendEvent(page->table(t), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::KeypadModifier);
        QApplication::sendEvent(page->table(t), &up);
    }

    FrmCompensa* page = nullptr;
};

TEST_F(CompensationOnStandIn, OpenedFromAMapPageInEachViewAndLeftByCloseBoxAndEsc)
{
    for (qint32 view : {0, 1, 2, 3}) {
        SCOPED_TRACE(view);
        openFromFullMap(AccessLevelFull, view);
        EXPECT_EQ(state->shell.CurrentPage, 8);
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE(otherPagesEnabled());
        EXPECT_EQ(page->Visualizza(), view);
        EXPECT_EQ(page->frame(T::GasTemperature)->isVisible(), view <= 1);
        EXPECT_EQ(page->frame(T::Acceleration)->isVisible(), view == 0 || view == 2);
        EXPECT_EQ(page->FrmSenseDeffo->isVisible(), view == 0 || view == 3);
        EXPECT_EQ(page->PctSlider->isVisible(), view == 2);
        if (view == 0) {
            // A few display ticks: the boxes' colours and the markers.
            StandIn::waitFor([] { return false; }, 500);
            QImage shot(window->size(), QImage::Format_ARGB32);
            shot.fill(Qt::black);
            window->render(&shot);
            EXPECT_TRUE(
                savePicture(shot, "compensation", "compensation_page_online"));
        }
        page->closeBox();
        EXPECT_EQ(state->shell.CurrentPage, 12);
        EXPECT_FALSE(page->isVisible());
        EXPECT_TRUE(otherPagesEnabled());
    }
    openFromFullMap(AccessLevelFull, 0);
    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->table(T::GasTemperature), &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->table(T::GasTemperature), &esc);
    // One Esc closes the pop-up only: the map page beneath it stays.
    EXPECT_EQ(state->shell.CurrentPage, 12);
    EXPECT_TRUE(window->form(ShellForm::FrmMatrix)->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(otherPagesEnabled());
    // A page chosen by code while page 8 shows enables the others too.
    openFromFullMap(AccessLevelFull, 1);
    window->SelezioneScheda(16);
    EXPECT_TRUE(otherPagesEnabled());
}

TEST_F(CompensationOnStandIn, EditsReachTheSimulatedEcuAndComeBack)
{
    openFromFullMap(AccessLevelFull, 0);
    FlexGrid& g = page->grid(T::GasTemperature);
    const qint32 before = value(8, 2);
    const qint32 right = value(8, 4);
    pressPlus(T::GasTemperature, 0, 2);
    const qint32 expected = before + 1 < right ? before + 1 : right - 1;
    EXPECT_EQ(g.TextMatrix(0, 2), QString::number(expected));
    // Request 15 for the gas-temperature table alone, read back.
    ASSERT_TRUE(StandIn::waitFor([&] { return value(8, 2) == expected; }, 10000));
    EXPECT_EQ(state->requests.CompensationSelector, 1);
    ASSERT_TRUE(settled());

    page->SldBadBit->setValue(value(3, 48) == 7 ? 8 : 7);
    const int slider = page->SldBadBit->value();
    page->sliderReleased(page->SldBadBit);
    ASSERT_TRUE(StandIn::waitFor([&] { return value(3, 48) == slider; }, 20000));
    ASSERT_TRUE(settled());

    state->link.EcuBlocks[3].Values[50] |= 0x10; // the thresholds show only in MultiAir mode
    page->AggiornaTabelledaVettori();
    ASSERT_GT(page->CmbRpmSoh->count(), 1);
    page->CmbRpmSoh->setCurrentIndex(1);
    const qint32 rpm = page->CmbRpmSoh->currentText().toInt() / 16 * 16;
    page->CmbRpmSoh_Click();
    EXPECT_EQ(state->link.PendingRequest, 54);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 86), rpm);
}

// The MultiAir table's rpm and vacuum thresholds belong to controllers of
// generation 0 to 2: on any other the four controls stay hidden, so nothing
// can be picked, and the ECU keeps its values.
TEST_F(CompensationOnStandIn, TheMultiAirThresholdsShowOnlyForGenerationsZeroToTwo)
{
    const qint32 detected = state->session.HardwareGeneration;
    ASSERT_GE(detected, 0);
    ASSERT_LE(detected, 2);
    for (qint32 generation : {detected, 0, 2, 3, -1}) {
        SCOPED_TRACE(generation);
        state->session.HardwareGeneration = generation;
        state->link.EcuBlocks[3].Values[50] |= 0x10;
        openFromFullMap(AccessLevelFull, 0);
        ASSERT_TRUE(page->frame(T::MultiAir)->isVisible());
        const bool shown = generation >= 0 && generation <= 2;
        for (QWidget* w : std::initializer_list<QWidget*> {page->CmbRpmSoh, page->lblRpmSoh, page->cmbVacSoh,
                                                           page->lblVacSoh})
            EXPECT_EQ(w->isVisible(), shown);
        ASSERT_TRUE(settled());
        const qint32 stored = value(15, 86);
        if (shown) {
            QComboBox* box = page->CmbRpmSoh;
            box->setFocus();
            const int next = box->currentIndex() + 1 < box->count() ? box->currentIndex() + 1 : 0;
            QTest::keyClick(box, next == 0 ? Qt::Key_Home : Qt::Key_Down);
            const qint32 rpm = box->itemText(next).toInt() / 16 * 16;
            ASSERT_TRUE(StandIn::waitFor([&] { return value(15, 86) == rpm; }, 20000));
            EXPECT_EQ(ecuBlockValues(*state, 15)[86], rpm);
        } else {
            EXPECT_EQ(ecuBlockValues(*state, 15)[86], stored);
        }
        page->closeBox();
    }
}

// A drag of either thumb of the acceleration view is one change: the ECU
// gets the position the installer let go at, in one write of the table, and
// the page shows what the ECU then holds.
TEST_F(CompensationOnStandIn, ADraggedScrollBarStoresItsReleasePositionInOneWrite)
{
    openFromFullMap(AccessLevelFull, 2);
    ASSERT_TRUE(page->PctSlider->isVisible());
    ASSERT_TRUE(settled());
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    struct Case {
        QScrollBar* bar;
        QLineEdit* text;
        int index; // in the acceleration table's block
        int target;
    };
    for (const Case& c : {Case {page->HSC_Correzione, page->TXT_Correzione, 29, 22},
                          Case {page->HSC_Permanenza, page->TXT_Permanenza, 31, 24}}) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(settled());
        const qsizetype mark = sent.requests.size();
        const ThumbDrag drag = dragThumb(*c.bar, c.target);
        ASSERT_GT(drag.positionsPassed, 2);
        ASSERT_NE(drag.released, value(EcuBlockIndex::LeanOutCompensation, c.index));
        ASSERT_TRUE(settled());
        EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::LeanOutCompensation)[c.index], drag.released);
        EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_COM_SMAG, mark), 1);
        EXPECT_EQ(c.bar->value(), drag.released);
        EXPECT_TRUE(c.text->text().contains(QString::number(drag.released)));
    }
    const FlexGrid& g = page->grid(T::Acceleration);
    EXPECT_EQ(g.TextMatrix(1, g.Cols() - 1), QString::number(page->HSC_Correzione->value()));
    EXPECT_EQ(page->CmbSmagAcc->currentText(), QString::number(page->HSC_Permanenza->value()));
}

TEST_F(CompensationOnStandIn, MarkersFollowTheLiveColumns)
{
    openFromFullMap(AccessLevelFull, 0);
    page->enableBox(T::Acceleration)->setValue(true);
    const auto markerColumn = [&](T t) {
        const QTableWidget* table = page->table(t);
        return (page->marker(t)->x() - table->x() - table->columnWidth(0)) / table->columnWidth(1);
    };
    ASSERT_TRUE(StandIn::waitFor([&] { return markerColumn(T::ReducerTemperature) == value(1, 45); }, 5000));
    EXPECT_EQ(markerColumn(T::GasTemperature), value(1, 46));
    EXPECT_EQ(markerColumn(T::Pressure), value(1, 47));
    // A sudden rise of the load moves the acceleration marker and the bar.
    program.standIn.writeControl("load = 350\n");
    ASSERT_TRUE(StandIn::waitFor([&] { return (value(1, 44) & 0x0F) == 0; }, 10000));
    program.standIn.writeControl("load = 800\n");
    ASSERT_TRUE(StandIn::waitFor([&] { return markerColumn(T::Acceleration) > 0; }, 10000));
    EXPECT_FALSE(page->SHP_Interno->isHidden());
}

TEST_F(CompensationOnStandIn, OfflineTheSameEditsChangeTheLocalImages)
{
    openFromFullMap(AccessLevelFull, 0);
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    page->AggiornaTabelledaVettori();
    const qint32 before = value(8, 2);
    const qint32 right = value(8, 4);
    pressPlus(T::GasTemperature, 0, 2);
    const qint32 expected = before + 1 < right ? before + 1 : right - 1;
    ASSERT_TRUE(StandIn::waitFor([&] { return value(8, 2) == expected; }, 10000));
    EXPECT_EQ(state->requests.CompensationSelector, 1);
    ASSERT_TRUE(settled());

    page->SldBadBit->setValue(value(3, 48) == 9 ? 10 : 9);
    const int slider = page->SldBadBit->value();
    page->sliderReleased(page->SldBadBit);
    ASSERT_TRUE(StandIn::waitFor([&] { return value(3, 48) == slider; }, 20000));
    ASSERT_TRUE(settled());

    state->link.EcuBlocks[3].Values[50] |= 0x10;
    page->AggiornaTabelledaVettori();
    page->CmbRpmSoh->setCurrentIndex(0);
    const qint32 rpm = page->CmbRpmSoh->currentText().toInt() / 16 * 16;
    page->CmbRpmSoh_Click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 86), rpm);
}

// The ECU answers slowly, so that a request runs long enough for the
// installer's next edit to arrive while the executor waits for a reply.
class CompensationOnASlowLink : public CompensationOnStandIn {
protected:
    QByteArray moreSettings() const override { return "[wire]\r\nlatency_ms = 60\r\n"; }

    // Runs the gesture from inside the reply wait of the running request.
    bool whileRequestRuns(qint32 request, const std::function<void()>& gesture)
    {
        bool done = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done || state->session.SessionState != SessionStates::Executing
                || state->link.PendingRequest != request)
                return;
            done = true;
            poll.stop();
            gesture();
        });
        poll.start();
        return StandIn::waitFor([&] { return done; }, 20000);
    }

    // One step on a percent cell, down when the cell is at the top.
    void step(T t, int col)
    {
        pressStep(t, 1, col, page->grid(t).TextMatrix(1, col).toInt() >= 100 ? Qt::Key_Minus : Qt::Key_Plus);
    }
};

// A step, a drag's end, a pick or a click that comes while a compensation
// write runs is written after it: the page never shows a value the ECU does
// not hold, and the ECU ends with both edits.
TEST_F(CompensationOnASlowLink, AnEditMadeWhileAWriteRunsIsWrittenAfterIt)
{
    struct Case {
        const char* edit;
        qint32 view;
        T running; // the table whose step starts the write the edit meets
        std::function<void()> gesture;
        std::function<qint32()> shown;
        int block;
        int index;
    };
    // A percent cell, a whole number.
    const auto percent = [this](T t, int col) {
        return [this, t, col] { return page->grid(t).TextMatrix(1, col).toInt(); };
    };
    // Far from where the thumb is, so the drag passes several positions.
    const auto otherEnd = [](const QScrollBar& bar) {
        const bool upperHalf = bar.value() - bar.minimum() > (bar.maximum() - bar.minimum()) / 2;
        return upperHalf ? bar.minimum() + 2 : bar.maximum() - 2;
    };
    const Case cases[] {
        {"a step on another table", 0, T::GasTemperature, [&] { step(T::ReducerTemperature, 3); },
         percent(T::ReducerTemperature, 3), EcuBlockIndex::ReducerTempCompensation, 5},
        {"a step on the table being written", 0, T::GasTemperature, [&] { step(T::GasTemperature, 4); },
         percent(T::GasTemperature, 4), EcuBlockIndex::GasTempCompensation, 7},
        {"the end of a correction drag", 2, T::Acceleration,
         [&] { dragThumb(*page->HSC_Correzione, otherEnd(*page->HSC_Correzione)); },
         [&] { return qint32(page->HSC_Correzione->value()); }, EcuBlockIndex::LeanOutCompensation, 29},
        {"the end of a return-speed drag", 2, T::Acceleration,
         [&] { dragThumb(*page->HSC_Permanenza, otherEnd(*page->HSC_Permanenza)); },
         [&] { return qint32(page->HSC_Permanenza->value()); }, EcuBlockIndex::LeanOutCompensation, 31},
        {"a MAP threshold picked with the keys", 0, T::GasTemperature,
         [&] {
             QComboBox* box = page->cmbBadBitSogliaMAP;
             box->setFocus();
             QTest::keyClick(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
         },
         [&] { return qint32(std::lround(page->cmbBadBitSogliaMAP->currentText().toDouble())); },
         EcuBlockIndex::GasParameters, 52},
        {"an enable box clicked", 0, T::GasTemperature,
         [&] { QTest::mouseClick(page->enableBox(T::ReducerTemperature), Qt::LeftButton); },
         [&] { return qint32(page->enableBox(T::ReducerTemperature)->value()); },
         EcuBlockIndex::ReducerTempCompensation, CompEnableIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        openFromFullMap(AccessLevelFull, c.view);
        ASSERT_TRUE(settled());
        const qint32 before = c.shown();
        step(c.running, 2);
        qint32 chosen = before;
        ASSERT_TRUE(whileRequestRuns(15, [&] {
            c.gesture();
            chosen = c.shown();
        }));
        ASSERT_NE(chosen, before) << "the edit changes what the page shows";
        const int runningBlock = compTableInfo(c.running).block;
        const auto onScreen = percent(c.running, 2);
        EXPECT_TRUE(StandIn::waitFor(
            [&] {
                return state->link.PendingRequest == 0 && value(c.block, c.index) == c.shown()
                    && value(runningBlock, 3) == onScreen();
            },
            20000));
        EXPECT_EQ(c.shown(), chosen);
        EXPECT_EQ(ecuBlockValues(*state, c.block)[c.index], chosen);
        EXPECT_EQ(ecuBlockValues(*state, runningBlock)[3], onScreen());
        page->closeBox();
    }
}

} // namespace
