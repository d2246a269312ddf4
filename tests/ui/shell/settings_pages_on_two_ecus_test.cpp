// The settings pages (sensors, settings, changeover) and the OBD page and the
// adaptivity reminder in the real main window on two simulated ECUs of one
// firmware, A and B. A page left open across a reconnection shows the ECU
// found; an edit made on it changes that value alone in that ECU; a write
// that did not land shows again the value the ECU holds.

#include "support/sim_ecu_window.h"
#include "support/two_ecus_helpers.h"

#include "session/request_executor.h"

#include "sim_blocks.h"
#include "sim_frames.h"

#include "access/access_levels.h"
#include "forms/page_ids.h"
#include "link/ecu_frame.h"
#include "pages/changeover/level_sensor.h"
#include "support/scroll_bar_drag.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_abilautoadat.h"
#include "ui/map/frm_matrix.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/obd/frm_obd.h"
#include "ui/settings/frm_lotto.h"
#include "ui/settings/frm_misc.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

using Ecu = SimEcuWindow::Ecu;

class SettingsPagesOnTwoEcus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start(makeFirstEdition(), prompts, [this](SimEcuWindow& p) { beforeStart(p); }));
        ASSERT_TRUE(program.tickUntilOnline());
    }
    virtual void beforeStart(SimEcuWindow&) {}

    ProgramState& state() { return program.state(); }
    SimEcu& ecu(Ecu which) { return program.ecu(which); }
    bool online() { return program.online(); }
    bool settled() { return program.settled(); }
    bool reconnectedTo(Ecu found) { return program.reconnectedTo(found); }
    void enterPage(qint32 page)
    {
        state().shell.AccessLevel = AccessLevelFull;
        program.window->SelezioneScheda(Pages::StartMenu);
        program.window->SelezioneScheda(page);
    }
    // Runs `act` once while the search for an ECU runs.
    void duringTheSearch(std::function<void()> act) { program.duringTheSearch(std::move(act)); }
    QString failureBox() { return state().language.LanguageDictionary.currentText(29); }
    bool saidTheFailure() { return said(failureBox()); }
    // A write made for an ECU no longer connected, dropped.
    bool saidItWasDropped() { return said(state().language.LanguageDictionary.currentText(MadeForAnotherEcuEntry)); }
    bool said(const QString& text)
    {
        for (const RecordingPrompts::Shown& s : prompts.shown)
            if (s.text == text)
                return true;
        return false;
    }

    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program {clock};

private:
};

// The next item by the arrow keys, as the installer picks it: its index.
int pickByKeys(QComboBox* box)
{
    const bool last = box->currentIndex() >= box->count() - 1;
    QTest::keyClick(box, last ? Qt::Key_Up : Qt::Key_Down);
    return box->currentIndex();
}

QStringList comboTexts(const QWidget& form)
{
    QStringList texts;
    for (const QComboBox* box : form.findChildren<QComboBox*>())
        texts << box->objectName() + QLatin1Char('=') + box->currentText();
    return texts;
}

// ---- the sensors page's level bars ----

// A's thresholds, highest first; B's are each 40 higher.
constexpr std::array<qint32, LevelRows> ThresholdsOfA {800, 600, 400, 200};
constexpr qint32 MoreInB = 40;
constexpr int SecondBar = 1;
constexpr int ParameterOfTheSecondBar = HighestThreshold - SecondBar;

