#pragma once

#include <QByteArray>

namespace sample_data {

// The calibration settings file of the sample tree ("MRLXTun.Txt", second
// edition "ZntrTun.Txt"): every key, both columns on every line, CR LF.
QByteArray sampleCalibrationSettingsFile();

} // namespace sample_data
