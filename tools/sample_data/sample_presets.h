#pragma once

#include "sample_values.h"

#include "config/config_file.h"
#include "link/link_data.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace sample_data {

inline const QString DefaultLpgPresetName = QStringLiteral("06 LPG_STL14");
inline const QString DefaultCngPresetName = QStringLiteral("02 CNG_STM14");

// The 22 block images (reply frames) of the sample ECU, laid out by the
// message dictionary's field lists.
QList<QByteArray> sampleBlockImages(const LinkData& link, Fuel fuel);

// All 43 sections of a default preset, in write order.
QList<ConfigFileSection> samplePresetSections(const LinkData& link, Fuel fuel);

// The preset file as written.
QByteArray samplePresetFile(const LinkData& link, Fuel fuel);

// A MultiAir compensation preset: "[COM_MULTIAIR]", "#" and the key, then
// block 16's image, for the keys 120, 140, 160 and 200.
QByteArray sampleCompensationPresetFile(const LinkData& link, Fuel fuel);

} // namespace sample_data
