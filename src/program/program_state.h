#pragma once

#include "config/core_context.h"
#include "forms/forms.h"
#include "pages/calibration/calibration_data.h"
#include "pages/diagnosis/diagnosis_data.h"
#include "pages/logger/logger_data.h"
#include "pages/logger/logger_samples.h"
#include "pages/logger/logger_view.h"
#include "pages/obd/obd_data.h"
#include "pages/settings/replay_data.h"
#include "program/program_hooks.h"

// All program-wide state, created once by the start routine (or by a test)
// and handed by reference to the code that needs it. The core's part is its
// base, so code below the program is handed only that; the form registry and
// the pages' data live here and the core context reaches them by reference.
struct ProgramState : CoreContext {
private:
    // First, so it is built before any member that takes a part of it.
    struct Store {
        Forms forms;
        CalibrationData calibration;
        ObdData obd;
        ReplayData replay;
        DiagnosisData diagnosis;
    };
    Store owned_;

public:
    ProgramState(const Edition& edition, Clock& clock, UserPrompts& prompts)
        : CoreContext(edition, clock, prompts, {owned_.forms, owned_.calibration, owned_.obd, owned_.replay,
                                                owned_.diagnosis})
    {
        liveSamples = &loggerSamples;
        session.Hooks = &programHooks;
        requests.Services = &programServices;
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    LoggerData logger;
    LoggerPageData loggerPage;

    ProgramHooks programHooks;
    ProgramRequestServices programServices;
    LoggerSampleRecorder loggerSamples {logger, clock, forms, shell.CurrentPage};
};