class SensorBarsOnTwoEcus : public SettingsPagesOnTwoEcus {
protected:
    void beforeStart(SimEcuWindow& p) override
    {
        for (Ecu which : {Ecu::A, Ecu::B}) {
            SimBlockStore& blocks = p.ecu(which).blocks();
            for (int row = 0; row < LevelRows; ++row)
                blocks.setValue(simblk::GasParam, HighestThreshold - row,
                                ThresholdsOfA[row] + (which == Ecu::B ? MoreInB : 0));
        }
    }
    FRM_VEPSensori& page() { return *dynamic_cast<FRM_VEPSensori*>(state().forms.FRM_VEPSensori); }
    void openTheLevelPanel()
    {
        ASSERT_TRUE(settled());
        enterPage(Pages::Sensors);
        ASSERT_TRUE(settled());
        if (!page().FrmLevel->isVisible())
            QTest::mouseClick(page().CMD_SENSORI[0], Qt::LeftButton);
        ASSERT_TRUE(page().FrmLevel->isVisible());
        ASSERT_EQ(page().HScrLevel[SecondBar]->value(), ThresholdsOfA[SecondBar]) << "no level type with thresholds";
    }
    // One step up: a click on the bar's right arrow.
    void stepTheSecondBarUp()
    {
        QScrollBar& bar = *page().HScrLevel[SecondBar];
        const QRect arrow = scrollBarPart(bar, QStyle::SC_ScrollBarAddLine);
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, arrow.center());
    }
    qint32 secondThresholdOf(Ecu which) { return ecu(which).blocks().value(simblk::GasParam, ParameterOfTheSecondBar); }
};

// The sensors page open across a reconnection to B: the bars show B's
// thresholds, and a step up on the second bar writes B's own plus the step.
TEST_F(SensorBarsOnTwoEcus, AStepAfterAReconnectionStartsFromTheThresholdOfTheEcuFound)
{
    ASSERT_NO_FATAL_FAILURE(openTheLevelPanel());
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    for (int row = 0; row < LevelRows; ++row)
        EXPECT_EQ(page().HScrLevel[row]->value(), ThresholdsOfA[row] + MoreInB) << "bar " << row;
    const qint32 step = page().HScrLevel[SecondBar]->singleStep();
    stepTheSecondBarUp();
    ASSERT_TRUE(settled());
    EXPECT_EQ(secondThresholdOf(Ecu::B), ThresholdsOfA[SecondBar] + MoreInB + step);
    EXPECT_EQ(secondThresholdOf(Ecu::A), ThresholdsOfA[SecondBar]);
    EXPECT_FALSE(saidTheFailure());
}

// A threshold step the ECU refuses: the write's box, and the bar goes back to
// the threshold the ECU holds.
TEST_F(SensorBarsOnTwoEcus, ARefusedStepPutsTheBarBack)
{
    ASSERT_NO_FATAL_FAILURE(openTheLevelPanel());
    ecu(Ecu::A).faults().refusedCommands.insert(CMD_WRITE_BLK3);
    prompts.shown.clear();
    stepTheSecondBarUp();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(saidTheFailure());
    EXPECT_EQ(secondThresholdOf(Ecu::A), ThresholdsOfA[SecondBar]);
    EXPECT_EQ(page().HScrLevel[SecondBar]->value(), ThresholdsOfA[SecondBar]);
}

// A threshold step the ECU takes, with the write's answer or the block's
// read-back after it cut short: the write's box, and the bar shows the
// threshold the ECU holds, the step.
struct CutAroundTheStep {
    const char* name;
    quint8 command;
    int nth;
};

class SensorBarsAfterACutAnswer : public SensorBarsOnTwoEcus, public ::testing::WithParamInterface<CutAroundTheStep> {};

TEST_P(SensorBarsAfterACutAnswer, ShowTheThresholdTheEcuHolds)
{
    ASSERT_NO_FATAL_FAILURE(openTheLevelPanel());
    const CutAroundTheStep c = GetParam();
    auto seen = std::make_shared<int>(0);
    program.port().tamper = [c, seen](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (static_cast<quint8>(request[3]) == c.command && ++*seen == c.nth)
            return reply.left(2);
        return reply;
    };
    prompts.shown.clear();
    const qint32 step = page().HScrLevel[SecondBar]->singleStep();
    stepTheSecondBarUp();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(saidTheFailure());
    ASSERT_EQ(secondThresholdOf(Ecu::A), ThresholdsOfA[SecondBar] + step);
    EXPECT_EQ(page().HScrLevel[SecondBar]->value(), ThresholdsOfA[SecondBar] + step);
}

