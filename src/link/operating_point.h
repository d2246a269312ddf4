#pragma once

#include <QtGlobal>

struct LinkContext;

// Figures the pages and the calibration take from the live data as the last
// decode left them; none of these talks to the ECU.

// Mean petrol injection time of the cylinders in use (block 3 enable above
// 0), halves to even; 0 when none is in use.
qint32 GetAverageInjectionTime(const LinkContext& state);

// Column 0..7 of the adaptive tables for the engine's rpm (512 rpm per
// column, minus one); with the rpm reading missing while the engine runs, the
// rpm of the fuel-map column in use.
qint32 GetOperatingPointColumn(const LinkContext& state);

// Row 0..14 for the engine's load (LoadBandWidth per row, minus one), from
// the OBD calculated load where the ECU takes the row from it; 0 while the
// engine does not run.
qint32 GetOperatingPointRow(const LinkContext& state);
