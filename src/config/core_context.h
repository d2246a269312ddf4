#pragma once

#include "config/config_files_data.h"
#include "config/firmware_data.h"
#include "forms/shell_data.h"
#include "link/link_context.h"
#include "forms/forms.h"

class Forms;
struct CalibrationData;
struct DiagnosisData;
struct ObdData;
struct ReplayData;

// What the configuration, session and page code work on: the link's part,
// the shell's state, the firmware and the configuration files. The form
// registry and the pages' own data belong to the program's state and are
// reached here by reference, so code includes only the registry and the data
// headers it uses and a change to one of them recompiles only its users.
struct CoreContext : LinkContext {
    struct Owned {
        Forms& forms;
        CalibrationData& calibration;
        ObdData& obd;
        ReplayData& replay;
        DiagnosisData& diagnosis;
    };

    CoreContext(const Edition& edition, Clock& clock, UserPrompts& prompts, const Owned& owned)
        : LinkContext(edition, clock, prompts),
          forms(owned.forms),
          calibration(owned.calibration),
          obd(owned.obd),
          replay(owned.replay),
          diagnosis(owned.diagnosis)
    {
    }

    ShellData shell;
    FirmwareData firmware;
    ConfigFilesData configFiles;

    Forms& forms;
    CalibrationData& calibration;
    ObdData& obd;
    ReplayData& replay;
    DiagnosisData& diagnosis;
};
