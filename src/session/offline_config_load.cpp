/*
 * Rebuilds the session's local state from the reply lines saved in a configuration file, as if an
 * ECU had just been read. The text is checked first, then turned into a key-to-value table, from
 * which the block, map, descriptor, table and axis loaders pick their sections by request code.
 * Derived data, such as the RPM factor and the axes, is recomputed after the values it depends on.
 * The pages are refreshed once all loading is done. No step undoes an earlier one, so every
 * refusal has to come before the first load.
 */
#include "session/offline_config_load.h"

#include "config/config_file.h"
#include "config/config_load.h"
#include "config/section_lines.h"
#include "link/installer_log.h"
#include "link/fuel_map.h"
#include "forms/page_refresh.h"
#include "session/session_download_step.h"
#include "base/file_helpers.h"
#include "base/hex.h"
#include "base/line_reader.h"
#include "config/core_context.h"
#include "link/session_hooks.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/forms.h"

#include <QHash>

#include <array>

namespace {

constexpr qint32 RequestLoadMap = 17;
constexpr qint32 RequestLoadConfiguration = 18;
constexpr qint32 RequestLoadCompensation = 53;

// A saved reply has five bytes before its data (two fixed bytes, length, command, status) and one
// checksum byte after it. The digit counts are the same sizes in hex text, two digits a byte.
constexpr int ReplyHeadBytes = 5;
constexpr int ReplyHeadHexDigits = 10;
constexpr int ChecksumHexDigits = 2;

// The values of the sections found; a key on the last line has none.
using SectionValues = QHash<QString, QString>;

QStringList fileLines(const QByteArray& bytes) { return SplitLinesAtCrOrCrLfWithLfFallback(DecodeAnsiText(bytes)); }

SectionValues readSections(const QStringList& lines)
{
    SectionValues values;
    const QStringList& keys = ConfigFileSectionKeys();
    // Advances one line at a time, so a key that directly follows another key is still found.
    // Stopping before the last line keeps lines[i + 1] in range.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (keys.contains(lines[i]))
            values.insert(lines[i], lines[i + 1]); // a later key wins
    }
    return values;
}

// The hex value of a section; nothing when it is absent or empty. A value
// that is not hex gives an empty reply, which is still a value.
std::optional<QByteArray> sectionBytes(const SectionValues& values, const QString& key)
{
    const QString value = values.value(key);
    if (value.isEmpty())
        return std::nullopt;
    return HexToBytes(value);
}

struct BlockSection {
    QString key;
    int block;
    bool forCompensation; // also loaded by request 53
};

// The block sections before the map text, in their load order.
const std::array<BlockSection, 18>& leadingBlockSections()
{
    static const std::array<BlockSection, 18> sections {{
        {ConfigKey::Fw, EcuBlockIndex::Identification, false},
        {ConfigKey::Coll, EcuBlockIndex::ProductionData, false},
        {ConfigKey::Blk1, EcuBlockIndex::LiveData, false},
        {ConfigKey::Blk2, EcuBlockIndex::Settings, false},
        {ConfigKey::Blk3, EcuBlockIndex::GasParameters, false},
        {ConfigKey::Blk6, EcuBlockIndex::ExtendedSettings, false},
        {ConfigKey::BlkDinst, EcuBlockIndex::InstallerLog, false},
        {ConfigKey::RitCom, EcuBlockIndex::ChangeoverDelays, false},
        {ConfigKey::ComGas, EcuBlockIndex::GasTempCompensation, true},
        {ConfigKey::ComRid, EcuBlockIndex::ReducerTempCompensation, true},
        {ConfigKey::ComPress, EcuBlockIndex::PressureCompensation, true},
        {ConfigKey::ComSmag, EcuBlockIndex::LeanOutCompensation, true},
        {ConfigKey::ComMultiAir, EcuBlockIndex::MultiAirCompensation, true},
        {ConfigKey::EmulaLambda, EcuBlockIndex::LambdaEmulation, false},
        {ConfigKey::ObdData, EcuBlockIndex::ObdData, true},
        {ConfigKey::ObdDataDat2, EcuBlockIndex::ObdSettings2, true},
        {ConfigKey::ErrorEcu, EcuBlockIndex::ErrorList, false},
        {ConfigKey::FreezeFrame, EcuBlockIndex::FreezeFrame, false},
    }};
    return sections;
}

