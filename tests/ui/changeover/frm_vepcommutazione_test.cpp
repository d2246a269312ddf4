/*
 * Drives the changeover page as a real widget and checks what it stages for the ECU. A test puts
 * values into the link blocks, calls AggiornaSelezioni so that the page shows them, then picks,
 * clicks or types and reads the result from ProgramState: PendingRequest holds the posted request
 * number, the patch lists and the delay frame hold its content. PendingRequest is also the gate:
 * while it is not 0 a pick posts no new request, so tests set it back to 0 between two posts.
 * Nothing here serves the requests, so staged data stays until a test or a later post replaces it.
 * Recording prompts and a recording window take the place of message boxes and page changes.
 */
#include "editions/edition.h"
#include "support/key_stroke.h"
#include "support/test_paths.h"
#include "config/config_sections.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/controls/lv_button.h"
#include "support/recording_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using C = ChangeoverCombo;

// Delivers one event straight to the widget with sendEvent, so its handlers have finished when
// this returns. Press and release are separate calls, which lets a test hold a key down in
// between; repeat marks the event as auto-repeat, as the platform does for a held key.
void key(QWidget& w, QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent e(type, k, mods, QString(), repeat);
    QApplication::sendEvent(&w, &e);
}

// An install without preset files is a broken one: one box at every filling.
void listOnePreset(ConfigData& config)
{
    // The four lists are parallel: entry i of each describes the same preset, so they must grow
    // together.
    config.PresetNames = {"06 TORVIN LPG"};
    config.PresetConfigIndexes = {6};
    config.PresetIsTorvin = {true};
    config.PresetIsBoat = {false};
}

// Builds a shown page on a complete, known ECU image. The page works on the fixture's state, not
// on a copy, and members are destroyed in reverse order, so page must stay the last member.
class ChangeoverPageTest : public ::testing::Test {
protected:
    ChangeoverPageTest()
    {
        FakeClock loadClock;
        SilentPrompts quiet;
        // The dictionary load gives the blocks their FieldTypes, which the next loop needs to size
        // Values. It runs with a local clock and silent prompts, so nothing it shows is counted in
        // the prompts the tests look at.
        EXPECT_TRUE(LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"), state.link,
                                          loadClock, quiet)
                        .ok);
        for (EcuBlock& b : state.link.EcuBlocks)
            b.Values = QList<qint32>(b.FieldTypes.size(), 0);
        // The cylinder list shows 4 from these values, and the tests that refuse a cylinder pick
        // expect it to return to that 4.
        b3(0) = 4;
        b3(1) = 4;
        b3(3) = 65535;
        state.link.EcuBlocks[5].Values[6] = 8;
        // Eight points of a temperature and a delay in milliseconds: index 2k holds the
        // temperature and 2k + 1 the delay, so they run from -20 (k = 0) to 50 (k = 7) with 5000
        // ms at every point. The grid shows point k in column k + 1, the temperature in row 0 and
        // the delay in seconds in row 1.
        for (int k = 0; k < 8; ++k) {
            b6(2 * k) = -20 + 10 * k;
            b6(2 * k + 1) = 5000;
        }
        state.forms.MDIFrm = &window;
        // A section name is followed by a line with its values, separated by bars. The page fills
        // its lists from these lines while it is constructed, so they must stand here before
        // make_unique; a later change needs a call of RiempiCmbSwtch.
        state.startup.config.ConfigLines = {"[Rpm di commutazione]", "0|1200|1500", "[Temperatura di commutazione]",
                                            "-10|20|30",             "[Ritardo commutazione s]", "0|5|10",
                                            "[Num Bobine]",          "1|2|4",      "[Forza commutazione s]",
                                            "2|5",                   "[Riscaldamento iniettori]", "5|10|20"};
        listOnePreset(state.startup.config);
        page = std::make_unique<FRM_VEPCommutazione>(state);
        page->resize(800, 467);
        page->show();
        QApplication::processEvents();
    }
    ~ChangeoverPageTest() override { page.reset(); }

    // A reference into the link data itself: a write is there at once, but the page shows it only
    // after the next AggiornaSelezioni.
    qint32& b3(int i) { return state.link.EcuBlocks[3].Values[i]; }
    qint32& b6(int i) { return state.link.EcuBlocks[6].Values[i]; }
    int itemOf(C c, const QString& t) const { return page->combo(c)->findText(t); }

    // A real clock, because the held-key test has to wait for a timer to fire.
    RealClock clock;
    RecordingPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    RecordingWindow window;
    std::unique_ptr<FRM_VEPCommutazione> page;
};

