// Runs under a bare X server without a window manager (see CMakeLists.txt).
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "ui/shell/mdi_frm.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

// Without a window manager nothing carries out a request to maximize, so the window has to take
// the available size itself. Nothing draws a frame around it either, so both sizes must be equal
// to the available one.
TEST(MainWindowOnABareXServer, FillsTheScreensAvailableRoom)
{
    // Under another platform plugin the sizes would prove nothing about X, so the test stops here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    state.link.EcuBlocks = sizedBlocks(100);
    auto window = CreateMainWindow(state);
    window->setTicksRunOnTimers(false);
    window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
    window->Load();
    QApplication::processEvents();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().size(), available.size());
    EXPECT_EQ(window->size(), available.size());
}
