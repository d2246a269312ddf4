/*
 * Turns the sections of a configuration file into the frame data a load sends to the connected
 * ECU. The file becomes a map from key to line; the adaptation works on a copy of it, where early
 * steps rewrite the block 3 and block 15 lines as fresh reply images and later ones cut the frame
 * data out of them, so the order of the steps is binding. Values are merged in decoded copies of
 * the ECU's blocks. A step that cannot go on throws, and the entry point turns that into a reason
 * and leaves the caller's sections alone.
 */
#include "config/config_adapt.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "config/section_lines.h"
#include "link/block_codec.h"
#include "link/firmware_feature.h"
#include "link/firmware_id.h"
#include "config/config_lines.h"
#include "base/hex.h"
#include "config/presets.h"
#include "link/link_context.h"

namespace {

constexpr int HeadBytes = 5;
constexpr quint8 Block3ReplyCommand = 0x0E;
constexpr quint8 Block15ReplyCommand = 0x6E;
const QString ObdDateReference = QStringLiteral("42012A2100010627032015");

// Where the identification's fields stand in the "[FW]" line (hex digits,
// counted from 0): the firmware number at 10..13, name bytes 7..30 from 22.
constexpr qsizetype FirmwareNumberDigit = 10;
constexpr qsizetype NameDigit = 22;
constexpr qsizetype NameBytes = 24;
constexpr qsizetype EcuNameByte = 6;

// The shortest data each framed section needs for the bytes the steps touch.
constexpr int Block2MinData = 8;
// The highest index written plus one: block 3 is written up to data[21] and needs 22, block 15 up
// to data[27] and needs 28, the OBD data at data[24] and needs 25. Raise these when a step touches
// a later byte.
constexpr int PresetBlock3MinData = 22;
constexpr int PresetBlock15MinData = 28;
constexpr int ObdDataMinData = 25;

// Private to this file, so the catch in AdaptSectionsToEcu takes just the failures raised through
// fail; other exceptions pass on to the caller.
class AdaptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString& why) { throw AdaptError(why.toStdString()); }

// The file and ECU facts every step asks.
struct AdaptContext {
    LinkContext& state;
    bool isTemp = false;
    bool isPreset = false;
    QString fuelPreset; // the default preset of the ECU's fuel
    QString lpgPreset;
};

qint32 ecuValue(const LinkContext& state, int block, int index)
{
    return tableValueOr(state.link.EcuBlocks, block, index);
}

// operator[] inserts an empty line for a missing key, so missing and empty look alike from then
// on. An insertion can rehash the table, so finish with one returned reference before asking for
// another key.
QString& section(LoadSections& sections, const QString& key) { return sections[key]; }

// A working copy of the ECU's block, decoded from the line by the ECU's
// field layout.
EcuBlock decodedCopy(const LinkContext& state, int block, const QString& line)
{
    if (block >= state.link.EcuBlocks.size())
        fail(QStringLiteral("no block %1 in the block table").arg(block));
    // Copied, not referenced: decoding the file's line overwrites values, and the block table must
    // keep those of the connected ECU.
    EcuBlock copy = state.link.EcuBlocks[block];
    const QByteArray reply = HexToBytes(line);
    copy.LastReply = reply;
    decodeBlockReplyQuietly(reply, copy, state.link, 0.0f);
    return copy;
}

qint32& valueOf(EcuBlock& block, int index)
{
    if (!hasBlockValue(block, index))
        fail(QStringLiteral("block %1 has no value %2").arg(block.MessageId).arg(index));
    return block.Values[index];
}

QString replyImage(const EcuBlock& block, quint8 command)
{
    return BytesToHex(BuildConfigFrame(command, EncodeBlockValues(block)));
}

qint32 presetValue(const LinkContext& state, const QString& preset, int block, const QString& key, int index)
{
    qint32 value = 0;
    ReadFileBlockParameter(state.link, block, preset, key, index, value);
    return value;
}