// Separates the two ways a list changes: a refresh selects items without posting, while a user's
// pick posts even when the chosen item is already the one shown.
TEST_F(ChangeoverPageTest, ARefreshPostsNothingAndEveryPickPostsEvenTheShownOne)
{
    page->AggiornaSelezioni();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_FALSE(page->Refreshing);
    EXPECT_EQ(page->combo(C::SwtchRpm)->currentIndex(), 0);
    EXPECT_EQ(page->combo(C::NumCilindri)->count(), 8);
    EXPECT_EQ(page->combo(C::TempZero)->currentText(), "2");

    const int item = itemOf(C::SwtchRpm, "1500");
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits that signal itself.
    page->combo(C::SwtchRpm)->setCurrentIndex(item);
    emit page->combo(C::SwtchRpm)->activated(item);
    EXPECT_EQ(state.link.PendingRequest, 7);
    // A ParamPatch holds a value, a field index and a bit mask, with mask 0 for the whole field.
    // The 1500 item goes out as 10013 to both field 3 and field 35, so one pick has to stage the
    // two together.
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{10013, 3, 0}, {10013, 35, 0}}));
    state.link.PendingRequest = 0;
    state.requests.Block3Patches = emptyPatchList();
    emit page->combo(C::SwtchRpm)->activated(item);
    EXPECT_EQ(state.link.PendingRequest, 7);
}

// While Refreshing is true a change counts as the program's own and comboChosen posts nothing. A
// refresh that finds the flag already set must leave it set, or the rest of the outer refresh
// would be taken for user picks.
TEST_F(ChangeoverPageTest, ANestedRefreshLeavesTheFlagToTheOuterOne)
{
    page->Refreshing = true;
    page->AggiornaSelezioni();
    EXPECT_TRUE(page->Refreshing);
    page->comboChosen(C::SwtchRpm, 1);
    EXPECT_EQ(state.link.PendingRequest, 0);
    page->Refreshing = false;
}

// The list starts at 1, so item 5 means 6 cylinders: the accepted pick puts 6 in field 1 of
// Block3Edit and in CylinderSetupIndex. With request 13 running, the same pick must leave both the
// edit copy and the setup mode untouched.
TEST_F(ChangeoverPageTest, ACylinderCountWhileARequestRunsChangesNoSetUp)
{
    state.link.PendingRequest = 13;
    // A copy, so that the whole value list can be compared after the refused pick.
    const EcuBlock before = state.session.Block3Edit;
    page->AggiornaSelezioni();
    page->comboChosen(C::NumCilindri, 5);
    EXPECT_EQ(state.session.Block3Edit.Values, before.Values);
    EXPECT_EQ(state.requests.CylinderSetupMode, CylinderSetupModes::Idle);

    state.link.PendingRequest = 0;
    page->comboChosen(C::NumCilindri, 5);
    EXPECT_EQ(state.link.PendingRequest, 13);
    EXPECT_EQ(state.requests.CylinderSetupMode, CylinderSetupModes::CylinderCount);
    EXPECT_EQ(state.requests.CylinderSetupIndex, 6);
    EXPECT_EQ(state.requests.CylinderSetupKind, 3);
    EXPECT_EQ(state.session.Block3Edit.Values[1], 6);
}

