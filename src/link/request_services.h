#pragma once

#include <QString>

struct CoreContext;

// How a configuration load into the ECU ended: done (or the file refused with
// its own box), failed before any of the file's frames was written, or cut
// after one was, so that the ECU may hold part of the file.
enum class EcuLoadResult { Done, Failed, CutAfterFirstWrite };

// How a save of the ECU's configuration into a file ended: saved, failed in
// an exchange with the ECU, or read whole but not written (the file then
// keeps its earlier bytes).
enum class EcuSaveResult { Saved, EcuFailed, NotWritten };

// Operations of other areas that the request executor runs and that belong to
// no form: the configuration files, the OBD initialisation and the two OBD
// block reads. The program state installs the areas' own
// (ProgramRequestServices); tests install fakes.
class RequestServices {
public:
    virtual ~RequestServices() = default;

    // Saves the whole ECU configuration to the file (request 8).
    virtual EcuSaveResult SaveEcuToConfigurationFile(CoreContext& state, const QString& path) = 0;
    // Writes the file from the images in memory, with no ECU exchange (the
    // offline save); shows its own failure box.
    virtual bool SaveMemoryToConfigurationFile(CoreContext& state, const QString& path) = 0;
    // Loads the configuration file into the ECU (requests 17, 18, 53); mode
    // is the installer-log flag (non-zero only for the firmware update).
    virtual EcuLoadResult LoadConfigurationFileToEcu(CoreContext& state, const QString& path, int mode) = 0;

    // The OBD protocol search and set-up (request 20); its result is not used.
    virtual bool RunObdInitialisation(CoreContext& state) = 0;
    // Reads block 21, the OBD error information (request 103).
    virtual bool LeggiOBDInfoError(CoreContext& state) = 0;
    // Reads block 18, the PID values, once (request 88).
    virtual bool ReadBlock18(CoreContext& state) = 0;
};
