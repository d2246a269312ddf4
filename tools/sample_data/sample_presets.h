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

// A preset of the product family: its name (the first two digits are its
// configuration id, block 15 value 47), its fuel and its note.
struct ProductPreset {
    QString name;
    Fuel fuel;
    qint32 configurationId;
    QString note;
};
const QList<ProductPreset>& productPresets();
QByteArray productPresetFile(const LinkData& link, const ProductPreset& preset);

// The manufacturer list of the load/save page.
QByteArray sampleManufacturerList();
// The line preset of a default preset ("<preset>_RETTA"): the same complete
// preset with a correction line packed into the map and a line offset.
inline const QString LinePresetSuffix = QStringLiteral("_RETTA");
inline constexpr qint32 SampleLineOffset = 320;
QByteArray sampleLinePresetFile(const LinkData& link, Fuel fuel);
// A MultiAir compensation preset: "[COM_MULTIAIR]", "#" and the key, then
// block 16's image, for the keys 120, 140, 160 and 200, each with its own
// curve; the low-pressure files on a shorter axis.
QByteArray sampleCompensationPresetFile(const LinkData& link, Fuel fuel, bool lowPressure);

} // namespace sample_data