TEST_F(ChangeoverPageTest, KeyOnRefusesTheCylinderCountWithABox)
{
    // Bit 0 of this field means key on. Item 2, 3 cylinders, is then answered with a critical box
    // and the list goes back to the stored 4.
    state.link.EcuBlocks[1].Values[37] = 1;
    page->AggiornaSelezioni();
    page->comboChosen(C::NumCilindri, 2);
    EXPECT_EQ(state.link.PendingRequest, 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
    EXPECT_EQ(page->combo(C::NumCilindri)->currentText(), "4");
}

// The range check has to come before the curve is moved. With 30 stored, -10 is refused: the
// points keep their temperatures and the list returns to 30. Then 20 is accepted: the point at
// index 4 goes from 0 to 20, and the first point follows by the same 20 degrees, from -20 to 0.
TEST_F(ChangeoverPageTest, ATemperatureTheFieldCannotHoldPostsAndShiftsNothing)
{
    b3(33) = 0x04;
    b3(2) = 30;
    page->AggiornaSelezioni();
    page->comboChosen(C::SwtchTemp, itemOf(C::SwtchTemp, "-10"));
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(b6(4), 0);
    EXPECT_EQ(page->combo(C::SwtchTemp)->currentText(), "30");

    page->comboChosen(C::SwtchTemp, itemOf(C::SwtchTemp, "20"));
    EXPECT_EQ(state.link.PendingRequest, 16);
    EXPECT_EQ(b6(4), 20); // the anchor point takes the temperature
    EXPECT_EQ(b6(0), 0);
}

// An item beyond what the ECU's field holds is the installer's list gone
// wrong: picked with the keys, it is refused with the beep, posts nothing and
// the list shows the stored value again.
TEST_F(ChangeoverPageTest, AnItemItsFieldCannotHoldIsRefusedWithABeep)
{
    // The last item of each added line is the one its field cannot hold: 80000 and 300, next to
    // the stored 1000 and 255, which still fit. The heating section is already among the fixture's
    // lines, and the test relies on this second one reaching the list, since only it contains 255.
    state.startup.config.ConfigLines << "[Piedistallo Tempo Inj minimo us]" << "504|1000|80000"
                                     << "[Riscaldamento iniettori]" << "20|255|300";
    page->RiempiCmbSwtch(state.startup.config.ConfigLines);
    b3(36) = 1000;
    state.link.EcuBlocks[15].Values[71] = 255;
    int beeps = 0;
    // Counts beeps instead of sounding them. The lambda refers to a local variable, so no further
    // key may reach the page once the test body has ended.
    page->setBeeper([&] { ++beeps; });
    page->AggiornaSelezioni();
    const struct {
        C combo;
        // These are display texts: the stored 1000 microseconds are listed as 1.
        const char* shown;
    } cases[] {{C::MinOn, "1"}, {C::RiscaInj, "255"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        QComboBox* box = page->combo(c.combo);
        ASSERT_EQ(box->currentText(), c.shown);
        box->setFocus();
        // An arrow key on a closed list moves by one item and emits activated, so it takes the
        // same route as a mouse pick. Down goes from the stored value to the oversized item, Up to
        // the item before it.
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(state.link.PendingRequest, 0);
        EXPECT_EQ(state.requests.Block3Patches, emptyPatchList());
        EXPECT_EQ(state.requests.Block15Patches, emptyPatchList());
        EXPECT_EQ(box->currentText(), c.shown);
        EXPECT_TRUE(prompts.shown.isEmpty());
        beeps = 0;
        // The item before it still goes out.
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

// This pick does two separate things. It sets the delays in the grid and builds a new frame, which
// happens even with request 7 pending; only the posting is held back, so PendingRequest stays 7.
TEST_F(ChangeoverPageTest, TheDelayListSetsEveryDelayAndReplacesTheFrameEvenWhenRefused)
{
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::SwtchRitardo)->currentText(), "5");
    state.link.PendingRequest = 7;
    page->comboChosen(C::SwtchRitardo, itemOf(C::SwtchRitardo, "10"));
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(page->grid().TextMatrix(1, 8), "10");
    const QByteArray frame = state.requests.ChangeoverDelayFrame;
    // A point takes four bytes of the frame, and its delay starts at byte 6 + 4k: bytes 6 and 7
    // for the first point, 14 and 15 for the third.
    ASSERT_EQ(frame.size(), 37);
    EXPECT_EQ(quint8(frame[6]), 0xE8); // 10000 ms in tens: 0x03E8, low byte first
    EXPECT_EQ(quint8(frame[7]), 0x03);
}

// Pressing the key starts a hold: the cell steps at once and then on a timer, and the grid alone
// changes. The write, request 14, goes out once when the hold ends, whichever way it ends, so that
// a long hold does not post a request at each step.
TEST_F(ChangeoverPageTest, AHeldPlusKeyStepsUntilFocusLeavesThenWritesOnce)
{
    page->CmdSwtchRitardo_Click();
    page->AggiornaSelezioni();
    page->grid().setSelection(1, 3, 1, 3);
    page->GrdTemp->setFocus();
    // With Shift a step is ten, so 5 becomes 15 here and 25 at the first timer step. The unshifted
    // Equal key further down steps by one, from 25 to 26.
    key(*page->GrdTemp, QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_TRUE(page->stepping());
    EXPECT_EQ(page->grid().TextMatrix(1, 3), "15");
    // The platform sends repeated press and release pairs for a held key. Were the repeated
    // release taken as the real one, the hold would end here and write too early.
    key(*page->GrdTemp, QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, true); // repeat ignored
    key(*page->GrdTemp, QEvent::KeyRelease, Qt::Key_Plus, Qt::ShiftModifier, true);
    EXPECT_TRUE(page->stepping());
    // One step of the held key; the focus leaving stops the timer before
    // it can step again, however late the step came.
    QElapsedTimer held;
    held.start();
    while (page->grid().TextMatrix(1, 3) == "15" && held.elapsed() < 10000)
        clock.pumpEvents(10);
    // The loop leaves as soon as the cell changes and gives up after ten seconds, so the test does
    // not depend on the timer's interval.
    EXPECT_EQ(page->grid().TextMatrix(1, 3), "25");
    EXPECT_EQ(state.link.PendingRequest, 0);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(page->GrdTemp, &out);
    EXPECT_FALSE(page->stepping());
    EXPECT_EQ(state.link.PendingRequest, 14);
    // Puts the third point's delay together, low byte at 14 and high byte at 15. It is sent in
    // units of 10 ms, so 25 s travels as 2500.
    const qint32 ms = (quint8(state.requests.ChangeoverDelayFrame[15]) << 8) | quint8(state.requests.ChangeoverDelayFrame[14]);
    EXPECT_EQ(ms * 10, 25000);

    // The window losing the focus ends a hold as well.
    state.link.PendingRequest = 0;
    key(*page->GrdTemp, QEvent::KeyPress, Qt::Key_Equal);
    EXPECT_TRUE(page->stepping());
    // Sent to the page and not to the grid, as the hold has to end even if the grid gets no event
    // of its own.
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(page.get(), &deactivated);
    EXPECT_FALSE(page->stepping());
    EXPECT_EQ(state.link.PendingRequest, 14);
    EXPECT_EQ(page->grid().TextMatrix(1, 3), "26");
}

// Column 2 is the second point, at -10, and one Shift step of ten brings it to -20. Here the hold
// ends in the plain way, by a release without the repeat mark, which stops the stepping and posts.
TEST_F(ChangeoverPageTest, MinusOnATemperatureStopsAtItsLimitAndTheReleaseWrites)
{
    page->AggiornaSelezioni();
    page->grid().setSelection(0, 2, 0, 2);
    key(*page->GrdTemp, QEvent::KeyPress, Qt::Key_Minus, Qt::ShiftModifier);
    EXPECT_EQ(page->grid().TextMatrix(0, 2), "-20");
    key(*page->GrdTemp, QEvent::KeyRelease, Qt::Key_Minus, Qt::ShiftModifier);
    EXPECT_FALSE(page->stepping());
    EXPECT_EQ(state.link.PendingRequest, 14);
}

// The second point's delay is 20 s, and 10 entered as a percentage adds a tenth of it: 20 + 2 =
// 22.
TEST_F(ChangeoverPageTest, EnterAppliesThePercentToTheCell)
{
    b6(3) = 20000;
    page->AggiornaSelezioni();
    page->grid().setSelection(1, 2, 1, 2);
    // Has to be scheduled before the Return key goes in: the dialog runs its own event loop while
    // that key is handled, so code after the key call cannot reach it. The timer fires inside that
    // loop, finds the visible dialog among the top-level widgets and fills it in.
    QTimer::singleShot(50, page.get(), [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<FrmEnterValue*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            dialog->OptTipoOper(1)->setChecked(true);
            dialog->TxtValue()->setText(QStringLiteral("10"));
            // Return in the text box confirms the dialog, which ends its loop and lets the key
            // call below return.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(dialog->TxtValue(), &enter);
        }
    });
    key(*page->GrdTemp, QEvent::KeyPress, Qt::Key_Return);
    key(*page->GrdTemp, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(page->grid().TextMatrix(1, 2), "22");
    EXPECT_EQ(state.link.PendingRequest, 14);
}

// Ctrl+Shift+Alt+X toggles the panel, and it works from a child list as well as from the page, so
// the keys must be caught before a list uses them. The same modifiers with A hide an open panel.
TEST_F(ChangeoverPageTest, HiddenPanelKeysAndEscape)
{
    const auto all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    keyStroke(*page, Qt::Key_X, all);
    EXPECT_FALSE(page->Frame1->isHidden());
    keyStroke(*page->combo(C::SwtchRpm), Qt::Key_X, all);
    EXPECT_TRUE(page->Frame1->isHidden());
    keyStroke(*page, Qt::Key_X, all);
    keyStroke(*page, Qt::Key_A, all);
    EXPECT_TRUE(page->Frame1->isHidden());
    key(*page->combo(C::SwtchRpm), QEvent::KeyPress, Qt::Key_Escape);
    key(*page->combo(C::SwtchRpm), QEvent::KeyRelease, Qt::Key_Escape);
    // Press and release of Escape together ask for page 16 once, not twice.
    EXPECT_EQ(window.pages, QList<int>({16}));
}

// The services list depends on bits of block 2, field 5. With 0x40 it has three items, the heater
// is selected and its button shows; with 0x60 it has two and selects none, and the button and the
// heater panel opened just before must both disappear.
TEST_F(ChangeoverPageTest, TheHeaterButtonFollowsTheServicesItem)
{
    state.link.EcuBlocks[2].Values[5] = 0x40; // the heater service
    page->AggiornaSelezioni();
    ASSERT_EQ(page->combo(C::Servizi)->count(), 3);
    EXPECT_EQ(page->combo(C::Servizi)->currentIndex(), 2);
    EXPECT_FALSE(page->CmdTempRiscalda->isHidden());
    page->CmdTempRiscalda_Click();
    EXPECT_FALSE(page->frmRiscaldatore->isHidden());

    state.link.EcuBlocks[2].Values[5] = 0x60; // marine engine: two items, no selection
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::Servizi)->count(), 2);
    EXPECT_EQ(page->combo(C::Servizi)->currentIndex(), -1);
    EXPECT_TRUE(page->CmdTempRiscalda->isHidden());
    EXPECT_TRUE(page->frmRiscaldatore->isHidden());
    EXPECT_EQ(state.link.PendingRequest, 0);

    emit page->combo(C::Servizi)->activated(0);
    EXPECT_EQ(state.link.PendingRequest, 25);
    // Choosing item 0 clears the heater bit, value 0 under mask 0x40, and resets field 33 of block
    // 15 in the same request.
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{0, 5, 0x40}}));
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0, 33, 0}}));
}

