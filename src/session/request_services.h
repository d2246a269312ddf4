#pragma once

#include "obd/obd_info_errors.h"
#include "obd/obd_initialisation.h"

#include <QString>

struct ProgramState;

// Operations of other areas that the request executor runs and that belong to
// no form: the configuration files, the OBD initialisation and the two OBD
// block reads. Each default is what the program does while that area is not
// built: nothing, reported as a failure so no request claims a success it did
// not have. The areas install their own; tests install fakes.
class RequestServices {
public:
    virtual ~RequestServices() = default;

    // Saves the whole ECU configuration to the file (request 8).
    virtual bool SaveEcuToConfigurationFile(ProgramState& state, const QString& path)
    {
        (void)state;
        (void)path;
        return false;
    }
    // Loads the configuration file into the ECU (requests 17, 18, 53).
    virtual bool LoadConfigurationFileToEcu(ProgramState& state, const QString& path, int mode)
    {
        (void)state;
        (void)path;
        (void)mode;
        return false;
    }

    // The OBD protocol search and set-up (request 20); its result is not used.
    // The OBD area is built: these three run its operations.
    virtual bool RunObdInitialisation(ProgramState& state) { return ::RunObdInitialisation(state); }
    // Reads block 21, the OBD error information (request 103).
    virtual bool LeggiOBDInfoError(ProgramState& state) { return ::LeggiOBDInfoError(state); }
    // Reads block 18, the PID values, once (request 88).
    virtual bool ReadBlock18(ProgramState& state) { return ::ReadBlock18(state); }
};