INSTANTIATE_TEST_SUITE_P(Cuts, SensorBarsAfterACutAnswer,
                         ::testing::Values(CutAroundTheStep {"TheWritesAnswer", CMD_WRITE_BLK3, 1},
                                           CutAroundTheStep {"TheReadBack", CMD_READ_BLK3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A threshold step the ECU takes and whose read-back it refuses: the write's
// box, and the bar shows the threshold the ECU took.
TEST_F(SensorBarsOnTwoEcus, AStepWhoseReadBackIsRefusedShowsTheThresholdTheEcuTook)
{
    ASSERT_NO_FATAL_FAILURE(openTheLevelPanel());
    bool written = false;
    program.port().refuse = [&written](const QByteArray& request) -> std::optional<QByteArray> {
        const quint8 command = request.size() > 3 ? static_cast<quint8>(request[3]) : 0;
        if (command == CMD_WRITE_BLK3)
            written = true;
        else if (command == CMD_READ_BLK3 && std::exchange(written, false))
            return simRefusal(command);
        return std::nullopt;
    };
    prompts.shown.clear();
    stepTheSecondBarUp();
    ASSERT_TRUE(settled());
    program.port().refuse = {};
    EXPECT_TRUE(saidTheFailure());
    const qint32 held = secondThresholdOf(Ecu::A);
    ASSERT_NE(held, ThresholdsOfA[SecondBar]) << "the ECU did not take the step";
    EXPECT_EQ(page().HScrLevel[SecondBar]->value(), held);
}

// A step made right after the page's entry, which sent the installer-log
// record the last step owed: the mailbox is busy, so the step is refused with
// a beep and the bar shows the threshold the ECU keeps.
TEST_F(SensorBarsOnTwoEcus, AStepWhileTheEntrysLogRecordGoesOutIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(openTheLevelPanel());
    stepTheSecondBarUp();
    ASSERT_TRUE(settled());
    const qint32 held = secondThresholdOf(Ecu::A);
    ASSERT_NE(held, ThresholdsOfA[SecondBar]);
    bool beeped = false;
    page().setBeeper([&] { beeped = true; });
    enterPage(Pages::Sensors);
    ASSERT_NE(state().link.PendingRequest, 0) << "the entry sent no log record";
    if (!page().FrmLevel->isVisible())
        QTest::mouseClick(page().CMD_SENSORI[0], Qt::LeftButton);
    stepTheSecondBarUp();
    EXPECT_TRUE(beeped);
    EXPECT_EQ(page().HScrLevel[SecondBar]->value(), held);
    ASSERT_TRUE(settled());
    EXPECT_EQ(secondThresholdOf(Ecu::A), held);
    EXPECT_EQ(page().HScrLevel[SecondBar]->value(), held);
    EXPECT_FALSE(saidTheFailure());
}

// ---- the settings page's production data ----

constexpr int SerialBox = 0;
constexpr int CylindersBox = 6;

class ProductionDataOnTwoEcus : public SettingsPagesOnTwoEcus {
protected:
    FrmMisc& page() { return *dynamic_cast<FrmMisc*>(state().forms.FrmMisc); }
    QLineEdit* box(int index) { return page().Lotto->Text1[std::size_t(index)]; }
    void openTheProductionPanel()
    {
        ASSERT_TRUE(settled());
        enterPage(Pages::Settings);
        ASSERT_TRUE(page().isVisible());
        const auto send = [this](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent event(type, key, modifiers);
            QApplication::sendEvent(&page(), &event);
        };
        constexpr Qt::KeyboardModifiers All = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
        send(QEvent::KeyPress, Qt::Key_X, All);
        send(QEvent::KeyRelease, Qt::Key_X, All);
        ASSERT_TRUE(page().Lotto->isVisible());
    }
    // Types `text` over the box's value and presses Enter.
    void typeAndEnter(int index, const QString& text)
    {
        QLineEdit* edit = box(index);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString heldText(Ecu which, int index)
    {
        return QString::number(ecu(which).blocks().value(simblk::Production, index));
    }
};

// A value the ECU refuses: the write's box, and the box shows again the value
// the ECU holds.
TEST_F(ProductionDataOnTwoEcus, ARefusedValueShowsTheEcusValueAgain)
{
    ASSERT_NO_FATAL_FAILURE(openTheProductionPanel());
    const QString held = heldText(Ecu::A, CylindersBox);
    ASSERT_EQ(box(CylindersBox)->text(), held);
    const QString typed = held == QStringLiteral("7") ? QStringLiteral("6") : QStringLiteral("7");
    ecu(Ecu::A).faults().refusedCommands.insert(CMD_WRITE_BLK5);
    prompts.shown.clear();
    typeAndEnter(CylindersBox, typed);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(saidTheFailure());
    EXPECT_EQ(heldText(Ecu::A, CylindersBox), held);
    EXPECT_EQ(box(CylindersBox)->text(), held);
}

// A value the ECU takes whose answer is cut: the write's box, the box shows
// the value the ECU took, and the next value typed changes that value alone,
// leaving the first in the ECU.
TEST_F(ProductionDataOnTwoEcus, AValueWhoseAnswerIsCutShowsWhatTheEcuTookAndTheNextKeepsIt)
{
    constexpr int FirstBox = 7;
    ASSERT_NO_FATAL_FAILURE(openTheProductionPanel());
    QList<qint32> expected = heldIn(ecu(Ecu::A), simblk::Production);
    expected[FirstBox] += 1;
    auto cut = std::make_shared<bool>(false);
    program.port().tamper = [cut](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (*cut || static_cast<quint8>(request[3]) != CMD_WRITE_BLK5)
            return reply;
        *cut = true;
        return reply.left(2);
    };
    prompts.shown.clear();
    typeAndEnter(FirstBox, QString::number(expected[FirstBox]));
    ASSERT_TRUE(settled());
    program.port().tamper = nullptr;
    ASSERT_TRUE(*cut);
    EXPECT_TRUE(saidTheFailure());
    ASSERT_EQ(heldIn(ecu(Ecu::A), simblk::Production), expected) << "the ECU did not take the value";
    EXPECT_EQ(box(FirstBox)->text(), heldText(Ecu::A, FirstBox));

    expected[CylindersBox] = expected[CylindersBox] == 4 ? 6 : 4;
    prompts.shown.clear();
    typeAndEnter(CylindersBox, QString::number(expected[CylindersBox]));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(saidTheFailure());
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::Production), expected);
}

// The settings page open across a reconnection to B: the panel shows B's
// values, and a value typed there changes that value alone in B.
TEST_F(ProductionDataOnTwoEcus, APanelLeftOpenAcrossAReconnectionShowsAndEditsTheEcuFound)
{
    ASSERT_NO_FATAL_FAILURE(openTheProductionPanel());
    ASSERT_NE(heldText(Ecu::A, SerialBox), heldText(Ecu::B, SerialBox));
    const QList<qint32> productionOfA = heldIn(ecu(Ecu::A), simblk::Production);
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    for (int i = 0; i < ProductionValueCount; ++i)
        EXPECT_EQ(box(i)->text(), heldText(Ecu::B, i)) << "box " << i;
    QList<qint32> expected = heldIn(ecu(Ecu::B), simblk::Production);
    const qint32 typed = expected[CylindersBox] == 7 ? 6 : 7;
    expected[CylindersBox] = typed;
    typeAndEnter(CylindersBox, QString::number(typed));
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::Production), expected);
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::Production), productionOfA);
    EXPECT_FALSE(saidTheFailure());
}