// A box stands for one bit of one field. In row 0, 0x81 ticks boxes 0 and 7 alone. The click on
// row 2, box 3 writes 1 under mask 8, that is bit 3, to field 33 of block 3.
TEST_F(ChangeoverPageTest, HiddenPanelBoxesShowTheBitsAndAClickWritesOne)
{
    state.link.EcuBlocks[2].Values[2] = 0x81;
    b3(4) = 12;
    page->AggiornaSelezioni();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(page->bitBox(0, k)->isChecked(), k == 0 || k == 7) << k;
    EXPECT_EQ(page->Text1->text(), "12");
    EXPECT_EQ(state.link.PendingRequest, 0);

    page->bitBox(2, 3)->click();
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{1, 33, 8}}));
    // A click has already changed the tick when the handler runs, so a refusal must set the box
    // back from the ECU's value.
    page->bitBox(1, 0)->click(); // pending: refused, the box shows the ECU's bit again
    EXPECT_FALSE(page->bitBox(1, 0)->isChecked());
    EXPECT_EQ(state.requests.Block2Patches, emptyPatchList());
}

// The lamp's colour comes from bit 7 of the field that also carries key on in bit 0, and it
// changes only when MonitorRiscInj runs. Whether the lamp is there at all comes from field 71 of
// block 15 at a refresh: 20 shows it, 127 hides it and selects the first item.
TEST_F(ChangeoverPageTest, TheHeatingLampFollowsBitSevenAtTheNextTick)
{
    state.link.EcuBlocks[15].Values[71] = 20;
    page->AggiornaSelezioni();
    EXPECT_FALSE(page->ImgRiscInj->isHidden());
    page->MonitorRiscInj();
    EXPECT_EQ(page->ImgRiscInj->fill(), QColor(0xE0, 0xE0, 0xE0));
    state.link.EcuBlocks[1].Values[37] = 0x80;
    page->MonitorRiscInj();
    EXPECT_EQ(page->ImgRiscInj->fill(), QColor(0x80, 0xFF, 0x80));
    state.link.EcuBlocks[15].Values[71] = 127;
    page->AggiornaSelezioni();
    EXPECT_TRUE(page->ImgRiscInj->isHidden());
    EXPECT_EQ(page->combo(C::RiscaInj)->currentIndex(), 0);
}

