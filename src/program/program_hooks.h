#pragma once

#include "link/request_services.h"
#include "link/session_hooks.h"

// The areas' own operations behind the session's hooks and the executor's
// services. Every program state installs them; a test that replaces one
// operation derives from these classes.
class ProgramHooks : public SessionHooks {
public:
    void ExecuteRequest(CoreContext& state) override;
    void ApplyOfflineRequest(CoreContext& state, qint32 request) override;
    void RunAutoCalibration(CoreContext& state) override;
    void RestoreInterruptedCalibration(CoreContext& state) override;
    bool PrepareFirmwareUpdate(CoreContext& state) override;
    bool CanLoadConfigurationFile(CoreContext& state, const QString& path) override;
    void FillInjectorTypeLists(CoreContext& state) override;
    void ApriFileLogger(CoreContext& state) override;
};

class ProgramRequestServices : public RequestServices {
public:
    EcuSaveResult SaveEcuToConfigurationFile(CoreContext& state, const QString& path) override;
    bool SaveMemoryToConfigurationFile(CoreContext& state, const QString& path) override;
    EcuLoadResult LoadConfigurationFileToEcu(CoreContext& state, const QString& path, int mode) override;
    bool RunObdInitialisation(CoreContext& state) override;
    bool LeggiOBDInfoError(CoreContext& state) override;
    bool ReadBlock18(CoreContext& state) override;
};
