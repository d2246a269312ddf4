#pragma once

// The real main window on the stand-in: the edition's whole staged install
// tree, the program's own start routine, and the user's close at the end.
//
//   StandInWindow program;
//   ASSERT_TRUE(program.start(makeFirstEdition(), "[port0]\nserve = sim\n", clock, prompts));
//   ASSERT_TRUE(StandIn::waitFor([&] { return program.state().session.SessionState == 2; }, 60000));
//   program.window->SelezioneScheda(0);
//   program.close();                                   // also done when the object goes
//
// StandInWindowTest is the test fixture around it. The start routine starts
// the session timers; the first session tick runs
// at the first pumped event, so forms registered right after start() are
// there for it.

#include "support/stand_in.h"

#include "program/start_routine.h"
#include "ui/shell/mdi_frm.h"

#include <functional>
#include <memory>

class StandInWindow {
public:
    ~StandInWindow() { close(); }

    // Stages the tree with `settings` added to its linkserver.ini, lets
    // `beforeStart` change the staged files, makes the main window and runs
    // the start routine.
    bool start(const Edition& edition, const QByteArray& settings, Clock& clock, UserPrompts& prompts,
               const std::function<void(const StandIn&)>& beforeStart = {})
    {
        if (!standIn.stage({.settings = settings, .wholeTree = true, .edition = edition}))
            return false;
        if (beforeStart)
            beforeStart(standIn);
        standIn.state = std::make_unique<ProgramState>(standIn.edition(), clock, prompts);
        window = CreateMainWindow(*standIn.state);
        StartEnvironment environment;
        environment.programFolder = standIn.bin();
        environment.ownFileName = edition.programName;
        environment.systemFont = [](QString& name, quint8& charset) {
            name = QStringLiteral("DejaVu Sans");
            charset = 0;
            return true;
        };
        return Main(*standIn.state, environment);
    }

    // The user's close; the session tick then unloads the window, which
    // quits the link server.
    void close()
    {
        if (!window)
            return;
        window->close();
        EXPECT_TRUE(StandIn::waitFor([&] { return !window->isVisible(); }, 20000));
        window.reset();
    }

    ProgramState& state() { return *standIn.state; }

    StandIn standIn;
    std::unique_ptr<MDIFrm> window;
};

// A test with the real main window on the stand-in: startProgram() runs the
// start routine and sets `state` and `window`; the tear-down closes it.
class StandInWindowTest : public ::testing::Test {
protected:
    void startProgram(const Edition& edition, const QByteArray& settings = {},
                      const std::function<void(const StandIn&)>& beforeStart = {})
    {
        ASSERT_TRUE(program.start(edition, settings, clock, prompts, beforeStart));
        state = &program.state();
        window = program.window.get();
    }

    void TearDown() override { program.close(); }

    RealClock clock;
    RecordingPrompts prompts;
    StandInWindow program;
    ProgramState* state = nullptr;
    MDIFrm* window = nullptr;
};
