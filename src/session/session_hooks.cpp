#include "session/session_hooks.h"

#include "calibration/calibration_run.h"
#include "config/firmware_update.h"
#include "config/load_checks.h"
#include "session/offline_requests.h"
#include "session/request_executor.h"
#include "startup/program_state.h"

void SessionHooks::ExecuteRequest(ProgramState& state) { ::ExecuteRequest(state); }

void SessionHooks::ApplyOfflineRequest(ProgramState& state, qint32 request) { ::ApplyOfflineRequest(state, request); }

void SessionHooks::RunAutoCalibration(ProgramState& state) { ::RunAutoCalibration(state); }

void SessionHooks::RestoreInterruptedCalibration(ProgramState& state) { ::RestoreInterruptedCalibration(state); }

bool SessionHooks::PrepareFirmwareUpdate(ProgramState& state) { return ::PrepareFirmwareUpdate(state); }

bool SessionHooks::CanLoadConfigurationFile(ProgramState& state, const QString& path)
{
    return ::CanLoadConfigurationFile(state, path);
}

void SessionHooks::FillInjectorTypeLists(ProgramState& state)
{
    state.forms.FrmAutoTuning->FillCmbTipoInj(state.startup.config.InjectorTypes);
}

void SessionHooks::ApriFileLogger(ProgramState& state) { state.forms.FrmLogger->ApriFileLogger(); }
