/*
 * Gathers the sections of a configuration file, either from the ECU or from what the program holds
 * in memory, and writes them in the order ConfigFileSectionKeys gives. Both ways collect bytes per
 * key in a SectionBytes, which orderedSections turns into the list handed to WriteConfigFile. The
 * ECU way does its reads first, inside a LinkModeSwitch, then normalises block 3 and fills gaps
 * from the fuel's preset. Some of those reads land in the state instead of the collection, so
 * completeFromMemoryAndPreset has to run after them. The memory way builds new frames around the
 * held identification, map and axes.
 */
#include "config/config_save.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "link/block_reads.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/firmware_feature.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/obd_tables.h"
#include "forms/page_refresh.h"
#include "base/hex.h"
#include "config/presets.h"
#include "config/core_context.h"

#include <QDateTime>
#include <QDir>
#include <QHash>

#include <array>

namespace {

constexpr int NotSavedOffset = 25;
constexpr int Block3NormalisedFrom = 19;
constexpr int Block3FirstInjector = 26;
constexpr int RpmChunkLength = 64;
constexpr int InjTimeChunkLength = 90;
// The length byte of a 38-byte identification's frame.
constexpr quint8 IdentificationFrameLength = 0x2A;

using SectionBytes = QHash<QString, QByteArray>;

// One read of the map. The offset goes out low byte first: 0x4A, 0x01 is 0x014A = 330, three steps
// of 110. sectionsFromMemory adds up the lengths instead of using the offsets, so the entries must
// stay in order and without gaps.
struct MapChunk {
    const QString* key;
    quint8 offsetLow;
    quint8 offsetHigh;
    quint8 length;
};

const std::array<MapChunk, MapChunkCount>& mapChunks()
{
    static const std::array<MapChunk, MapChunkCount> chunks {{
        {&ConfigKey::Map0, 0x00, 0x00, MapChunkSize},
        {&ConfigKey::Map1, 0x6E, 0x00, MapChunkSize},
        {&ConfigKey::Map2, 0xDC, 0x00, MapChunkSize},
        {&ConfigKey::Map3, 0x4A, 0x01, MapChunkSize},
        {&ConfigKey::Map4, 0xB8, 0x01, LastMapChunkSize},
    }};
    return chunks;
}

// Half of an axis vector. The offset is both sent to the ECU and used to cut the held vector, so
// the halves must meet: 0 to 63 and 64 to 127 for rpm, 0 to 89 and 90 to 179 for injection times.
struct VectorHalf {
    const QString* key;
    quint8 command;
    quint8 offset;
    quint8 length;
};

const std::array<VectorHalf, 4>& vectorHalves()
{
    static const std::array<VectorHalf, 4> halves {{
        {&ConfigKey::VetRpm0, CMD_READ_RPM_AXIS, 0x00, RpmChunkLength},
        {&ConfigKey::VetRpm1, CMD_READ_RPM_AXIS, RpmChunkLength, RpmChunkLength},
        {&ConfigKey::VetTinj0, CMD_READ_TINJ_AXIS, 0x00, InjTimeChunkLength},
        {&ConfigKey::VetTinj1, CMD_READ_TINJ_AXIS, InjTimeChunkLength, InjTimeChunkLength},
    }};
    return halves;
}

// An empty service pack keeps its separators, so the other parts stay in their places.
QString systemDescription(const WindowsVersionRecord& os)
{
    return os.Name + QStringLiteral(" ") + os.Version + QStringLiteral(" - ") + os.ServicePack
           + QStringLiteral(" - PlatformID: ") + QString::number(os.PlatformId) + QStringLiteral(" - BuildNo: ")
           + os.Build;
}

// Every section in the writers' order, valued from the bytes gathered; a
// section without bytes is written with an empty line.
QList<ConfigFileSection> orderedSections(const CoreContext& state, const SectionBytes& values, bool withObdTables)
{
    // Without the OBD tables their keys are left out altogether, not written with an empty line.
    QList<ConfigFileSection> sections;
    for (const QString& key : ConfigFileSectionKeys()) {
        // The info and note lines come from the state; entries under these keys in values are not
        // looked at.
        if (key == ConfigKey::Info)
            sections.append(infoSection(ConfigInfoLineNow(state)));
        else if (key == ConfigKey::Note)
            sections.append(noteSection(state.configFiles.ConfigSaveNote));
        else if (withObdTables || !ObdTableSectionKeys().contains(key))
            sections.append(hexSection(key, values.value(key)));
    }
    return sections;
}

// Field 33 of the gas parameters, as the block table holds it at the call, carries the CNG bit
// that picks between the two default presets.
QString fuelPresetPath(const CoreContext& state)
{
    const qint32 flags = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, 33);
    const ConfigData& config = state.startup.config;
    return (flags & CngConfigurationBit) ? config.DefaultCngPresetPath : config.DefaultLpgPresetPath;
}