// Two serial values typed one after the other: the first gives the ECU a new
// identity, and the panel, which still shows that ECU, takes the second too.
TEST_F(ProductionDataOnTwoEcus, ASecondSerialValueAfterTheFirstReachesTheRewrittenEcu)
{
    constexpr int SecondSerialBox = 2;
    constexpr int LastSerialBox = 5;
    ASSERT_NO_FATAL_FAILURE(openTheProductionPanel());
    QList<qint32> expected = heldIn(ecu(Ecu::A), simblk::Production);
    expected[SecondSerialBox] -= 1;
    expected[LastSerialBox] -= 1;
    typeAndEnter(SecondSerialBox, QString::number(expected[SecondSerialBox]));
    ASSERT_TRUE(settled());
    typeAndEnter(LastSerialBox, QString::number(expected[LastSerialBox]));
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::Production), expected);
    EXPECT_FALSE(saidTheFailure());
    EXPECT_FALSE(saidItWasDropped());
}

// ---- the changeover page ----

constexpr int RpmPeriod = 3;

class ChangeoverOnTwoEcus : public SettingsPagesOnTwoEcus {
protected:
    // B changes over at a higher rpm than A.
    void beforeStart(SimEcuWindow& p) override
    {
        SimBlockStore& blocks = p.ecu(Ecu::B).blocks();
        blocks.setValue(simblk::GasParam, RpmPeriod, blocks.value(simblk::GasParam, RpmPeriod) * 3 / 4);
    }
    FRM_VEPCommutazione& page() { return *dynamic_cast<FRM_VEPCommutazione*>(state().forms.FRM_VEPCommutazione); }
};