// With the key on, an injector type is staged only after a Yes. The No is tried first, so that
// PendingRequest still being 0 shows that nothing went out before the answer.
TEST_F(ChangeoverPageTest, KeyOnAsksBeforeAnInjectorTypeChange)
{
    TypeRecord t;
    t.Name = "Fast";
    // The 12 at index 1 is the id listed in InjectorComboIds, and the 77 at index 8 is the number
    // the accepted pick writes to field 0 of block 15. Both lists must be set before
    // FillCmbTipoInj.
    t.Values = {0, 12, 2100, 1400, 3100, 0, 0, 1003, 77, 0};
    state.startup.config.InjectorTypes = {t};
    state.startup.config.InjectorComboIds = {12};
    page->FillCmbTipoInj({"Fast"});
    state.link.EcuBlocks[1].Values[37] = 1;
    page->AggiornaSelezioni();

    prompts.answers = {UserPrompts::Answer::No};
    page->comboChosen(C::TipoInj, 0);
    EXPECT_EQ(state.link.PendingRequest, 0);
    ASSERT_EQ(prompts.shown.size(), 1);

    prompts.answers = {UserPrompts::Answer::Yes};
    page->comboChosen(C::TipoInj, 0);
    EXPECT_EQ(state.link.PendingRequest, 57);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{77, 0, 0}}));
}