// A preset line in normal form, or empty when it is missing or not hex.
QByteArray presetLineBytes(const QString& presetPath, const QString& key)
{
    QString line;
    // The result can be ignored because a failed read leaves the line empty.
    ReadLineAfterKey(presetPath, key, line);
    return HexToBytes(line);
}

// Blocks the ECU cannot give take the preset's lines, decoded in this order.
void fillBlocksFromPreset(CoreContext& state, const QString& presetPath, std::initializer_list<int> blocks)
{
    // All replies go in before the first decode. This changes the session's own blocks, not just
    // the file being saved.
    for (int block : blocks) {
        EcuBlock* target = sessionBlock(state, block);
        if (!target)
            continue;
        target->LastReply = presetLineBytes(presetPath, BlockSectionKey(block));
    }
    for (int block : blocks) {
        EcuBlock* target = sessionBlock(state, block);
        if (!target)
            continue;
        // Built anew for each block, so it is taken from the state after the earlier blocks were
        // decoded.
        BlockDecodeContext context = sessionDecodeContext(state);
        DecodeBlockReply(target->LastReply, *target, context);
    }
}

QByteArray heldReply(const CoreContext& state, int block)
{
    if (block < 0 || block >= state.link.EcuBlocks.size())
        return QByteArray();
    return state.link.EcuBlocks[block].LastReply;
}

// The OBD and adaptive tables as held in memory.
void putHeldTables(const EcuTablesData& t, SectionBytes& values)
{
    values[ConfigKey::TBenz] = t.ObdPetrolSamples;
    values[ConfigKey::TGas] = t.ObdGasSamples;
    values[ConfigKey::TRisult] = t.ObdResultMap;
    values[ConfigKey::TIsto] = t.ObdHistogram;
    values[ConfigKey::TBenzExt] = t.AdaptivePetrolSamples;
    values[ConfigKey::TGasExt] = t.AdaptiveGasSamples;
    values[ConfigKey::TRisultExt] = t.AdaptiveResultMap;
    values[ConfigKey::TIstoExt] = t.AdaptiveHistogram;
    values[ConfigKey::BitBloccaMappa] = t.AdaptiveLockBits;
}

// The reads of a save from the ECU, stopping at the first that fails.
class EcuReads {
public:
    explicit EcuReads(CoreContext& state) : state_(state) {}

