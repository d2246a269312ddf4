#pragma once

#include <QString>

// Program-wide data of the start-up subsystem: folders, paths, locale.
struct StartupData {
    QString DecimalSeparator = QStringLiteral(".");
};
