#pragma once

#include "config/config_load.h"
#include "config/config_save.h"
#include "obd/obd_info_errors.h"
#include "obd/obd_initialisation.h"

#include <QString>

struct ProgramState;

// Operations of other areas that the request executor runs and that belong to
// no form: the configuration files, the OBD initialisation and the two OBD
// block reads. The defaults run the areas' own operations; tests install
// fakes.
class RequestServices {
public:
    virtual ~RequestServices() = default;

    // Saves the whole ECU configuration to the file (request 8).
    virtual bool SaveEcuToConfigurationFile(ProgramState& state, const QString& path)
    {
        return ::SaveEcuToConfigurationFile(state, path);
    }
    // Writes the file from the images in memory, with no ECU exchange (the
    // offline save); shows its own failure box.
    virtual bool SaveMemoryToConfigurationFile(ProgramState& state, const QString& path)
    {
        return ::SaveMemoryToConfigurationFile(state, path);
    }
    // Loads the configuration file into the ECU (requests 17, 18, 53); mode
    // is the installer-log flag (non-zero only for the firmware update).
    virtual bool LoadConfigurationFileToEcu(ProgramState& state, const QString& path, int mode)
    {
        return ::LoadConfigurationFileToEcu(state, path, mode != 0);
    }

    // The OBD protocol search and set-up (request 20); its result is not used.
    // The OBD area is built: these three run its operations.
    virtual bool RunObdInitialisation(ProgramState& state) { return ::RunObdInitialisation(state); }
    // Reads block 21, the OBD error information (request 103).
    virtual bool LeggiOBDInfoError(ProgramState& state) { return ::LeggiOBDInfoError(state); }
    // Reads block 18, the PID values, once (request 88).
    virtual bool ReadBlock18(ProgramState& state) { return ::ReadBlock18(state); }
};