QString presetLine(const QString& preset, const QString& key)
{
    QString line;
    ReadLineAfterKey(preset, key, line);
    return line;
}

QByteArray frameData(const QString& line, const QString& key, int minData)
{
    const std::optional<QByteArray> data = sectionFrameData(line);
    if (!data || data->size() < minData)
        fail(QStringLiteral("%1 is missing or too short").arg(key));
    return *data;
}

// The name is looked at first, the firmware number just when the name leaves it open. On Hw3 a
// name different from the ECU's settles the file as current; on other hardware an equal name does.
// Otherwise the four hex digits at 10..13 decide: "0120" reads as 288 and is current when
// NewHw3Threshold is 288 or less.
bool fileIsCurrent(const AdaptContext& c, const QString& fw)
{
    if (fw.isEmpty())
        return false;
    const LinkContext& state = c.state;
    const QByteArray ecuId = state.link.EcuBlocks.value(EcuBlockIndex::Identification).LastReply;
    const bool sameName = HexToBytes(fw.mid(NameDigit, 2 * NameBytes)) == ecuId.mid(EcuNameByte, NameBytes);
    const bool hw3 = state.session.HardwareGeneration == HardwareGenerations::Hw3;
    if (hw3 && !sameName)
        return true;
    if (!hw3 && sameName)
        return true;
    if (fw.size() <= FirmwareNumberDigit)
        fail(QStringLiteral("[FW] holds no firmware number"));
    bool ok = false;
    const int number = fw.mid(FirmwareNumberDigit, 4).toInt(&ok, 16);
    if (!ok)
        fail(QStringLiteral("[FW] holds no firmware number"));
    return number >= state.startup.config.NewHw3Threshold;
}

void convertOlderFile(AdaptContext& c, LoadSections& sections)
{
    LinkContext& state = c.state;
    const QStringList& lines = state.startup.config.ConfigLines;
    QString& blk6 = section(sections, ConfigKey::Blk6);
    if (!blk6.isEmpty()) {
        EcuBlock b15 = decodedCopy(state, EcuBlockIndex::ExtendedSettings, blk6);
        const qint32 presetFlags = presetValue(state, c.fuelPreset, EcuBlockIndex::ExtendedSettings, ConfigKey::Blk6, 5);
        qint32& flags = valueOf(b15, 5);
        // The masks 0x37 and 0xC8 split one byte between file and preset without overlap: file
        // 0xFF and preset 0x40 give 0x37 | 0x40 = 0x77. Bits above the low byte are dropped.
        flags = (flags & 0x37) | (presetFlags & 0xC8);
        for (int k = 70; k <= 73; ++k)
            valueOf(b15, k) = presetValue(state, c.fuelPreset, EcuBlockIndex::ExtendedSettings, ConfigKey::Blk6, k);
        valueOf(b15, 47) = ReadConfigIndexList(lines, valueOf(b15, 47));
        blk6 = replyImage(b15, Block15ReplyCommand);
    }
    QString& blk3 = section(sections, ConfigKey::Blk3);
    if (blk3.isEmpty())
        fail(QStringLiteral("[BLK_3] is missing"));
    EcuBlock b3 = decodedCopy(state, EcuBlockIndex::GasParameters, blk3);
    const qint32 presetBits = presetValue(state, c.fuelPreset, EcuBlockIndex::GasParameters, ConfigKey::Blk3, 50);
    qint32& bits = valueOf(b3, 50);
    // Bit 0x08 alone comes from the preset: file 0x05 and preset 0x0A give 0x05 | 0x08 = 0x0D.
    bits = (bits & ~0x08) | (presetBits & 0x08);
    // The fuel is read from the file's block here, while the preset was chosen by the ECU's own
    // value 33.
    const bool cng = (valueOf(b3, 33) & CngConfigurationBit) != 0;
    valueOf(b3, 4) = ReadInjectorCorrectionList(lines, valueOf(b3, 4), cng);
    blk3 = replyImage(b3, Block3ReplyCommand);
    section(sections, ConfigKey::ComMultiAir) = presetLine(c.fuelPreset, ConfigKey::ComMultiAir);
}

