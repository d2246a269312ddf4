#pragma once

#include "config/config_files_data.h"
#include "config/firmware_data.h"
#include "forms/forms.h"
#include "forms/shell_data.h"
#include "link/link_context.h"

struct CalibrationData;
struct DiagnosisData;
struct ObdData;
struct ReplayData;

// What the configuration, session and page code work on: the link's part,
// the form registry, the shell's state, the firmware and the configuration
// files. The pages' own data belong to the program's state and are reached
// here by reference, so a page's code includes only the data headers it uses
// and a change to one page's data recompiles only that page.
struct CoreContext : LinkContext {
    struct PageData {
        CalibrationData& calibration;
        ObdData& obd;
        ReplayData& replay;
        DiagnosisData& diagnosis;
    };

    CoreContext(const Edition& edition, Clock& clock, UserPrompts& prompts, const PageData& pages)
        : LinkContext(edition, clock, prompts),
          calibration(pages.calibration),
          obd(pages.obd),
          replay(pages.replay),
          diagnosis(pages.diagnosis)
    {
    }

    Forms forms;
    ShellData shell;
    FirmwareData firmware;
    ConfigFilesData configFiles;

    CalibrationData& calibration;
    ObdData& obd;
    ReplayData& replay;
    DiagnosisData& diagnosis;
};
