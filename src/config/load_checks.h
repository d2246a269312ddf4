#pragma once

#include "config/config_files_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CoreContext;

// Whether a whole configuration (request 18) may go into the connected ECU:
// from access level 4420 on, for the temporary file and for presets always;
// otherwise only when the file's firmware name and the ECU's fall in the same
// group of the firmware-name table. A file or ECU whose name is not known is
// refused.
bool CanLoadConfigurationFile(CoreContext& state, const QString& path);
// Whether the file holds an identification long enough to name its firmware:
// a file without one is damaged rather than of another family.
bool HoldsFileIdentification(const QString& path);

// Whether the ECU's pressure-sensor type (block 3 value 47) disagrees with
// what the sensor-discrepancy mode asks: mode 1 the ECU's preset, mode 2 the
// listed sensor types. False while not online, executing or offline.
bool HasSensorDiscrepancy(CoreContext& state);

// The pressure-sensor types as the sensor page reads them: each listing after
// "[Tipo sensore pressione]" replaces the one before, a listing with a code
// that is no whole number is passed over; nothing when no listing reads.
// {"no", 0, "x"} when the names or codes line lists nothing.
std::optional<QList<PressureSensorType>> ReadPressureSensorTypes(const QStringList& configLines);
// The pressure-sensor types of the three lines after the key at keyIndex;
// nothing when fewer than three lines follow or a code is not a whole number.
std::optional<QList<PressureSensorType>> PressureSensorTypesAfterKey(const QStringList& configLines,
                                                                     qsizetype keyIndex);
// Builds PressureSensorTypes from the configuration lines by the sensor
// page's reading, only while that page has not built it: the table is that
// page's, and nothing else replaces it.
void FillPressureSensorTypes(CoreContext& state);