bool fileHasEuro6(AdaptContext& c, const QString& fw)
{
    // A line of up to seven digits, so also a missing one, counts as a file without the feature. A
    // longer one that gives fewer than six bytes stops the adaptation.
    if (fw.size() <= 7)
        return false;
    const QByteArray frame = HexToBytes(fw);
    if (frame.size() < HeadBytes + 1)
        fail(QStringLiteral("[FW] is too short"));
    return CheckFirmwareFeature(c.state, frame.mid(HeadBytes, frame.size() - HeadBytes - 1), FeatureEuro6);
}

void takeEuro6Defaults(AdaptContext& c, LoadSections& sections)
{
    QString& blk3 = section(sections, ConfigKey::Blk3);
    if (blk3.isEmpty())
        fail(QStringLiteral("[BLK_3] is missing"));
    EcuBlock b3 = decodedCopy(c.state, EcuBlockIndex::GasParameters, blk3);
    // These five values come from the LPG preset even when the ECU is set to CNG.
    for (int k = 52; k <= 56; ++k)
        valueOf(b3, k) = presetValue(c.state, c.lpgPreset, EcuBlockIndex::GasParameters, ConfigKey::Blk3, k);
    blk3 = replyImage(b3, Block3ReplyCommand);
}

void markPresetPidFlags(AdaptContext& c, LoadSections& sections)
{
    QString& blk6 = section(sections, ConfigKey::Blk6);
    if (blk6.isEmpty())
        return;
    EcuBlock b15 = decodedCopy(c.state, EcuBlockIndex::ExtendedSettings, blk6);
    for (int k = 77; k <= 85; ++k)
        valueOf(b15, k) |= 0x80;
    blk6 = replyImage(b15, Block15ReplyCommand);
}

void prepareBlock2(LoadSections& sections, AdaptedSections& out)
{
    QByteArray data = frameData(sections.value(ConfigKey::Blk2), ConfigKey::Blk2, Block2MinData);
    data[0] = 0;
    data[1] = 0;
    // The bit must be noted before the next line clears it: 0x0E sets adaptiveBit and goes out as
    // 0x0A.
    out.adaptiveBit = (quint8(data[2]) & 0x04) != 0;
    data[2] = char(quint8(data[2]) & ~0x04);
    // prepareBlock15 reads this mark, so block 2 has to be prepared before it.
    out.block2Mark = (quint8(data[7]) & 0x20) != 0;
    out.block2Data = data;
}

int ecuCylinders(const LinkContext& state)
{
    return ecuValue(state, EcuBlockIndex::ProductionData, 6);
}

void prepareBlock3(const AdaptContext& c, LoadSections& sections, AdaptedSections& out)
{
    QByteArray data = frameData(sections.value(ConfigKey::Blk3), ConfigKey::Blk3, c.isPreset ? PresetBlock3MinData : 0);
    if (c.isPreset) {
        const int cylinders = ecuCylinders(c.state);
        // A count outside 2..8 is not taken over; the preset's own data[0] then drives the bytes
        // below.
        if (cylinders >= 2 && cylinders <= 8) {
            data[0] = char(cylinders);
            data[1] = char(cylinders);
        }
        data[21] = 1;
        // The per-cylinder bytes run downwards from data[21]. With four cylinders data[20] to
        // data[18] become 1 and data[17] to data[14] become 0.
        for (int k = 1; k <= 7; ++k)
            data[21 - k] = quint8(data[0]) > k ? 1 : 0;
    }
    out.block3Data = data;
}

