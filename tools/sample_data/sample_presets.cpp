/*
 * Turns the sample values and the link data's block layouts into framed byte images and writes
 * them as the sections of preset files. presetSections is the centre: it walks the section keys
 * and fills each from the block images, the fuel map, the axis vectors or zeroed tables. Default
 * and product presets differ in the fuel, configuration id and note passed to it. The line preset
 * starts from a finished default preset and swaps in its own map and extended settings, while the
 * compensation preset formats its text itself.
 */
#include "sample_presets.h"

#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "link/correction_line.h"
#include "base/hex.h"

namespace sample_data {
namespace {

constexpr int ObdTableBytes = 120;
constexpr int AdaptiveTableBytes = 240;
constexpr int AdaptiveLockBytes = 30;

const QString SampleInfo = QStringLiteral(
    "TORVIN OBD 6.05.02 - 09/03/2023 , file created 09/03/2023 12:00:00 OS: sample data of the program");

constexpr int ConfigurationIdValue = 47;

// Fills a copy of the layout, so the shared link data stays as it is, and frames the encoded
// values. A configurationId of 0 or more replaces value 47 of block 15; -1 keeps the one
// sampleBlockValues chose for the fuel. A layout too short to have that value is left alone.
QByteArray blockImage(const EcuBlock& layout, int block, Fuel fuel, qint32 configurationId = -1)
{
    EcuBlock b = layout;
    b.Values = sampleBlockValues(block, b.FieldTypes.size(), fuel);
    if (block == 15 && configurationId >= 0 && b.Values.size() > ConfigurationIdValue)
        b.Values[ConfigurationIdValue] = configurationId;
    // The command is the request's fourth byte; a shorter request gives command 0 instead of a
    // read past its end.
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


// Image b belongs to layout b, so a block number can be used directly as the position in this
// list.
QList<QByteArray> blockImages(const LinkData& link, Fuel fuel, qint32 configurationId)
{
    QList<QByteArray> images;
    for (int b = 0; b < link.EcuBlocks.size(); ++b)
        images.append(blockImage(link.EcuBlocks[b], b, fuel, configurationId));
    return images;
}

// Declared ahead because samplePresetSections calls it before its body appears; both unnamed
// namespace blocks are the same one within this source file.
QList<ConfigFileSection> presetSections(const LinkData& link, Fuel fuel, qint32 configurationId, const QString& note);

} // namespace

QList<QByteArray> sampleBlockImages(const LinkData& link, Fuel fuel) { return blockImages(link, fuel, -1); }

QList<ConfigFileSection> samplePresetSections(const LinkData& link, Fuel fuel)
{
    return presetSections(link, fuel, -1, noteOf(fuel));
}

namespace {

QList<ConfigFileSection> presetSections(const LinkData& link, Fuel fuel, qint32 configurationId, const QString& note)
{
    const QList<QByteArray> blocks = blockImages(link, fuel, configurationId);
    const QByteArray map = sampleFuelMap();
    // Each axis is expanded to a lookup vector here and stored further down as two halves under
    // separate keys.
    const QByteArray rpmVector = axisToVector(sampleRpmAxis(), 128);
    const QByteArray injVector = axisToVector(sampleInjTimeAxis(), 180);

    QList<ConfigFileSection> sections;
    // The sections come out in the order of the key list. The first matching branch wins, so a key
    // with a block number takes that block's image before the later name tests are reached.
    for (const QString& key : ConfigFileSectionKeys()) {
        const int block = SectionBlock(key);
        if (key == ConfigKey::Info) {
            sections.append(infoSection(SampleInfo));
        } else if (key == ConfigKey::Note) {
            sections.append(noteSection(note));
        } else if (block >= 0) {
            // value() gives an empty array when the link data holds fewer blocks than the key asks
            // for.
            sections.append(hexSection(key, blocks.value(block)));
        } else if (key == ConfigKey::Blk5) {
            sections.append(hexSection(key, BuildConfigFrame(0x31, sampleMapDescriptor())));
        } else if (key.startsWith(QLatin1String("[MAP_"))) {
            // The sixth character is the chunk digit: a key starting with [MAP_2 gives 2, and its
            // bytes start at 2 * MapChunkSize. Chunk 4 has a length of its own.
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
            // These bytes go in bare, without the frame that obdTableFrame puts round the learned
            // tables; the Ext tables below do the same.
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
            // A key without sample content still gets its section, with one empty line, so no key
            // of the list is dropped.
            sections.append({key, {QString()}});
        }
    }
    return sections;
}

} // namespace

QByteArray samplePresetFile(const LinkData& link, Fuel fuel)
{
    return FormatConfigFile(samplePresetSections(link, fuel));
}

const QList<ProductPreset>& productPresets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ProductPreset> presets = {
        {QStringLiteral("06 TORVIN LPG"), Fuel::Lpg, 6, QStringLiteral("TORVIN LPG, standard pressure sensor")},
        {QStringLiteral("02 TORVIN CNG"), Fuel::Cng, 2, QStringLiteral("TORVIN CNG")},
        {QStringLiteral("07 TORVIN BOAT LPG"), Fuel::Lpg, 7, QStringLiteral("TORVIN LPG for boat engines")},
        {QStringLiteral("10 TORVIN LPG LOWPR"), Fuel::Lpg, 10, QStringLiteral("TORVIN LPG, low-pressure sensor")},
    };
    return presets;
}

QByteArray productPresetFile(const LinkData& link, const ProductPreset& preset)
{
    return FormatConfigFile(presetSections(link, preset.fuel, preset.configurationId, preset.note));
}

QByteArray sampleManufacturerList() { return QByteArrayLiteral("ACME\r\nBRAVOCAR\r\nCITYMOTORS\r\n"); }

namespace {

// A line a little richer in the middle of the petrol times.
QByteArray sampleLineMap(Fuel fuel)
{
    CorrectionLineModelData model;
    DisponiMatriceModDefault(model);
    // Both curves peak at the fourth point, 138 for LPG and 142 for CNG. The nine values must
    // match CorrectionLinePointCount: a smaller count does not compile, a larger one leaves zeros
    // at the end.
    const qint32 lpg[CorrectionLinePointCount] {128, 128, 134, 138, 136, 131, 127, 124, 122};
    const qint32 cng[CorrectionLinePointCount] {130, 130, 138, 142, 139, 134, 129, 126, 124};
    for (int i = 0; i < CorrectionLinePointCount; ++i)
        model.points[i].correction = fuel == Fuel::Cng ? cng[i] : lpg[i];
    model.offset = SampleLineOffset;
    CorrectionLineTableArray table {};
    QList<ParamPatch> patches;
    // The table is computed from the finished model, so points and offset have to be set before
    // this call. The patches it also fills are not used here.
    BuildCorrectionLineTable(table, model, patches);
    QByteArray map(FuelMapLength, '\0');
    PackCorrectionLineIntoMap(map, table);
    return map;
}

} // namespace

QByteArray sampleLinePresetFile(const LinkData& link, Fuel fuel)
{
    QList<ConfigFileSection> sections = samplePresetSections(link, fuel);
    const QByteArray map = sampleLineMap(fuel);
    // A copy again, so the offset set below stays out of the link data. The index is not checked:
    // the link data must reach this block.
    EcuBlock block15 = link.EcuBlocks[EcuBlockIndex::ExtendedSettings];
    block15.Values = sampleBlockValues(EcuBlockIndex::ExtendedSettings, block15.FieldTypes.size(), fuel);
    if (hasBlockValue(block15, LineOffsetParameter))
        block15.Values[LineOffsetParameter] = SampleLineOffset;
    const QByteArray request = HexToBytes(block15.RequestFrame);
    const quint8 command = request.size() > 3 ? static_cast<quint8>(request[3]) : 0;
    // Sections are replaced in place, which keeps their order and leaves the others as the default
    // preset has them.
    for (ConfigFileSection& section : sections) {
        if (section.key == ConfigKey::Blk6) {
            section = hexSection(section.key, BuildConfigFrame(command, EncodeBlockValues(block15)));
        } else if (section.key.startsWith(QLatin1String("[MAP_"))) {
            const int chunk = section.key.mid(5, 1).toInt();
            const int size = chunk == 4 ? LastMapChunkSize : MapChunkSize;
            section = hexSection(section.key, BuildConfigFrame(0x12, map.mid(chunk * MapChunkSize, size)));
        }
    }
    return FormatConfigFile(sections);
}

QByteArray sampleCompensationPresetFile(const LinkData& link, Fuel fuel, bool lowPressure)
{
    const int block = EcuBlockIndex::MultiAirCompensation;
    if (block >= link.EcuBlocks.size())
        return {};
    EcuBlock b = link.EcuBlocks[block];
    const QList<qint32> base = sampleBlockValues(block, b.FieldTypes.size(), fuel);
    QByteArray text;
    const int keys[] = {120, 140, 160, 200};
    // One pass writes one complete entry, so the text holds four entries in the order of the keys.
    for (int n = 0; n < 4; ++n) {
        // A richer curve for each higher idle value; low pressure on a
        // shorter axis.
        b.Values = base;
        // Starting again from base keeps the axis scaling from adding up over the passes: 200
        // would become 120, then 70. The second condition stops at the last whole pair of a
        // shorter block.
        for (int k = 0; k < 15 && 2 * k + 1 < b.Values.size(); ++k) {
            if (lowPressure)
                b.Values[2 * k] = b.Values[2 * k] * 6 / 10 / 10 * 10;
            // The first entry runs from 2 at k = 0 down to -2 at k = 14, the fourth from 8 down to
            // 4.
            b.Values[2 * k + 1] = (n + 1) * 2 - k / 3;
        }
        const QByteArray image = BuildConfigFrame(0x76, EncodeBlockValues(b)).toHex().toUpper();
        text += "[COM_MULTIAIR]\r\n#" + QByteArray::number(keys[n]) + "\r\n" + image + "\r\n";
    }
    return text;
}

} // namespace sample_data
