#pragma once

// The sample ECU's values: every block's default values, the map with its
// descriptor and axes, and the learned tables. The presets and the simulated
// ECU's start image are built from this one table.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace sample_data {

enum class Fuel { Lpg, Cng };

inline constexpr int SampleCylinders = 4;

// The values of block `block` in its field order, `fieldCount` long (fields
// this table does not set are 0).
QList<qint32> sampleBlockValues(int block, qsizetype fieldCount, Fuel fuel);

// The 16 map-descriptor bytes.
QByteArray sampleMapDescriptor();
// The 552 map bytes (every cell 100).
QByteArray sampleFuelMap();
// RpmAxis (24 breakpoints, x 64 rpm) and InjTimeAxis (23, x 0.128 ms).
QByteArray sampleRpmAxis();
QByteArray sampleInjTimeAxis();

// The axis lookup vectors of the ECU for a pair of axes (128 and 180 bytes):
// entry x = n for axis[n] <= x < axis[n + 1], the last index beyond.
QByteArray axisToVector(const QByteArray& axis, int vectorSize);

} // namespace sample_data
