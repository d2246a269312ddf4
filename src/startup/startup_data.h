/*
 * Groups the start-up subsystem's shared data, so that paths, configuration, start values and
 * system details travel as one object.
 */
#pragma once

#include "startup/config_data.h"
#include "startup/start_values.h"
#include "startup/startup_paths.h"
#include "base/system_info.h"

#include <QString>

// Program-wide data of the start-up subsystem.
struct StartupData {
    QString DecimalSeparator = QStringLiteral(".");
    WindowsVersionRecord WindowsVersionInfo;
    StartupPaths paths;
    StartValues values;
    ConfigData config;
};