// The changeover page open across a reconnection to B shows what a fresh
// entry shows, and a pick there changes only the changeover rpm in B.
TEST_F(ChangeoverOnTwoEcus, APageLeftOpenAcrossAReconnectionShowsAndEditsTheEcuFound)
{
    ASSERT_TRUE(settled());
    enterPage(Pages::Changeover);
    ASSERT_TRUE(settled());
    const QStringList shownForA = comboTexts(page());
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    const QStringList shownForB = comboTexts(page());
    EXPECT_NE(shownForB, shownForA);
    enterPage(Pages::Changeover);
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownForB, comboTexts(page()));

    QList<qint32> expected = heldIn(ecu(Ecu::B), simblk::GasParam);
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::GasParam);
    pickByKeys(page().combo(ChangeoverCombo::SwtchRpm));
    ASSERT_TRUE(settled());
    QList<qint32> after = heldIn(ecu(Ecu::B), simblk::GasParam);
    for (int written : {RpmPeriod, 35}) {
        expected[written] = 0;
        after[written] = 0;
    }
    EXPECT_EQ(after, expected) << "more than the rpm changed in the ECU found";
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), heldByA);
    EXPECT_FALSE(saidTheFailure());
}

// The same for a pick on the changeover page: refused with a beep, the list
// shows the rpm the ECU keeps.
TEST_F(ChangeoverOnTwoEcus, APickWhileTheEntrysLogRecordGoesOutIsRefused)
{
    ASSERT_TRUE(settled());
    enterPage(Pages::Changeover);
    ASSERT_TRUE(settled());
    QComboBox* rpm = page().combo(ChangeoverCombo::SwtchRpm);
    rpm->setFocus();
    pickByKeys(rpm);
    ASSERT_TRUE(settled());
    const QList<qint32> held = heldIn(ecu(Ecu::A), simblk::GasParam);
    const QString shown = rpm->currentText();
    bool beeped = false;
    page().setBeeper([&] { beeped = true; });
    enterPage(Pages::Changeover);
    ASSERT_NE(state().link.PendingRequest, 0) << "the entry sent no log record";
    rpm->setFocus();
    pickByKeys(rpm);
    EXPECT_TRUE(beeped);
    EXPECT_EQ(rpm->currentText(), shown);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), held);
    EXPECT_EQ(rpm->currentText(), shown);
    EXPECT_FALSE(saidTheFailure());
}