    // A failed read adds no entry; those of earlier reads stay in values, and the save ends
    // without writing them.
    bool block(int index)
    {
        QByteArray reply;
        if (readBlockReply(state_, index, reply) != LINK_RESULT_OK)
            return false;
        values[BlockSectionKey(index)] = reply;
        return true;
    }
    bool blocks(std::initializer_list<int> indices)
    {
        for (int index : indices)
            if (!block(index))
                return false;
        return true;
    }
    bool fixed(const QString& key, quint8 command, const QByteArray& data, int payloadLength)
    {
        QByteArray reply;
        // Five bytes come before the payload and the checksum after it, so a 64-byte rpm half
        // makes a reply of 70.
        const int whole = 5 + payloadLength + 1;
        if (exchangeEcuFrame(state_, command, data, whole, reply) != LINK_RESULT_OK)
            return false;
        values[key] = reply;
        return true;
    }
    bool identification()
    {
        QByteArray reply;
        if (readBlockReply(state_, EcuBlockIndex::Identification, reply) != LINK_RESULT_OK)
            return false;
        values[ConfigKey::Fw] = reply;
        return true;
    }
    bool mapChunks()
    {
        // The leading :: reaches the table of chunks; the plain name here would mean this method.
        for (const MapChunk& c : ::mapChunks())
            if (!fixed(*c.key, CMD_READ_MAP, bytes({c.offsetLow, c.offsetHigh, c.length}), c.length))
                return false;
        return true;
    }
    bool axisVectors()
    {
        for (const VectorHalf& h : vectorHalves())
            if (!fixed(*h.key, h.command, bytes({h.offset, 0x00, h.length}), h.length))
                return false;
        return true;
    }
    // The samples go straight into state.tables, not into values; putHeldTables copies them over
    // later.
    bool obdTables()
    {
        EcuTablesData& t = state_.tables;
        return ReadObdTables(state_, t.ObdPetrolSamples, t.ObdGasSamples, t.ObdResultMap, t.ObdHistogram)
               == LINK_RESULT_OK;
    }
    // Blocks 19 and 18, each becoming the block's last reply (not decoded).
    bool testerBlocks()
    {
        // These replies reach the file through the session's blocks, where
        // completeFromMemoryAndPreset fetches them with heldReply. If the second read fails, the
        // first block has already been replaced.
        for (int index : {EcuBlockIndex::ObdSettings3, EcuBlockIndex::ObdPidValues}) {
            QByteArray reply;
            if (readBlockReply(state_, index, reply) != LINK_RESULT_OK)
                return false;
            if (EcuBlock* b = sessionBlock(state_, index))
                b->LastReply = reply;
        }
        return true;
    }

    SectionBytes values;

private:
    static QByteArray bytes(std::initializer_list<quint8> list)
    {
        QByteArray out;
        for (quint8 b : list)
            out.append(char(b));
        return out;
    }

    CoreContext& state_;
};

// The && chain runs the reads from left to right and ends at the first failure. A term such as
// !tester || reads.testerBlocks() counts as done when the read does not apply, so a feature the
// ECU lacks does not fail the save.
bool readEverything(CoreContext& state, EcuReads& reads, bool tester)
{
    using namespace EcuBlockIndex;
    const SessionData& session = state.session;
    // ObdData carries its namespace because core_context.h also declares a struct of that name,
    // which would make the plain name ambiguous.
    return reads.identification() && reads.blocks({LiveData, Settings, GasParameters}) && reads.block(ProductionData)
           && reads.mapChunks() && reads.fixed(ConfigKey::Blk5, CMD_READ_MAP_DESC, {}, MapDescriptorBytes)
           && reads.blocks({ChangeoverDelays, ReducerTempCompensation, GasTempCompensation, PressureCompensation,
                            LeanOutCompensation, LambdaEmulation, EcuBlockIndex::ObdData, ObdSettings2})
           && (!state.edition.isFirst() || reads.obdTables()) && reads.blocks({ErrorList, FreezeFrame})
           && reads.axisVectors() && reads.block(ExtendedSettings)
           && (!session.InstallerLogSupported || reads.block(InstallerLog))
           && (!session.NewHw3Firmware || reads.block(MultiAirCompensation)) && (!tester || reads.testerBlocks());
}

