// The Monitor page on the slowest link the program serves: its live reads
// follow one another without a gap, and the navigation bar must still take
// the installer's clicks.

#include "editions/edition.h"
#include "forms/page_ids.h"
#include "program/program_state.h"
#include "support/stand_in_window.h"
#include "ui/controls/lv_button.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/mdi_frm.h"

#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

constexpr int MonitorButton = 1;
constexpr int FirmwareButton = 6;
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