// No row is marked for request 53, so these blocks load with request 18 only.
const std::array<BlockSection, 4>& trailingBlockSections()
{
    static const std::array<BlockSection, 4> sections {{
        {ConfigKey::ObdDataDat3, EcuBlockIndex::ObdSettings3, false},
        {ConfigKey::ObdDataVar, EcuBlockIndex::ObdPidValues, false},
        {ConfigKey::ObdErr, EcuBlockIndex::ObdErrors, false},
        {ConfigKey::ObdInfoErr, EcuBlockIndex::ObdInfoErrors, false},
    }};
    return sections;
}

// Request 17 matches neither test, so a map load leaves every block alone.
bool loadsBlock(const BlockSection& section, qint32 request)
{
    return request == RequestLoadConfiguration || (request == RequestLoadCompensation && section.forCompensation);
}

void loadIdentification(CoreContext& state, const QByteArray& reply)
{
    // Too short to hold the head and the checksum: block 0 stays as it was.
    if (reply.size() < ReplyHeadBytes + 1)
        return;
    EcuBlock* id = sessionBlock(state, EcuBlockIndex::Identification);
    if (!id)
        return;
    BlockDecodeContext context = sessionDecodeContext(state);
    DecodeBlockReply(reply, *id, context);
    // The whole frame is decoded, but LastReply keeps just the data: a 40-byte reply leaves bytes
    // 5 to 38, 34 in all, and a 6-byte one leaves nothing.
    id->LastReply = reply.mid(ReplyHeadBytes, reply.size() - ReplyHeadBytes - 1);
}

void loadBlock(CoreContext& state, const BlockSection& section, const QByteArray& reply)
{
    if (section.block == EcuBlockIndex::Identification) {
        loadIdentification(state, reply);
        return;
    }
    storeAndDecode(state, section.block, reply);
    // Moves on with each load, even one that brings the same values, so a changed count means the
    // block was replaced.
    if (section.block == EcuBlockIndex::ExtendedSettings)
        ++state.session.ExtendedSettingsReplaced;
    if (section.block == EcuBlockIndex::GasParameters) {
        const QList<EcuBlock>& blocks = state.link.EcuBlocks;
        // Uses the values decoded just above; computed earlier, the factor would still belong to
        // the previous gas parameters.
        state.link.RpmFactor = ComputeRpmFactor(tableValueOr(blocks, EcuBlockIndex::GasParameters, 1),
                                                tableValueOr(blocks, EcuBlockIndex::GasParameters, 0));
    } else if (section.block == EcuBlockIndex::InstallerLog) {
        ConvertInstallerLog(state, true);
    }
}

template <std::size_t N>
void loadBlocks(CoreContext& state, const SectionValues& values, qint32 request,
                const std::array<BlockSection, N>& sections)
{
    for (const BlockSection& section : sections) {
        if (!loadsBlock(section, request))
            continue;
        if (const std::optional<QByteArray> reply = sectionBytes(values, section.key))
            loadBlock(state, section, *reply);
    }
}

// The map from its five chunk sections; nothing unless every chunk is there
// in full, so a short file never shifts cells into other columns.
std::optional<QByteArray> mapText(const SectionValues& values)
{
    const QStringList keys {ConfigKey::Map0, ConfigKey::Map1, ConfigKey::Map2, ConfigKey::Map3, ConfigKey::Map4};
    QByteArray map;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        // The last chunk has its own size, so a full map is four times MapChunkSize plus
        // LastMapChunkSize bytes.
        const int length = k == keys.size() - 1 ? LastMapChunkSize : MapChunkSize;
        const std::optional<QByteArray> reply = sectionBytes(values, keys[k]);
        if (!reply || reply->size() < ReplyHeadBytes + length)
            return std::nullopt;
        map += reply->mid(ReplyHeadBytes, length);
    }
    return map;
}

void loadDescriptor(CoreContext& state, const SectionValues& values)
{
    const std::optional<QByteArray> reply = sectionBytes(values, ConfigKey::Blk5);
    if (!reply || reply->size() < ReplyHeadBytes + MapDescriptorLength)
        return;
    // Takes a fixed length, so the descriptor's size does not depend on how long the saved line
    // is.
    state.map.MapDescriptor = reply->mid(ReplyHeadBytes, MapDescriptorLength);
}