// The preset fills and the sections held in memory that complete the file.
void completeFromMemoryAndPreset(CoreContext& state, SectionBytes& values, bool tester, bool cancErrSel)
{
    const QString preset = fuelPresetPath(state);
    if (!state.session.InstallerLogSupported)
        values[ConfigKey::BlkDinst] = presetLineBytes(preset, ConfigKey::BlkDinst);
    // value() gives empty bytes for an absent key, so a section that was not read and one that
    // came back empty both take the preset's line.
    if (values.value(ConfigKey::ComMultiAir).isEmpty())
        values[ConfigKey::ComMultiAir] = presetLineBytes(preset, ConfigKey::ComMultiAir);
    using namespace EcuBlockIndex;
    // With tester set, testerBlocks has already put fresh replies into these two blocks, and the
    // preset must not overwrite them.
    if (!tester)
        fillBlocksFromPreset(state, preset, {ObdSettings3, ObdPidValues});
    // With cancErrSel set, the replies the session already holds for these two blocks go into the
    // file, as readEverything does not fetch them.
    if (!cancErrSel)
        fillBlocksFromPreset(state, preset, {ObdErrors, ObdInfoErrors});
    // Comes after the fills, so that each reply is picked up whether it came from the tester read,
    // the preset or earlier in the session.
    for (int block : {ObdPidValues, ObdSettings3, ObdErrors, ObdInfoErrors})
        values[BlockSectionKey(block)] = heldReply(state, block);

    putHeldTables(state.tables, values);
}

QByteArray chunkOf(const QByteArray& bytes, int from, int length)
{
    // mid() cuts at the end of the data, so a short vector gives a short or empty chunk.
    return bytes.mid(from, length);
}

// The "[FW]" frame rebuilt from memory has the fixed length byte whatever
// block 0 holds (a never-connected ECU holds nothing).
QByteArray identificationFrame(const QByteArray& identification)
{
    QByteArray frame = BuildConfigFrame(CMD_READ_MEM1, identification);
    // 0x2A is 42, the 38 identification bytes plus 4. Setting it can make the checksum at the end
    // stale, so that byte is cut off and worked out again over the rest.
    frame[2] = char(IdentificationFrameLength);
    frame.chop(1);
    frame.append(char(ComputeXorChecksum(frame)));
    return frame;
}

SectionBytes sectionsFromMemory(CoreContext& state)
{
    SectionBytes values;
    for (int block = 0; block < EcuBlockCount; ++block) {
        const QString key = BlockSectionKey(block);
        if (!key.isEmpty())
            values[key] = heldReply(state, block);
    }
    // Set after the loop, so the framed bytes win over any entry the loop made under this key.
    values[ConfigKey::Fw] = identificationFrame(heldReply(state, EcuBlockIndex::Identification));
    const MapData& map = state.map;
    values[ConfigKey::Blk5] = BuildConfigFrame(CMD_READ_MAP_DESC, map.MapDescriptor.left(MapDescriptorBytes));
    int from = 0;
    for (const MapChunk& c : mapChunks()) {
        values[*c.key] = BuildConfigFrame(CMD_READ_MAP, chunkOf(map.FuelMap, from, c.length));
        from += c.length;
    }
    for (const VectorHalf& h : vectorHalves()) {
        // The command tells which axis a half belongs to; the second halves are cut from byte 64
        // and byte 90.
        const QByteArray& vector = h.command == CMD_READ_RPM_AXIS ? map.RpmAxisVector : map.InjTimeAxisVector;
        values[*h.key] = BuildConfigFrame(h.command, chunkOf(vector, h.offset, h.length));
    }
    putHeldTables(state.tables, values);
    return values;
}

} // namespace

// Works on a copy, so the reply passed in stays as it was. For example, bytes 19 to 26 of 00 05 00
// 00 03 00 00 00 become 00 01 00 00 01 00 00 01: byte 26 is set even when it was zero, the others
// only when they were not.
QByteArray NormaliseSavedBlock3(const QByteArray& reply)
{
    QByteArray out = reply;
    if (out.size() <= 27)
        return out;
    out[Block3FirstInjector] = 0x01;
    for (int k = Block3FirstInjector - 1; k >= Block3NormalisedFrom; --k)
        if (out[k] != 0)
            out[k] = 0x01;
    return out;
}

