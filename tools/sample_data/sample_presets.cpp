#include "sample_presets.h"

#include "link/block_codec.h"
#include "startup/hex.h"

namespace sample_data {
namespace {

constexpr int ObdTableBytes = 120;
constexpr int AdaptiveTableBytes = 240;
constexpr int AdaptiveLockBytes = 30;

const QString SampleInfo = QStringLiteral(
    "TORVIN OBD 6.05.02 - 09/03/2023 , file created 09/03/2023 12:00:00 OS: sample data of the program");

QByteArray blockImage(const EcuBlock& layout, int block, Fuel fuel)
{
    EcuBlock b = layout;
    b.Values = sampleBlockValues(block, b.FieldTypes.size(), fuel);
    const QByteArray request = HexToBytes(b.RequestFrame);
    // The reply carries the command of the request.
    const quint8 command = request.size() > 3 ? static_cast<quint8>(request[3]) : 0;
    return BuildConfigFrame(command, EncodeBlockValues(b));
}

// A learned OBD table as the ECU sends it: one leading byte, then the table.
QByteArray obdTableFrame(quint8 command)
{
    return BuildConfigFrame(command, QByteArray(1 + ObdTableBytes, '\0'));
}

QString noteOf(Fuel fuel)
{
    return fuel == Fuel::Cng ? QStringLiteral("Default CNG configuration, 4 cylinders")
                             : QStringLiteral("Default LPG configuration, 4 cylinders");
}

} // namespace

QList<QByteArray> sampleBlockImages(const LinkData& link, Fuel fuel)
{
    QList<QByteArray> images;
    for (int b = 0; b < link.EcuBlocks.size(); ++b)
        images.append(blockImage(link.EcuBlocks[b], b, fuel));
    return images;
}

QList<ConfigFileSection> samplePresetSections(const LinkData& link, Fuel fuel)
{
    const QList<QByteArray> blocks = sampleBlockImages(link, fuel);
    const QByteArray map = sampleFuelMap();
    const QByteArray rpmVector = axisToVector(sampleRpmAxis(), 128);
    const QByteArray injVector = axisToVector(sampleInjTimeAxis(), 180);

    QList<ConfigFileSection> sections;
    for (const QString& key : ConfigFileSectionKeys()) {
        const int block = SectionBlock(key);
        if (key == ConfigKey::Info) {
            sections.append(infoSection(SampleInfo));
        } else if (key == ConfigKey::Note) {
            sections.append(noteSection(noteOf(fuel)));
        } else if (block >= 0) {
            sections.append(hexSection(key, blocks.value(block)));
        } else if (key == ConfigKey::Blk5) {
            sections.append(hexSection(key, BuildConfigFrame(0x31, sampleMapDescriptor())));
        } else if (key.startsWith(QLatin1String("[MAP_"))) {
            const int chunk = key.mid(5, 1).toInt();
            const int size = chunk == 4 ? LastMapChunkSize : MapChunkSize;
            sections.append(hexSection(key, BuildConfigFrame(0x12, map.mid(chunk * MapChunkSize, size))));
        } else if (key == ConfigKey::TBenz) {
            sections.append(hexSection(key, obdTableFrame(0x1B)));
        } else if (key == ConfigKey::TGas) {
            sections.append(hexSection(key, obdTableFrame(0x1C)));
        } else if (key == ConfigKey::TRisult) {
            sections.append(hexSection(key, obdTableFrame(0x20)));
        } else if (key == ConfigKey::TIsto) {
            sections.append(hexSection(key, obdTableFrame(0x1F)));
        } else if (key == ConfigKey::BitBloccaMappa) {
            sections.append(hexSection(key, QByteArray(AdaptiveLockBytes, '\0')));
        } else if (key.endsWith(QLatin1String("Ext]"))) {
            sections.append(hexSection(key, QByteArray(AdaptiveTableBytes, '\0')));
        } else if (key == ConfigKey::VetRpm0 || key == ConfigKey::VetRpm1) {
            const int half = key == ConfigKey::VetRpm0 ? 0 : 1;
            sections.append(hexSection(key, BuildConfigFrame(0x4B, rpmVector.mid(half * RpmVectorHalf, RpmVectorHalf))));
        } else if (key == ConfigKey::VetTinj0 || key == ConfigKey::VetTinj1) {
            const int half = key == ConfigKey::VetTinj0 ? 0 : 1;
            sections.append(
                hexSection(key, BuildConfigFrame(0x4E, injVector.mid(half * InjTimeVectorHalf, InjTimeVectorHalf))));
        } else {
            sections.append({key, {QString()}});
        }
    }
    return sections;
}

QByteArray samplePresetFile(const LinkData& link, Fuel fuel)
{
    return FormatConfigFile(samplePresetSections(link, fuel));
}

QByteArray sampleCompensationPresetFile(const LinkData& link, Fuel fuel)
{
    const QByteArray image = sampleBlockImages(link, fuel).value(EcuBlockIndex::MultiAirCompensation).toHex().toUpper();
    QByteArray text;
    for (int key : {120, 140, 160, 200})
        text += "[COM_MULTIAIR]\r\n#" + QByteArray::number(key) + "\r\n" + image + "\r\n";
    return text;
}

} // namespace sample_data
