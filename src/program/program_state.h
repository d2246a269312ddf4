#pragma once

#include "pages/calibration/calibration_data.h"
#include "config/config_files_data.h"
#include "config/firmware_data.h"
#include "pages/diagnosis/diagnosis_data.h"
#include "link/installer_log_data.h"
#include "editions/edition.h"
#include "lang/language_data.h"
#include "link/ecu_tables_data.h"
#include "link/link_context.h"
#include "link/link_data.h"
#include "link/map_data.h"
#include "pages/logger/logger_data.h"
#include "pages/logger/logger_samples.h"
#include "pages/logger/logger_view.h"
#include "pages/obd/obd_data.h"
#include "link/request_data.h"
#include "link/session_data.h"
#include "pages/settings/replay_data.h"
#include "session/shell_data.h"
#include "base/clock.h"
#include "program/forms.h"
#include "program/program_hooks.h"
#include "startup/startup_data.h"
#include "base/user_prompts.h"

// All program-wide state, created once by the start routine (or by a test)
// and handed by reference to the code that needs it. The link's part is its
// base, so link code is handed only that.
struct ProgramState : LinkContext {
    ProgramState(const Edition& edition, Clock& clock, UserPrompts& prompts)
        : LinkContext(edition, clock, prompts)
    {
        liveSamples = &loggerSamples;
        session.Hooks = &programHooks;
        requests.Services = &programServices;
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Forms forms;

    LoggerData logger;
    LoggerPageData loggerPage;
    ReplayData replay;
    FirmwareData firmware;
    ConfigFilesData configFiles;
    DiagnosisData diagnosis;
    ShellData shell;
    ObdData obd;
    CalibrationData calibration;

    ProgramHooks programHooks;
    ProgramRequestServices programServices;
    LoggerSampleRecorder loggerSamples {logger, clock, forms, shell.CurrentPage};
};
