#pragma once

#include "config/core_context.h"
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
// base, so code below the program is handed only that; the pages' data live
// here and the core context reaches them by reference.
struct ProgramState : CoreContext {
    ProgramState(const Edition& edition, Clock& clock, UserPrompts& prompts)
        : CoreContext(edition, clock, prompts, {pageData_.calibration, pageData_.obd, pageData_.replay,
                                                pageData_.diagnosis})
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

private:
    struct PageDataStore {
        CalibrationData calibration;
        ObdData obd;
        ReplayData replay;
        DiagnosisData diagnosis;
    };
    PageDataStore pageData_;
};