// The sample dictionary and presets: the page's own texts and files.
class ChangeoverModesPageTest : public ChangeoverPageTest {
protected:
    // The base constructor has already built the page, so after the dictionary and presets are set
    // here, CaricaLingua and RiempiCmbSwtch must run again to bring texts and lists up to date.
    ChangeoverModesPageTest()
    {
        ClsLingue& d = state.language.LanguageDictionary;
        // Both paths have to be set before LoadDizionario reads the files.
        d.setPathDizionario(sourcePath("/install/lng/dmx.diz"));
        d.setPathAttualeLingua(sourcePath("/install/lng/dmx.con"));
        d.LoadDizionario();
        state.startup.paths.LanguageFolder = sourcePath("/install/lng");
        state.startup.paths.PresetSuffix = QStringLiteral(".xmx");
        ConfigData& c = state.startup.config;
        // Each preset covers a case: two ordinary ones, one whose file is gone and whose id is 0,
        // and one listed by its id only. That is why the name list has three items for four
        // presets.
        c.PresetNames = {"06 TORVIN LPG", "99 TORVIN GONE", "02 TORVIN CNG", "03 TORVIN_RETTA"};
        c.PresetConfigIndexes = {6, 0, 2, 3};
        c.PresetIsTorvin = {true, true, true, true};
        c.PresetIsBoat = {false, false, false, false};
        c.DefaultLpgPresetPath = sourcePath("/install/lng/06 TORVIN LPG.xmx");
        state.shell.AccessLevel = 4420;
        page->setWindowTitle("Main window");
        page->CaricaLingua();
        page->RiempiCmbSwtch(state.startup.config.ConfigLines);
    }
    QString pageText(int offset) const
    {
        // Finds the row of the page's own key and counts on from there, so the offsets stay right
        // if rows are added before that section.
        const ClsLingue& d = state.language.LanguageDictionary;
        return d.currentText(d.findEntry(QStringLiteral("[Frm_Config]"), 0) + offset);
    }
};

// The stored bits already break the rule, which must not bring up a box at a refresh. Only the
// pick does, and it clears the mode instead of setting it: value 0 under 0x10 in block 3 and under
// 0x40 in block 15, both sent by request 57.
TEST_F(ChangeoverModesPageTest, TheTurboMessageShowsOnlyForTheUsersPick)
{
    ASSERT_EQ(pageText(70), "MultiAir and turbo cannot be used together");
    b3(33) = 0x40; // turbo
    b3(50) = 0x10; // mode 2 already set
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::MultiAir)->count(), 3);
    EXPECT_EQ(page->combo(C::MultiAir)->currentIndex(), 2);
    EXPECT_EQ(page->lblMultiAir->text(), pageText(67));
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state.link.PendingRequest, 0);

    emit page->combo(C::MultiAir)->activated(2);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, pageText(70));
    EXPECT_EQ(prompts.shown[0].title, state.edition.windowTitle);
    EXPECT_EQ(state.link.PendingRequest, 57);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{0, 50, 0x10}}));
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0, 5, 0x40}}));

    // Pending: the message still comes, nothing is staged.
    state.requests.Block3Patches = emptyPatchList();
    emit page->combo(C::MultiAir)->activated(2);
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(state.requests.Block3Patches, emptyPatchList());
}

// First the firmware lacks the Euro 6 feature: the pick gets a critical box of two texts and the
// list returns to item 0. With the feature present the request is posted first and the notice
// comes after it, so the third pick, made while 101 is pending, shows no notice.
TEST_F(ChangeoverModesPageTest, ValvetronicShowsItsNoticeOnceItIsPostedOrItsRefusal)
{
    state.link.EcuBlocks[2].Values[2] = 0x0C; // adaptivity and OBD, OBD not active
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = false;
    page->AggiornaSelezioni();
    emit page->combo(C::Valvetronik)->activated(1);
    EXPECT_EQ(state.link.PendingRequest, 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, pageText(74) + "\r\n" + pageText(75));
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
    EXPECT_EQ(prompts.shown[0].title, "Main window");
    EXPECT_EQ(page->combo(C::Valvetronik)->currentIndex(), 0);

    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = true;
    emit page->combo(C::Valvetronik)->activated(1);
    EXPECT_EQ(state.link.PendingRequest, 101);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{1, 5, 0x08}}));
    EXPECT_EQ(state.requests.Block20Patches, (QList<ParamPatch> {{4, 0, 0x04}}));
    ASSERT_EQ(prompts.shown.size(), 2);
    // This text is taken by its row in the whole dictionary, not by an offset from the page's key.
    EXPECT_EQ(prompts.shown[1].text, state.language.LanguageDictionary.currentText(76));
    EXPECT_EQ(prompts.shown[1].icon, UserPrompts::Icon::Information);

    // A refused post shows no notice.
    emit page->combo(C::Valvetronik)->activated(1);
    EXPECT_EQ(prompts.shown.size(), 2);
}

