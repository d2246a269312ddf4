#pragma once

#include "session/request_services.h"
#include "session/session_hooks.h"

// The areas' own operations behind the session's hooks and the executor's
// services. Every program state installs them; a test that replaces one
// operation derives from these classes.
class ProgramHooks : public SessionHooks {
public:
    void ExecuteRequest(ProgramState& state) override;
    void ApplyOfflineRequest(ProgramState& state, qint32 request) override;
    void RunAutoCalibration(ProgramState& state) override;
    void RestoreInterruptedCalibration(ProgramState& state) override;
    bool PrepareFirmwareUpdate(ProgramState& state) override;
    bool CanLoadConfigurationFile(ProgramState& state, const QString& path) override;
    void FillInjectorTypeLists(ProgramState& state) override;
    void ApriFileLogger(ProgramState& state) override;
};

class ProgramRequestServices : public RequestServices {
public:
    bool SaveEcuToConfigurationFile(ProgramState& state, const QString& path) override;
    bool SaveMemoryToConfigurationFile(ProgramState& state, const QString& path) override;
    bool LoadConfigurationFileToEcu(ProgramState& state, const QString& path, int mode) override;
    bool RunObdInitialisation(ProgramState& state) override;
    bool LeggiOBDInfoError(ProgramState& state) override;
    bool ReadBlock18(ProgramState& state) override;
};