// The time is taken at the call, so two saves of the same data can differ in this line.
QString ConfigInfoLineNow(const CoreContext& state)
{
    return BuildConfigInfoLine(state.language.LanguageDictionary.VoceDizionario(0, 0), state.edition.versionText,
                               QDateTime::currentDateTime(), systemDescription(state.startup.WindowsVersionInfo));
}

EcuSaveResult SaveEcuToConfigurationFile(CoreContext& state, const QString& path)
{
    // The features are judged from the identification held before the reads start, since tester
    // decides which blocks are read.
    const QByteArray identification = heldReply(state, EcuBlockIndex::Identification);
    const bool tester = CheckFirmwareFeature(state, identification, FeatureTester);
    const bool cancErrSel = CheckFirmwareFeature(state, identification, FeatureCancErrSel);
    EcuReads reads(state);
    {
        // The inner scope ends the mode switch before the preset and the file are touched; an
        // early return gives the caller's mode back as well.
        LinkModeSwitch mode(state);
        if (mode.enter() != LINK_RESULT_OK || !readEverything(state, reads, tester))
            return EcuSaveResult::EcuFailed;
        // Restored by an explicit call because a destructor could not report a failure, and a
        // failure here must stop the file from being written.
        if (mode.restore() != LINK_RESULT_OK)
            return EcuSaveResult::EcuFailed;
    }
    reads.values[ConfigKey::Blk3] = NormaliseSavedBlock3(reads.values.value(ConfigKey::Blk3));
    completeFromMemoryAndPreset(state, reads.values, tester, cancErrSel);
    // The same edition test as in readEverything, so the OBD sections are written when their
    // tables have been read.
    return WriteConfigFile(path, orderedSections(state, reads.values, state.edition.isFirst())) ? EcuSaveResult::Saved
                                                                                                 : EcuSaveResult::NotWritten;
}

bool SaveMemoryToConfigurationFile(CoreContext& state, const QString& path)
{
    // Must come before the map is used, so that values still on the open page are in the file.
    RefreshOpenPage(state, PageRefresh::BeforeConfigurationSave);
    MapData& map = state.map;
    // The conversion works on copies, so a failure cannot leave one axis new and the other old.
    QByteArray rpmVector = map.RpmAxisVector;
    QByteArray injVector = map.InjTimeAxisVector;
    // Axes that do not convert keep the vectors last held.
    if (axesToVectors(map.RpmAxis, map.InjTimeAxis, rpmVector, injVector) == AxisConversionError::None) {
        map.RpmAxisVector = rpmVector;
        map.InjTimeAxisVector = injVector;
    }
    // The OBD sections are written here whatever the edition, unlike in the save from the ECU.
    const bool written = WriteConfigFile(path, orderedSections(state, sectionsFromMemory(state), true));
    if (!written)
        ShowConfigurationNotSaved(state, path);
    return written;
}

void ShowConfigurationNotSaved(CoreContext& state, const QString& path)
{
    const ClsLingue& d = state.language.LanguageDictionary;
    // The text is found by its distance from the page's marker: a marker at entry 300 gives entry
    // 325. Entries added between the two would shift it. Without the marker the box still appears,
    // with no text.
    const int marker = d.findEntry(LoadSavePageMarker);
    state.prompts.showMessage(state.edition.windowTitle,
                              marker < 0 ? QString()
                                         : d.currentText(marker + NotSavedOffset)
                                               .replace(QStringLiteral("{0}"), QDir::toNativeSeparators(path)),
                              UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
}

// Neither writer calls this, so whoever ran the save has to pass on its path and outcome.
bool SettleSavedFileCaption(CoreContext& state, const QString& path, bool saved)
{
    return state.session.CaptionOnSave.settle(path, saved, state.session.CaptionSuffix);
}