void prepareBlock15(const AdaptContext& c, LoadSections& sections, AdaptedSections& out)
{
    const QString line = sections.value(ConfigKey::Blk6);
    if (line.isEmpty())
        return;
    QByteArray data = frameData(line, ConfigKey::Blk6, c.isPreset ? PresetBlock15MinData : 0);
    if (c.isPreset) {
        const int cylinders = ecuCylinders(c.state);
        // Here the bytes run upwards from data[20]: four cylinders give 3, 3, 3, 3, 0, 0, 0, 0.
        // With the block 2 mark, bit 0x02 goes and the 3s become 1s.
        for (int k = 0; k < 8; ++k) {
            quint8 v = cylinders >= k + 1 ? 3 : 0;
            if (out.block2Mark)
                v &= ~0x02;
            data[20 + k] = char(v);
        }
    }
    out.block15Data = data;
}

void prepareObdData(const AdaptContext& c, LoadSections& sections, AdaptedSections& out)
{
    const QString line = sections.value(ConfigKey::ObdData);
    if (line.isEmpty())
        return;
    // Compared after the check for an empty line, so a file without "[OBD_DATA]" needs no readable
    // date.
    const std::optional<int> order = CompareFirmwareDates(sections.value(ConfigKey::Fw), ObdDateReference);
    if (!order)
        fail(QStringLiteral("[FW] holds no date for [OBD_DATA]"));
    QByteArray data;
    if (*order == 2) {
        EcuBlock b12 = decodedCopy(c.state, EcuBlockIndex::ObdData, line);
        valueOf(b12, 82) = 5;
        valueOf(b12, 83) = 8;
        data = EncodeBlockValues(b12);
        out.block12 = b12;
    } else {
        data = frameData(line, ConfigKey::ObdData, 0);
    }
    if (data.size() < ObdDataMinData)
        fail(QStringLiteral("[OBD_DATA] is too short"));
    data[24] = 0;
    out.obdData = data;
}

void takeFallbackLines(const AdaptContext& c, LoadSections& sections)
{
    // Both lines fall back on the LPG preset whatever the fuel; a line the file holds stays.
    for (const QString& key : {ConfigKey::ObdDataDat3, ConfigKey::ObdErr}) {
        QString& line = section(sections, key);
        if (line.isEmpty())
            line = presetLine(c.lpgPreset, key);
    }
}

// The lengths are checked on the lines as the file holds them: a rebuilt
// reply image is always whole, with the ECU's values where the file had none.
void checkFileLines(const AdaptContext& c, const LoadSections& sections)
{
    for (const QString& key : {ConfigKey::Blk2, ConfigKey::Blk3, ConfigKey::Blk6, ConfigKey::ObdData})
        if (const std::optional<QString> unusable = UnusableSectionLine(key, sections.value(key)))
            fail(*unusable);
    // The returned data is dropped; these calls matter for the failure they raise. Their minimum
    // sizes must match those of the prepare steps.
    frameData(sections.value(ConfigKey::Blk2), ConfigKey::Blk2, Block2MinData);
    frameData(sections.value(ConfigKey::Blk3), ConfigKey::Blk3, c.isPreset ? PresetBlock3MinData : 0);
    if (!sections.value(ConfigKey::Blk6).isEmpty())
        frameData(sections.value(ConfigKey::Blk6), ConfigKey::Blk6, c.isPreset ? PresetBlock15MinData : 0);
    if (!sections.value(ConfigKey::ObdData).isEmpty())
        frameData(sections.value(ConfigKey::ObdData), ConfigKey::ObdData, ObdDataMinData);
}