void loadTables(CoreContext& state, const SectionValues& values)
{
    EcuTablesData& t = state.tables;
    const std::array<std::pair<QString, QByteArray*>, 9> tables {{
        {ConfigKey::TRisult, &t.ObdResultMap},
        {ConfigKey::TGas, &t.ObdGasSamples},
        {ConfigKey::TBenz, &t.ObdPetrolSamples},
        {ConfigKey::TIsto, &t.ObdHistogram},
        {ConfigKey::TRisultExt, &t.AdaptiveResultMap},
        {ConfigKey::TGasExt, &t.AdaptiveGasSamples},
        {ConfigKey::TBenzExt, &t.AdaptivePetrolSamples},
        {ConfigKey::TIstoExt, &t.AdaptiveHistogram},
        {ConfigKey::BitBloccaMappa, &t.AdaptiveLockBits},
    }};
    // These sections hold bare table bytes: no reply head is stripped, and the target takes
    // whatever length the file gives.
    for (const auto& [key, target] : tables) {
        if (const std::optional<QByteArray> bytes = sectionBytes(values, key))
            *target = *bytes;
    }
}

// One axis vector from its two halves; each half is its frame line less the
// reply head and the checksum. A half too short for those is left out.
void loadVector(const SectionValues& values, const QString& firstKey, const QString& secondKey, QByteArray& vector)
{
    QByteArray bytes;
    bool found = false;
    for (const QString& key : {firstKey, secondKey}) {
        const QString value = values.value(key);
        if (value.size() < ReplyHeadHexDigits + ChecksumHexDigits)
            continue;
        found = true;
        // Works on hex digits: a 76-digit value loses 10 in front and 2 behind, and the remaining
        // 64 give 32 bytes.
        bytes += HexToBytes(value.mid(ReplyHeadHexDigits, value.size() - ReplyHeadHexDigits - ChecksumHexDigits));
    }
    if (!found)
        return;
    // The vector keeps its size: surplus bytes are dropped, and cells without a new byte keep
    // their old value.
    for (qsizetype i = 0; i < vector.size() && i < bytes.size(); ++i)
        vector[i] = bytes[i];
}

void loadMapAndAxes(CoreContext& state, const SectionValues& values, qint32 request)
{
    MapData& map = state.map;
    if (const std::optional<QByteArray> text = mapText(values))
        map.FuelMap = *text;
    // Undo steps recorded before the load belong to the previous map.
    InvalidateFuelMapUndo(map);
    // Request 17 brings in the map and axes but not the descriptor or the tables.
    if (request == RequestLoadConfiguration) {
        loadDescriptor(state, values);
        loadTables(state, values);
    }
    loadVector(values, ConfigKey::VetRpm0, ConfigKey::VetRpm1, map.RpmAxisVector);
    loadVector(values, ConfigKey::VetTinj0, ConfigKey::VetTinj1, map.InjTimeAxisVector);
    // The axes are derived from the vectors, so both halves of both vectors must be in first, and
    // the open page is refreshed only afterwards.
    ConvertAxisVectors(state, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, -1);
    RefreshOpenPage(state, PageRefresh::MapAxesLoaded);
    // The hook may be unset. When set, it refills the correction line table from the map just
    // loaded, which would otherwise still describe the earlier one.
    if (map.UnpackCorrectionLineFromMap)
        map.UnpackCorrectionLineFromMap(map.FuelMap, map.CorrectionLineTable);
}

void refreshPages(CoreContext& state)
{
    state.forms.FrmError->VisualizzaErrori();
    state.forms.FrmError->AggiornaVisualizzazioni(true);
    state.forms.FrmInjSetPopUp->AggiornaSelezioni(true);
    state.forms.FrmSeqInj->AggiornaSelezioni(true);
}

} // namespace

bool LoadConfigurationFileOffline(CoreContext& state, qint32 request, const QString& path)
{
    // A missing or unreadable file ends here without a message, unlike the two refusals below.
    const std::optional<QByteArray> bytes = FileExists(path) ? ReadWholeFile(path) : std::nullopt;
    if (!bytes)
        return false;
    const QStringList lines = fileLines(*bytes);
    // One damaged line makes the whole file unusable: applying the rest would
    // leave images that no ECU holds. It is told before any other check.
    if (DamagedConfigurationText(*bytes, lines)) {
        RefuseConfigurationFile(state, UnusableConfigurationText(state));
        return false;
    }
    if (request == RequestLoadConfiguration && !state.session.Hooks->CanLoadConfigurationFile(state, path)) {
        RefuseOtherFamilyFile(state, path);
        return false;
    }
    const SectionValues values = readSections(lines);
    // Request 17 passes through both calls without loading a block, and 53 stops before the map. A
    // code other than 17, 18 and 53 loads nothing, yet still refreshes the pages and returns true.
    loadBlocks(state, values, request, leadingBlockSections());
    loadBlocks(state, values, request, trailingBlockSections());
    if (request == RequestLoadMap || request == RequestLoadConfiguration)
        loadMapAndAxes(state, values, request);
    refreshPages(state);
    return true;
}
