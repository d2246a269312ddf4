#pragma once

#include <QByteArray>

namespace sample_data {

// The scan tool's shipped files: the PID dictionary, the trouble-code
// descriptions, the vehicle-information names and the report template.
QByteArray samplePidDictionary();
QByteArray sampleDtcDescriptions();
QByteArray sampleInfoTypes();
QByteArray sampleScanTemplate();

} // namespace sample_data