// Lengths are checked first, while the lines are still the file's. The conversion, the Euro 6
// values and the flags rewrite lines, so they precede the prepare steps that read them, and block
// 2 precedes block 15 because of its mark. The questions about the file's firmware are answered
// from "[FW]", which none of the steps rewrites.
AdaptedSections adapt(AdaptContext& c, LoadSections& sections)
{
    checkFileLines(c, sections);
    LinkContext& state = c.state;
    const QString fw = sections.value(ConfigKey::Fw);
    const bool current = fileIsCurrent(c, fw);
    if (!current && (c.isTemp || state.session.NewHw3Firmware))
        convertOlderFile(c, sections);
    const bool euro6 = fileHasEuro6(c, fw);
    if ((c.isTemp && !state.tables.FirmwareFeatures[FirmwareFeatureEuro6]) || !euro6)
        takeEuro6Defaults(c, sections);
    if (c.isPreset || c.isTemp)
        markPresetPidFlags(c, sections);
    AdaptedSections out;
    prepareBlock2(sections, out);
    prepareBlock3(c, sections, out);
    prepareBlock15(c, sections, out);
    out.sendMultiAir = (c.isTemp && !current) || state.session.NewHw3Firmware;
    prepareObdData(c, sections, out);
    takeFallbackLines(c, sections);
    return out;
}

} // namespace

const QStringList& LoaderSectionKeys()
{
    using namespace ConfigKey;
    static const QStringList keys = {
        Fw,       Blk2,     Blk3,     Blk6,     Blk5,       ConfigKey::ObdData,     ObdDataDat2, EmulaLambda,
        RitCom,   BlkDinst, ObdDataDat3, ObdErr, Map0,      Map1,        Map2,        Map3,
        Map4,     ComGas,   ComRid,   ComPress, ComSmag,    ComMultiAir, VetRpm0,     VetRpm1,
        VetTinj0, VetTinj1, TRisultExt, TBenzExt, BitBloccaMappa,
    };
    return keys;
}

std::optional<LoadSections> ParseLoadSections(const QStringList& lines, QString* error)
{
    LoadSections sections;
    const QStringList& keys = LoaderSectionKeys();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // "[NOTE]" is not among the keys, so the lines of a note are tested here too, and one
        // equal to a key would be taken for it.
        if (!keys.contains(lines[i]))
            continue;
        if (i + 1 >= lines.size()) {
            if (error)
                *error = QStringLiteral("%1 stands on the last line").arg(lines[i]);
            return std::nullopt;
        }
        // With the lines "[FW]", "[BLK_2]", "x" the text "[BLK_2]" becomes the value of "[FW]",
        // and "x" is passed over.
        sections.insert(lines[i], lines[i + 1]);
        ++i; // a value line is never read as a key
    }
    return sections;
}

std::optional<LoadSections> ReadLoadSections(const QString& path, QString* error)
{
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    if (!lines) {
        if (error)
            *error = QStringLiteral("%1 cannot be read").arg(path);
        return std::nullopt;
    }
    return ParseLoadSections(*lines, error);
}

std::optional<QByteArray> sectionFrameData(const QString& line)
{
    const QByteArray bytes = HexToBytes(line);
    if (bytes.size() < HeadBytes + 1)
        return std::nullopt;
    return bytes.mid(HeadBytes, bytes.size() - HeadBytes - 1);
}

std::optional<AdaptedSections> AdaptSectionsToEcu(LinkContext& state, const QString& path, LoadSections& sections,
                                                  QString* error)
{
    const StartupPaths& paths = state.startup.paths;
    const ConfigData& config = state.startup.config;
    const bool cng = (ecuValue(state, EcuBlockIndex::GasParameters, 33) & CngConfigurationBit) != 0;
    // An empty suffix has to be ruled out, because endsWith matches an empty string on any path
    // and every file would then count as a preset.
    AdaptContext c {state,
                    path == paths.TempConfigPath,
                    !paths.PresetSuffix.isEmpty() && path.endsWith(paths.PresetSuffix),
                    cng ? config.DefaultCngPresetPath : config.DefaultLpgPresetPath,
                    config.DefaultLpgPresetPath};
    // The steps change this copy, and it is handed back after the last of them, so a failure
    // midway never leaves the caller with half-converted sections.
    LoadSections working = sections;
    try {
        AdaptedSections out = adapt(c, working);
        sections = working;
        return out;
    } catch (const AdaptError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}