// ---- the OBD page's marks ----

class ObdPageOnTwoEcus : public SettingsPagesOnTwoEcus {
protected:
    FrmObd& page() { return *dynamic_cast<FrmObd*>(state().forms.FrmObd); }
};

// The OBD page left open across a reconnection to B, whose learned
// corrections differ from A's: its charts' averages are B's by the page's
// next refreshes, not A's until its next periodic read of the tables.
TEST_F(ObdPageOnTwoEcus, TheAveragesLeftOpenAcrossAReconnectionAreTheEcuFounds)
{
    ecu(Ecu::A).seedObdTable(SimEcu::ObdTable::Result, QByteArray(120, char(10)));
    ecu(Ecu::B).seedObdTable(SimEcu::ObdTable::Result, QByteArray());
    const auto average = [this] { return page().LBL_AVE[0][4]->text(); };
    ASSERT_TRUE(settled());
    enterPage(Pages::Obd);
    ASSERT_TRUE(program.tickUntil([&] { return average() == QStringLiteral("+10"); }, 40)) << average().toStdString();
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(program.tickUntil([&] { return average() == QStringLiteral("+0"); }, 10))
        << "the page shows the lost ECU's averages: " << average().toStdString();
}

// A management pick on the OBD page during the search: it was made from the
// lost ECU's values, so it reaches no ECU and fails with the write's box.
TEST_F(ObdPageOnTwoEcus, APickDuringTheSearchReachesNoEcu)
{
    ASSERT_TRUE(settled());
    enterPage(Pages::Obd);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(page().CmbGestObd->isVisible());
    const QList<qint32> obdOfB = heldIn(ecu(Ecu::B), simblk::ObdSettings2);
    const QList<qint32> gasOfB = heldIn(ecu(Ecu::B), simblk::GasParam);
    const QList<qint32> obdOfA = heldIn(ecu(Ecu::A), simblk::ObdSettings2);
    bool picked = false;
    duringTheSearch([&] {
        const int before = page().CmbGestObd->currentIndex();
        page().CmbGestObd->setFocus();
        picked = pickByKeys(page().CmbGestObd) != before;
    });
    prompts.shown.clear();
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(picked);
    // The page's display tick serves its marks.
    const ObdMarks& marks = state().obd.ObdPage.marks;
    ASSERT_TRUE(program.tickUntil([&] {
        return state().link.PendingRequest == 0
            && std::none_of(marks.pending.begin(), marks.pending.end(), [](bool m) { return m; });
    }));
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::ObdSettings2), obdOfB) << "a pick made during the search reached the ECU found";
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::GasParam), gasOfB);
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::ObdSettings2), obdOfA);
    EXPECT_TRUE(saidItWasDropped());
}

// ---- the adaptivity question and its reminder ----

constexpr int AdaptationFlags = 2;
constexpr qint32 ObdAdaptation = 0x04;
constexpr qint32 MapAdaptation = 0x20;

