// The Monitor page on the slowest link the program serves: its live reads
// follow one another without a gap, and the navigation bar must still take
// the installer's clicks, also after a pop-up that held the bar has gone.

#include "editions/edition.h"
#include "forms/page_ids.h"
#include "program/program_state.h"
#include "support/stand_in_window.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/controls/child_window.h"
#include "ui/controls/lv_button.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/mdi_frm.h"
#include "ui/shell/param_bar_form.h"
#include "ui/strategy/frm_vepgestione.h"

#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

constexpr int ParametersButton = 0;
constexpr int MonitorButton = 1;
constexpr int FirmwareButton = 6;
constexpr int ParamBarMapButton = 2;
constexpr int ParamBarStrategyButton = 3;
constexpr int ParamBarDiagnosisButton = 6;
constexpr int GenerousLimitMs = 60000;

bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

// A click as the platform delivers it: to the top-level window at the
// button's place, so whatever stands there or has the button disabled
// gets it as a person's click would.
void clickThroughWindow(QWidget& button)
{
    QWidget* top = button.window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint at = button.mapTo(top, button.rect().center());
    QTest::mouseMove(handle, at);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
}

enum class Way { StartMenuWhileReading, StartMenuOnline, TopBarOnline, TopBarWhileReading };

constexpr const char* SlowReplies = "[wire]\nlatency_ms = 40\n";
// The slow replies on a slow wire too: the download lasts seconds.
constexpr const char* SlowWire = "[wire]\nlatency_ms = 40\nbaud = 9600\n";

struct SlowLinkCase {
    const char* name;
    Edition (*edition)();
    Way way;
    const char* settings = SlowReplies;
};

void PrintTo(const SlowLinkCase& c, std::ostream* os) { *os << c.name; }

class MonitorOnSlowLink : public StandInWindowTest, public ::testing::WithParamInterface<SlowLinkCase> {
protected:
    FRM_VEPMenu& startMenu() { return *static_cast<FRM_VEPMenu*>(window->form(ShellForm::FRM_VEPMenu)); }
    FRM_VEPMenuTop2& mainBar() { return *static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2)); }
    bool online() const { return state->session.SessionState == SessionStates::Online; }
    bool onPage(qint32 page) const { return state->shell.CurrentPage == page; }
    bool reading() const { return window->form(ShellForm::FRM_VEPPortSearch)->isVisible(); }
    bool firmwarePageOpen() const
    {
        return onPage(Pages::Firmware) && window->form(ShellForm::FrmFirmware)->isVisible();
    }
    bool monitorPageOpen() const
    {
        return onPage(Pages::Home) && window->form(ShellForm::FRM_VEPMain)->isVisible();
    }
};

} // namespace