// Item 2 needs both bits of field 50, 0x08 and 0x40, together 0x48. With 0x40 alone no item
// matches, so nothing is selected and the degrees list is hidden.
TEST_F(ChangeoverModesPageTest, HybridTakesThePresetTemperatureAndTheListsFollowTheBits)
{
    b3(50) = 0x48;
    b3(56) = 25;
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::StartStopHybrid)->currentIndex(), 2);
    state.shell.AccessLevel = 4369;
    page->AggiornaSelezioni();
    EXPECT_FALSE(page->combo(C::HybridGradi)->isHidden());
    b3(50) = 0x40;
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::StartStopHybrid)->currentIndex(), -1);
    EXPECT_TRUE(page->combo(C::HybridGradi)->isHidden());

    emit page->combo(C::StartStopHybrid)->activated(2);
    EXPECT_EQ(state.link.PendingRequest, 7);
    LinkData& link = state.link;
    qint32 preset = 0;
    // The expected temperature is read from the same preset file, so the test holds if the
    // preset's value is edited.
    ASSERT_TRUE(ReadFileBlockParameter(link, 3, state.startup.config.DefaultLpgPresetPath, "[BLK_3]", 56, preset));
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{1, 50, 0x08}, {1, 50, 0x40}, {preset, 56, 0}}));

    // No preset to read: the stored temperature stays.
    state.link.PendingRequest = 0;
    state.startup.config.DefaultLpgPresetPath = QStringLiteral("/nowhere/none.xmx");
    emit page->combo(C::StartStopHybrid)->activated(2);
    // Two patches and not five: a new post replaces the earlier list instead of adding to it.
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{1, 50, 0x08}, {1, 50, 0x40}}));
}

// The stored id in block 15, field 47 is looked up among the ids of the presets. Then three picks
// follow: one whose file is gone, one cancelled and one confirmed. Only the last may post, name
// the file to load and clear the caption suffix.
TEST_F(ChangeoverModesPageTest, ASystemConfigurationIsMatchedByItsFileAndLoadedAfterTheQuestion)
{
    QComboBox* box = page->combo(C::ConfSistema);
    ASSERT_EQ(box->count(), 3);
    state.link.EcuBlocks[15].Values[47] = 2;
    page->AggiornaSelezioni();
    EXPECT_EQ(box->currentText(), "02 TORVIN CNG");
    EXPECT_EQ(page->combo(C::ConfSistemaId)->currentText(), "2");
    // A line preset is listed by its id alone.
    state.link.EcuBlocks[15].Values[47] = 3;
    page->AggiornaSelezioni();
    EXPECT_EQ(page->combo(C::ConfSistemaId)->currentText(), "3");
    EXPECT_EQ(box->currentIndex(), -1);
    // The deleted preset's id would be 0: it never matches.
    state.link.EcuBlocks[15].Values[47] = 0;
    page->AggiornaSelezioni();
    EXPECT_EQ(box->currentIndex(), -1);

    state.session.CaptionSuffix = " - car.xmx";
    // The box is answered with Ok, so the missing file alone keeps this pick from posting.
    prompts.answers = {UserPrompts::Answer::Ok};
    emit box->activated(1); // the deleted one
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(box->currentIndex(), -1);

    prompts.answers = {UserPrompts::Answer::Cancel};
    emit box->activated(0);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].title, state.edition.windowTitle);
    EXPECT_EQ(prompts.shown[1].text, state.language.LanguageDictionary.currentText(61));
    EXPECT_EQ(state.session.CaptionSuffix, " - car.xmx");

    prompts.answers = {UserPrompts::Answer::Ok};
    emit box->activated(0);
    EXPECT_EQ(state.link.PendingRequest, 18);
    // The path is the language folder, the preset's name and the preset suffix joined together.
    EXPECT_EQ(state.session.ConfigFileToLoad,
              sourcePath("/install/lng/06 TORVIN LPG.xmx"));
    EXPECT_TRUE(state.session.CaptionSuffix.isEmpty());
}

// Reads the captions through the FRM_VEPCommutazioneOps interface, the way code that does not know
// the widget gets them.
TEST_F(ChangeoverModesPageTest, TheNoticeCaptionsAreThePagesOwn)
{
    const FRM_VEPCommutazioneOps& ops = *page;
    EXPECT_EQ(ops.lblNumCilindriCaption(), pageText(16));
    EXPECT_EQ(ops.LblSwtchTempCaption(), pageText(8));
    EXPECT_EQ(ops.LblEmergenzaCaption(), pageText(5));
    state.link.EcuBlocks[5].Values[6] = 4;
    page->AggiornaSelezioni();
    EXPECT_EQ(ops.CmbNumCilindriFirstItem(), "1");
}

