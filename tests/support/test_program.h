#pragma once

#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"

#include <utility>

// An edition, a fake clock, prompts that record every box and the program
// state on them: what most tests of the core and of the forms start from.
// A fixture inherits it, so its tests read edition, clock, prompts, state.
struct TestProgram {
    explicit TestProgram(Edition programEdition = makeFirstEdition(), double pumpStepUs = 1000.0)
        : edition(std::move(programEdition)), clock(pumpStepUs)
    {
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    Edition edition;
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state {edition, clock, prompts};
};