TEST_P(MonitorOnSlowLink, TheNavigationBarOpensTheFirmwarePage)
{
    const SlowLinkCase& c = GetParam();
    startProgram(c.edition(), c.settings);
    ASSERT_TRUE(waitFor([&] { return startMenu().isVisible(); }, GenerousLimitMs));
    switch (c.way) {
    case Way::StartMenuWhileReading: {
        // The connection runs inside one session tick, which keeps events
        // running: a timer's click lands in the middle of it.
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!clicked && reading()) {
                clicked = true;
                clickThroughWindow(*startMenu().BUT_Round[MonitorButton]);
            }
        });
        watch.start(20);
        ASSERT_TRUE(waitFor([&] { return clicked && online(); }, GenerousLimitMs));
        break;
    }
    case Way::StartMenuOnline:
        ASSERT_TRUE(waitFor([&] { return online(); }, GenerousLimitMs));
        clickThroughWindow(*startMenu().BUT_Round[MonitorButton]);
        break;
    case Way::TopBarOnline:
        ASSERT_TRUE(waitFor([&] { return online(); }, GenerousLimitMs));
        clickThroughWindow(*startMenu().BUT_Round[FirmwareButton]);
        ASSERT_TRUE(waitFor([&] { return onPage(Pages::Firmware); }, GenerousLimitMs));
        clickThroughWindow(*mainBar().button(MonitorButton));
        break;
    case Way::TopBarWhileReading: {
        // Both clicks land while the download still runs: the start menu's
        // Monitor, then the top bar's firmware button on the Monitor page.
        bool monitorClicked = false;
        bool firmwareClicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!reading())
                return;
            if (!monitorClicked) {
                monitorClicked = true;
                clickThroughWindow(*startMenu().BUT_Round[MonitorButton]);
            } else if (!firmwareClicked && monitorPageOpen()) {
                firmwareClicked = true;
                clickThroughWindow(*mainBar().button(FirmwareButton));
            }
        });
        watch.start(20);
        ASSERT_TRUE(waitFor([&] { return firmwareClicked; }, GenerousLimitMs));
        EXPECT_TRUE(waitFor([&] { return firmwarePageOpen(); }, GenerousLimitMs));
        EXPECT_TRUE(waitFor([&] { return online(); }, GenerousLimitMs));
        return;
    }
    }
    ASSERT_TRUE(waitFor([&] { return monitorPageOpen(); }, GenerousLimitMs));
    ASSERT_TRUE(waitFor([&] { return online(); }, GenerousLimitMs));
    // The live reads have taken the link over by now.
    waitFor([] { return false; }, 1000);
    clickThroughWindow(*mainBar().button(FirmwareButton));
    EXPECT_TRUE(waitFor([&] { return firmwarePageOpen(); }, GenerousLimitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MonitorOnSlowLink,
    ::testing::Values(SlowLinkCase{"FirstEditionStartMenuWhileReading", makeFirstEdition, Way::StartMenuWhileReading},
                      SlowLinkCase{"FirstEditionTopBarOnline", makeFirstEdition, Way::TopBarOnline},
                      SlowLinkCase{"SecondEditionStartMenuOnline", makeSecondEdition, Way::StartMenuOnline},
                      SlowLinkCase{"FirstEditionSlowWireTopBarWhileReading", makeFirstEdition,
                                   Way::TopBarWhileReading, SlowWire},
                      SlowLinkCase{"SecondEditionSlowWireStartMenuOnline", makeSecondEdition,
                                   Way::StartMenuOnline, SlowWire}),
    [](const ::testing::TestParamInfo<SlowLinkCase>& info) { return std::string(info.param.name); });

namespace {

struct PopUpCase {
    const char* name;
    int paramBarButton;                  // the page that opens the pop-up
    LvButton* (*opener)(MDIFrm& window); // its button there
    ShellForm popUp;
    QWidget* (*closeBox)(QWidget& popUp);
};

void PrintTo(const PopUpCase& c, std::ostream* os) { *os << c.name; }

LvButton* injectorOpener(MDIFrm& window)
{
    return static_cast<FRM_VEPDiagnosi*>(window.form(ShellForm::FRM_VEPDiagnosi))->CmdSwtchRitardo;
}

LvButton* sequenceOpener(MDIFrm& window)
{
    return static_cast<FRM_VEPGestione*>(window.form(ShellForm::FRM_VEPGestione))->CmdSeqInj;
}

// The map button opens the full or the simplified map, as the map says.
LvButton* compensationOpener(MDIFrm& window)
{
    auto* simplifiedMap = static_cast<FRM_VEPCarburazione*>(window.form(ShellForm::FRM_VEPCarburazione));
    LvButton* simplified = simplifiedMap->CmdTableComp;
    LvButton* full = static_cast<FrmMatrix*>(window.form(ShellForm::FrmMatrix))->CmdTableComp;
    return simplified->isVisible() ? simplified : full;
}

QWidget* childWindowCloseBox(QWidget& popUp) { return dynamic_cast<ChildWindow&>(popUp).closeBox(); }
QWidget* compensationCloseBox(QWidget& popUp) { return static_cast<FrmCompensa&>(popUp).closeButton; }

class PopUpThenMonitor : public StandInWindowTest, public ::testing::WithParamInterface<PopUpCase> {
protected:
    FRM_VEPMenu& startMenu() { return *static_cast<FRM_VEPMenu*>(window->form(ShellForm::FRM_VEPMenu)); }
    ParamBarForm& paramBar() { return *dynamic_cast<ParamBarForm*>(window->form(ShellForm::ParamTopBar)); }
    FRM_VEPMenuTop2& mainBar() { return *static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2)); }
    bool onPage(qint32 page) const { return state->shell.CurrentPage == page; }
    bool online() const { return state->session.SessionState == SessionStates::Online; }
    // The session tick is in an exchange with the ECU: a request's or a live read's.
    bool exchangeRunning() const { return state->session.Timer1Busy == 1; }
};

} // namespace

