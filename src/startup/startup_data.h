#pragma once

#include "startup/config_data.h"
#include "startup/startup_paths.h"

#include <QString>

// Program-wide data of the start-up subsystem.
struct StartupData {
    QString DecimalSeparator = QStringLiteral(".");
    StartupPaths paths;
    ConfigData config;
};
