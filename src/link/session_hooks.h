#pragma once

#include <QString>
#include <QtGlobal>

struct CoreContext;

// The operations of other areas that the session tick, the connection and
// the offline load run. The program state installs the areas' own
// (ProgramHooks); tests install fakes.
class SessionHooks {
public:
    virtual ~SessionHooks() = default;

    // Runs the pending request against the ECU; leaves PendingRequest at 0 or
    // at a follow-up code.
    virtual void ExecuteRequest(CoreContext& state) = 0;

    // The offline steps of every request code the offline load does not
    // serve (patch lists, reply images, page refreshes), run before block 3's
    // staged copy is refreshed, so a staged cylinder count is taken first.
    virtual void ApplyOfflineRequest(CoreContext& state, qint32 request) = 0;

    // The automatic calibration, run whole inside one tick; it ends with
    // SessionState 2.
    virtual void RunAutoCalibration(CoreContext& state) = 0;
    // Writes back what was saved before a calibration the link cut short.
    virtual void RestoreInterruptedCalibration(CoreContext& state) = 0;

    // Checks the engine is stopped and switches the link mode for a firmware
    // update; false (after its own message) when the update may not start.
    virtual bool PrepareFirmwareUpdate(CoreContext& state) = 0;

    // Whether a configuration file may be loaded into this ECU (family check).
    virtual bool CanLoadConfigurationFile(CoreContext& state, const QString& path) = 0;

    // Refills the injector-type lists of the pages for the new blocks.
    virtual void FillInjectorTypeLists(CoreContext& state) = 0;

    // Parses the trace chosen on the logger page and shows it.
    virtual void ApriFileLogger(CoreContext& state) = 0;
};