// A runs the OBD adaptation; B runs the map adaptation, or none.
class AdaptivityOnTwoEcus : public SettingsPagesOnTwoEcus {
protected:
    void beforeStart(SimEcuWindow& p) override
    {
        setAdaptation(p.ecu(Ecu::A), ObdAdaptation);
        setAdaptation(p.ecu(Ecu::B), adaptationOfB);
    }
    void SetUp() override
    {
        SettingsPagesOnTwoEcus::SetUp();
        state().startup.config.AdaptivityWarningEnabled = true;
        program.window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(matrix().GrdInj->isVisible());
    }
    static void setAdaptation(SimEcu& ecu, qint32 bits)
    {
        SimBlockStore& blocks = ecu.blocks();
        const qint32 others = qint32(blocks.value(simblk::Settings, AdaptationFlags)) & ~(ObdAdaptation | MapAdaptation);
        blocks.setValue(simblk::Settings, AdaptationFlags, others | bits);
    }
    qint32 adaptationIn(Ecu which)
    {
        return qint32(ecu(which).blocks().value(simblk::Settings, AdaptationFlags)) & (ObdAdaptation | MapAdaptation);
    }
    FrmMatrix& matrix() { return *dynamic_cast<FrmMatrix*>(state().forms.FrmMatrix); }
    FrmAbilAutoAdat& dialog() { return *dynamic_cast<FrmAbilAutoAdat*>(state().forms.FrmAbilAutoAdat); }
    // Up on a map cell: the question comes up and waits; `meanwhile` runs
    // while it waits, then the installer answers Yes where Yes is shown.
    void stepUpAndAnswerYes(const std::function<void()>& meanwhile = {})
    {
        QTableWidget* grid = matrix().GrdInj;
        const QRect cell = grid->visualRect(grid->model()->index(5, 6));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTimer::singleShot(0, &dialog(), [this, meanwhile] {
            asked = dialog().CmdSi->isVisible();
            if (meanwhile)
                meanwhile();
            if (dialog().CmdSi->isVisible())
                QTest::mouseClick(dialog().CmdSi, Qt::LeftButton);
            else
                dialog().close(); // what the installer can do: nothing else is there
        });
        QTest::mouseClick(matrix().CmdUp, Qt::LeftButton);
    }

    qint32 adaptationOfB = 0;
    bool asked = false;
};

// Yes on A's map switches A's adaptation off and leaves the reminder. A is
// lost and B found: the reminder is no longer up (its Restore would give B
// what A had), B keeps its settings, and A gets its adaptation back when it
// is connected again.
TEST_F(AdaptivityOnTwoEcus, TheRemindersRestoreStaysOwedToTheEcuItWasMadeFor)
{
    stepUpAndAnswerYes();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(settled());
    ASSERT_EQ(adaptationIn(Ecu::A), 0);
    ASSERT_TRUE(dialog().isVisible() && dialog().CmdReplace->isVisible());
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    if (dialog().isVisible() && dialog().CmdReplace->isVisible())
        QTest::mouseClick(dialog().CmdReplace, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(adaptationIn(Ecu::B), 0) << "the lost ECU's adaptation went into the ECU found";
    EXPECT_EQ(adaptationIn(Ecu::A), 0);
    ASSERT_TRUE(reconnectedTo(Ecu::A));
    // The first idle ticks with A connected.
    program.tickUntil([&] { return adaptationIn(Ecu::A) != 0; }, 40);
    ASSERT_TRUE(settled());
    EXPECT_EQ(adaptationIn(Ecu::A), ObdAdaptation);
    EXPECT_EQ(adaptationIn(Ecu::B), 0);
    EXPECT_TRUE(state().requests.AdaptivityRestoresOwed.isEmpty()) << "the restore A got is still owed";
}

class AdaptivityQuestionAcrossASearch : public AdaptivityOnTwoEcus {
protected:
    void beforeStart(SimEcuWindow& p) override
    {
        adaptationOfB = MapAdaptation;
        AdaptivityOnTwoEcus::beforeStart(p);
    }
};

// The question asked on A's map, A lost and B found while it waits: a Yes
// given then clears nothing in B, and A keeps its adaptation.
TEST_F(AdaptivityQuestionAcrossASearch, AYesAfterAReconnectionClearsNothing)
{
    bool found = false;
    stepUpAndAnswerYes([&] { found = reconnectedTo(Ecu::B) && settled(); });
    ASSERT_TRUE(asked);
    ASSERT_TRUE(found);
    ASSERT_TRUE(settled());
    EXPECT_EQ(adaptationIn(Ecu::B), MapAdaptation) << "the answer given for A cleared B's adaptation";
    EXPECT_EQ(adaptationIn(Ecu::A), ObdAdaptation);
}

} // namespace
