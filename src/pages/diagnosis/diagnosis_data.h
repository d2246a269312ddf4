#pragma once

#include <QList>
#include <QtGlobal>

// One row of the gas-pressure table: the sensor key of block 15
// parameter 47 and its passing band.
struct PressureTableRow {
    qint32 key = 0;
    qint32 min = 0;
    qint32 max = 0;
    bool operator==(const PressureTableRow&) const = default;
};

// The thresholds of the guided tests, from the configuration lines.
struct DiagnosisSettings {
    qint32 VoltageMin = 0, VoltageMax = 0;
    qint32 TemperatureMin = 0, TemperatureMax = 0;
    qint32 ManifoldPressureMin = 0, ManifoldPressureMax = 0;
    qint32 ManifoldPressureConfirmMin = 0, ManifoldPressureConfirmMax = 0;
    QList<PressureTableRow> PressureTable;
    bool operator==(const DiagnosisSettings&) const = default;
};

// What the diagnosis page and the wizard share.
struct DiagnosisData {
    DiagnosisSettings settings;
    // Test 4 or 6 holds its block-15 set-up in the ECU until the restore is posted.
    bool TestSetupHeld = false;
};