// A box during which the session tick posts its block read.
class PostingPrompts final : public UserPrompts {
public:
    // Agrees to every question, but a request appears while the box is open. A handler that
    // checked PendingRequest only before asking would go on and overwrite it.
    Answer showMessage(const QString&, const QString&, Icon, Buttons buttons) override
    {
        ++shown;
        // Without a link the box just answers; the tests set it after construction so that a box
        // shown while the page loads posts nothing.
        if (link)
            link->PendingRequest = 2;
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    LinkData* link = nullptr;
    int shown = 0;
};

// A handler has to check PendingRequest again after its question. Both the injector type and the
// system configuration get a yes here, yet request 2 must survive and the patches, the file to
// load and the caption suffix must stay as they were.
TEST(ChangeoverPageQuestions, ARequestPostedWhileTheQuestionIsOpenStagesNothing)
{
    RealClock clock;
    PostingPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    FakeClock loadClock;
    SilentPrompts quiet;
    ASSERT_TRUE(
        LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"), state.link, loadClock, quiet)
            .ok);
    for (EcuBlock& b : state.link.EcuBlocks)
        b.Values = QList<qint32>(b.FieldTypes.size(), 0);
    TypeRecord t;
    t.Name = "Fast";
    t.Values = {0, 12, 2100, 1400, 3100, 0, 0, 1003, 77, 0};
    state.startup.config.InjectorTypes = {t};
    state.startup.config.InjectorComboIds = {12};
    state.startup.config.PresetNames = {"06 TORVIN LPG"};
    state.startup.config.PresetConfigIndexes = {6};
    state.startup.config.PresetIsTorvin = {true};
    state.startup.config.PresetIsBoat = {false};
    state.startup.paths.LanguageFolder = sourcePath("/install/lng");
    state.startup.paths.PresetSuffix = QStringLiteral(".xmx");
    state.session.CaptionSuffix = "x";
    FRM_VEPCommutazione page(state);
    page.FillCmbTipoInj({"Fast"});
    state.link.EcuBlocks[1].Values[37] = 1; // key on: the type question
    prompts.link = &state.link;

    page.comboChosen(C::TipoInj, 0);
    EXPECT_EQ(prompts.shown, 1);
    EXPECT_EQ(state.link.PendingRequest, 2);
    EXPECT_EQ(state.requests.Block3Patches, emptyPatchList());
    EXPECT_EQ(state.requests.Block15Patches, emptyPatchList());

    // Without this the second pick would be refused before its question, and the case would not be
    // tested.
    state.link.PendingRequest = 0;
    page.comboChosen(C::ConfSistema, 0);
    EXPECT_EQ(prompts.shown, 2);
    EXPECT_EQ(state.link.PendingRequest, 2);
    EXPECT_TRUE(state.session.ConfigFileToLoad.isEmpty());
    EXPECT_EQ(state.session.CaptionSuffix, "x");
}

// A section name with no line after it must not be read past the end: its list stays empty, one
// error box appears, and the sections before it keep their items.
TEST(ChangeoverPageLoad, AKeyOnTheLastLineGivesOneErrorBox)
{
    RealClock clock;
    RecordingPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
    state.startup.config.ConfigLines = {"[Rpm di commutazione]", "1000", "[Num Bobine]"};
    // A preset is listed so that the missing-preset error does not add a second box.
    listOnePreset(state.startup.config);
    FRM_VEPCommutazione page(state);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains("Error 002"));
    EXPECT_EQ(page.combo(C::NumBobine)->count(), 0);
    EXPECT_EQ(page.combo(C::SwtchRpm)->count(), 1);
    page.AggiornaSelezioni(); // blocks without values: every section skipped
    EXPECT_FALSE(page.Refreshing);
}

// The error belongs to each filling of the lists, not to the page's first load. It leaves the
// other lists usable: the rpm list still gets its one item while both configuration lists stay
// empty.
TEST(ChangeoverPageLoad, WithoutPresetFilesEveryFillingShowsTheConfigErrorAndListsNoConfiguration)
{
    RealClock clock;
    RecordingPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
    state.startup.config.ConfigLines = {"[Rpm di commutazione]", "1000"};
    FRM_VEPCommutazione page(state);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains("Error 002"));
    EXPECT_TRUE(prompts.shown[0].text.contains("Config error"));
    EXPECT_EQ(page.combo(C::ConfSistema)->count(), 0);
    EXPECT_EQ(page.combo(C::ConfSistemaId)->count(), 0);
    EXPECT_EQ(page.combo(C::SwtchRpm)->count(), 1);
    // Again at the next filling (a login, a language change), and none once a preset is there.
    page.RiempiCmbSwtch(state.startup.config.ConfigLines);
    EXPECT_EQ(prompts.shown.size(), 2);
    listOnePreset(state.startup.config);
    page.RiempiCmbSwtch(state.startup.config.ConfigLines);
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(page.combo(C::ConfSistema)->count(), 1);
}

} // namespace