// The pop-ups hold the pages and both bars while they are up. Closed by the
// close box in the middle of the link's work, they give everything back: on
// the Monitor page, whose reads then run back to back, the top bar still
// opens the firmware page.
TEST_P(PopUpThenMonitor, TheTopBarIsUsableAgainOnTheMonitorPage)
{
    const PopUpCase& c = GetParam();
    startProgram(makeFirstEdition(), SlowReplies);
    ASSERT_TRUE(waitFor([&] { return startMenu().isVisible() && online(); }, GenerousLimitMs));
    clickThroughWindow(*startMenu().BUT_Round[ParametersButton]);
    ASSERT_TRUE(waitFor([&] { return paramBar().isVisible(); }, GenerousLimitMs));
    clickThroughWindow(*paramBar().button(c.paramBarButton));
    ASSERT_TRUE(waitFor([&] { return c.opener(*window)->isVisible() && c.opener(*window)->isEnabled(); },
                        GenerousLimitMs));
    clickThroughWindow(*c.opener(*window));
    QWidget& popUp = *window->form(c.popUp);
    ASSERT_TRUE(waitFor([&] { return popUp.isVisible(); }, GenerousLimitMs));
    ASSERT_FALSE(mainBar().isEnabled());

    // The close lands in the middle of an exchange.
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed && exchangeRunning()) {
            closed = true;
            clickThroughWindow(*c.closeBox(popUp));
        }
    });
    watch.start(5);
    ASSERT_TRUE(waitFor([&] { return closed && !popUp.isVisible(); }, GenerousLimitMs));
    watch.stop();

    // Esc leads from the diagnosis page to the start menu even when no
    // control of the window has the keyboard.
    clickThroughWindow(*paramBar().button(ParamBarDiagnosisButton));
    ASSERT_TRUE(waitFor([&] { return onPage(Pages::Diagnosis); }, GenerousLimitMs));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return onPage(Pages::StartMenu) && startMenu().isVisible(); }, GenerousLimitMs));
    clickThroughWindow(*startMenu().BUT_Round[MonitorButton]);
    ASSERT_TRUE(waitFor([&] { return onPage(Pages::Home); }, GenerousLimitMs));
    waitFor([] { return false; }, 1000);
    clickThroughWindow(*mainBar().button(FirmwareButton));
    EXPECT_TRUE(waitFor([&] { return onPage(Pages::Firmware) && window->form(ShellForm::FrmFirmware)->isVisible(); },
                        GenerousLimitMs));
}

INSTANTIATE_TEST_SUITE_P(
    PopUps, PopUpThenMonitor,
    ::testing::Values(PopUpCase{"InjectorPopUp", ParamBarDiagnosisButton, injectorOpener, ShellForm::FrmInjSetPopUp,
                                childWindowCloseBox},
                      PopUpCase{"SequencePopUp", ParamBarStrategyButton, sequenceOpener, ShellForm::FrmSeqInj,
                                childWindowCloseBox},
                      PopUpCase{"CompensationTables", ParamBarMapButton, compensationOpener, ShellForm::FrmCompensa,
                                compensationCloseBox}),
    [](const ::testing::TestParamInfo<PopUpCase>& info) { return std::string(info.param.name); });
