/*
 * Reads the whole ECU once and takes the data into the program state after every read has
 * succeeded. DownloadAttempt carries one result code through the reads: after a failure the later
 * ones are skipped, and the raw replies, map and tables stay inside it until RunFullDownload finds
 * no error. Then the blocks are decoded, older firmware gets preset values, map and tables are
 * copied, the views learn of the new connection and the session goes online. CheckFirmwareVersion
 * stands apart and compares two firmware identities to choose between a menu action, an exit and a
 * date flag.
 */
#include "session/full_download.h"

#include "forms/ecu_views_ops.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "link/installer_log.h"
#include "link/adaptive_tables.h"
#include "link/firmware_feature.h"
#include "link/firmware_id.h"
#include "link/fuel_map.h"
#include "link/correction_line.h"
#include "link/ecu_identity.h"
#include "session/request_codes.h"
#include "session/session_download_step.h"
#include "config/config_lines.h"
#include "base/hex.h"
#include "config/core_context.h"
#include "link/session_hooks.h"
#include "base/waits.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/forms.h"

#include <array>
#include <functional>

namespace {

constexpr int SearchingEntry = 48;
constexpr int DownloadDoneEntry = 56;
constexpr int EcuNewerEntry = 39;
constexpr int EcuNewerHintEntry = 40;

constexpr int FuelFlagsValue = 33; // block 3
constexpr qint32 CngFlag = 0x20;
constexpr qint32 TurboFlag = 0x40;
constexpr qint32 ObdLoadFlag = 0x04; // block 20 value 0

// The replies of one attempt, decoded only after the last read.
using ReplyStore = std::array<QByteArray, EcuBlockCount>;

qint32 blockValue(CoreContext& state, int blockIndex, int valueIndex)
{
    return tableValueOr(state.link.EcuBlocks, blockIndex, valueIndex);
}

// Tests the block table, so the answer follows whatever block 3 holds at the moment of the call.
bool cngConfigured(CoreContext& state)
{
    return (blockValue(state, EcuBlockIndex::GasParameters, FuelFlagsValue) & CngFlag) != 0;
}

QString fuelPresetPath(CoreContext& state)
{
    return cngConfigured(state) ? state.startup.config.DefaultCngPresetPath : state.startup.config.DefaultLpgPresetPath;
}

// Empty when the key is not found; decodeEverything passes over empty replies for blocks 18 to 21.
QByteArray presetLine(const QString& path, const QString& key)
{
    QString line;
    if (!ReadLineAfterKey(path, key, line))
        return {};
    return HexToBytes(line);
}

QByteArray identification(CoreContext& state)
{
    const EcuBlock* id = sessionBlock(state, EcuBlockIndex::Identification);
    return id ? id->LastReply : QByteArray();
}

// One attempt's reads, with the result code that runs through them.
class DownloadAttempt {
public:
    explicit DownloadAttempt(CoreContext& state) : state_(state) {}

    // A stop is kept apart from a failed read: it comes from the session flags and leaves result_
    // alone, so the caller can tell Interrupted from Failed.
    bool stopped() const { return state_.session.LinkLost == 1 || state_.session.ExitRequested == 1; }
    bool ok() const { return result_ == 0; }
    int result() const { return result_; }
    const QString& failedStep() const { return failedStep_; }

    // Does nothing once a read has failed, so callers can list their reads without testing each
    // one.
    void readBlock(int blockIndex)
    {
        if (!ok())
            return;
        setResult(readBlockReply(state_, blockIndex, replies[blockIndex]), QStringLiteral("block %1").arg(blockIndex));
    }

    void run(const QString& step, const std::function<int()>& transaction)
    {
        if (ok())
            setResult(transaction(), step);
    }

    ReplyStore replies;
    QByteArray map = QByteArray(FuelMapLength, '\0');
    QByteArray descriptor = QByteArray(MapDescriptorLength, '\0');
    QByteArray rpmVector = QByteArray(RpmAxisVectorLength, '\0');
    QByteArray injTimeVector = QByteArray(InjTimeAxisVectorLength, '\0');
    // The five adaptive tables, in the order they are read.
    std::array<QByteArray, 5> adaptive;

private:
    // Reads stop at the first failure, so failedStep_ names the step that really failed and
    // result_ keeps its code.
    void setResult(int result, const QString& step)
    {
        result_ = result;
        if (result != 0 && failedStep_.isEmpty())
            failedStep_ = step;
    }

    CoreContext& state_;
    int result_ = 0;
    QString failedStep_;
};

// The order here is shared by index with DownloadAttempt::adaptive and the steps in
// readAdaptiveTables; changing one alone would put a table's data into another.
std::array<QByteArray*, 5> adaptiveTables(EcuTablesData& tables)
{
    return {&tables.AdaptiveLockBits, &tables.AdaptiveResultMap, &tables.AdaptiveGasSamples,
            &tables.AdaptivePetrolSamples, &tables.AdaptiveHistogram};
}

// The adaptive tables: from the ECU while the firmware keeps them and the
// download still goes well, else the fuel's preset lines. A read that
// leaves a table as it was keeps the program's own.
void readAdaptiveTables(CoreContext& state, DownloadAttempt& attempt)
{
    const std::array<QByteArray*, 5> current = adaptiveTables(state.tables);
    for (size_t i = 0; i < current.size(); ++i)
        attempt.adaptive[i] = *current[i];
    QByteArray& lockBits = attempt.adaptive[0];
    QByteArray& resultMap = attempt.adaptive[1];
    QByteArray& gasSamples = attempt.adaptive[2];
    QByteArray& petrolSamples = attempt.adaptive[3];
    QByteArray& histogram = attempt.adaptive[4];
    struct Table {
        QString key;
        QByteArray* target;
        std::function<int()> read;
    };
    // Also the order in which the ECU is asked. Each entry pairs a preset key with the attempt's
    // own copy to fill; takeAdaptiveTables moves the copies into state.tables later.
    const std::array<Table, 5> steps {{
        {ConfigKey::BitBloccaMappa, &lockBits, [&] { return TransferAdaptiveLockBits(state, lockBits, 0); }},
        {ConfigKey::TRisultExt, &resultMap, [&] { return TransferAdaptiveResultMap(state, resultMap, 0, 0); }},
        {ConfigKey::TGasExt, &gasSamples, [&] { return ReadAdaptiveGasSamples(state, gasSamples); }},
        {ConfigKey::TBenzExt, &petrolSamples,
         [&] { return TransferAdaptivePetrolSamples(state, petrolSamples, 0, 0); }},
        {ConfigKey::TIstoExt, &histogram, [&] { return ReadAdaptiveHistogram(state, histogram); }},
    }};
    for (const Table& table : steps) {
        if (attempt.stopped())
            return;
        // Without the firmware flag all five tables come from the preset. If the third read fails,
        // the first two hold ECU data and the rest preset lines, but the attempt then counts as
        // failed and none of them is taken.
        if (attempt.ok() && state.session.SecondGenHw5Firmware) {
            attempt.run(table.key, table.read);
            if (attempt.ok())
                continue;
        }
        *table.target = presetLine(fuelPresetPath(state), table.key);
    }
}

void takeAdaptiveTables(CoreContext& state, const DownloadAttempt& attempt)
{
    const std::array<QByteArray*, 5> tables = adaptiveTables(state.tables);
    for (size_t i = 0; i < tables.size(); ++i)
        *tables[i] = attempt.adaptive[i];
}

// Blocks 19 and 18, then 20 and 21: from the ECU when its firmware offers
// the feature (and the download still goes well), else the LPG preset's
// lines.
void readFeatureBlocks(CoreContext& state, DownloadAttempt& attempt, bool offered, int first, const QString& firstKey,
                       int second, const QString& secondKey)
{
    if (offered) {
        attempt.readBlock(first);
        attempt.readBlock(second);
        return;
    }
    const QString& lpg = state.startup.config.DefaultLpgPresetPath;
    attempt.replies[first] = presetLine(lpg, firstKey);
    attempt.replies[second] = presetLine(lpg, secondKey);
}

// The reads in their fixed order. False when the link was lost or the exit
// requested on the way.
bool readEverything(CoreContext& state, DownloadAttempt& attempt)
{
    SessionData& session = state.session;
    attempt.readBlock(EcuBlockIndex::LiveData);
    // Written straight into the state during the reads, unlike the replies; finalSettings uses it.
    // The identification is the block 0 text stored before the download began.
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = CheckFirmwareFeature(state, identification(state), FeatureEuro6);

    for (int blockIndex : {2, 3, 5, 6, 7, 8, 9, 13}) {
        // Asked before each read so that a STOP takes effect between two blocks instead of after
        // the whole series.
        if (attempt.stopped())
            return false;
        attempt.readBlock(blockIndex);
    }
    if (attempt.stopped())
        return false;
    attempt.run(QStringLiteral("map"), [&] { return ReadFuelMap(state, attempt.map, attempt.descriptor); });
    for (int blockIndex : {11, 12, 14, 15, 10, 4}) {
        if (attempt.stopped())
            return false;
        attempt.readBlock(blockIndex);
    }
    if (attempt.stopped())
        return false;
    if (attempt.ok()) {
        if (session.InstallerLogSupported)
            attempt.readBlock(EcuBlockIndex::InstallerLog);
        else
            attempt.replies[EcuBlockIndex::InstallerLog] = presetLine(fuelPresetPath(state), ConfigKey::BlkDinst);
    }
    if (attempt.stopped())
        return false;
    if (attempt.ok()) {
        if (session.NewHw3Firmware)
            attempt.readBlock(EcuBlockIndex::MultiAirCompensation);
        else
            attempt.replies[EcuBlockIndex::MultiAirCompensation] =
                presetLine(fuelPresetPath(state), ConfigKey::ComMultiAir);
    }
    if (attempt.stopped())
        return false;
    attempt.run(QStringLiteral("axis vectors"),
                [&] { return WriteMapAxes(state, attempt.rpmVector, attempt.injTimeVector, 0); });
    readAdaptiveTables(state, attempt);
    if (attempt.stopped())
        return false;
    const bool tester = CheckFirmwareFeature(state, identification(state), FeatureTester);
    readFeatureBlocks(state, attempt, tester, EcuBlockIndex::ObdSettings3, ConfigKey::ObdDataDat3,
                          EcuBlockIndex::ObdPidValues, ConfigKey::ObdDataVar);
    if (attempt.stopped())
        return false;
    const bool cancErrSel = CheckFirmwareFeature(state, identification(state), FeatureCancErrSel);
    state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = cancErrSel;
    readFeatureBlocks(state, attempt, cancErrSel, EcuBlockIndex::ObdErrors, ConfigKey::ObdErr,
                          EcuBlockIndex::ObdInfoErrors, ConfigKey::ObdInfoErr);
    // A stop raised during the last reads still counts as an interruption, even when they
    // succeeded.
    return !attempt.stopped();
}

void decodeStored(CoreContext& state, const ReplyStore& replies, std::initializer_list<int> blocks)
{
    for (int blockIndex : blocks)
        storeAndDecode(state, blockIndex, replies[blockIndex]);
}

// With codes 3 and 5 configured, a value 47 of 5 gives true and 4 gives false. Missing data gives
// true as well.
bool lowPressureConfiguration(CoreContext& state)
{
    const EcuBlock* extended = sessionBlock(state, EcuBlockIndex::ExtendedSettings);
    const QList<qint32>& codes = state.startup.config.LowPressureConfigCodes;
    // Without the value or the list the comparison cannot be made.
    if (!extended || !hasBlockValue(*extended, 47) || codes.isEmpty())
        return true;
    return codes.contains(extended->Values[47]);
}

// The order matters: ComputeRpmFactor needs block 3 decoded, so it follows the first group. Blocks
// 15, 10, 4, 17 and 16 are decoded after the factor is set.
void decodeEverything(CoreContext& state, const ReplyStore& replies)
{
    decodeStored(state, replies, {1, 2, 3, 5, 6, 7, 8, 9, 13, 11, 12, 14});
    // An optional block with no data keeps its present values rather than being decoded from an
    // empty reply.
    for (int blockIndex : {19, 18, 20, 21}) {
        if (!replies[blockIndex].isEmpty())
            storeAndDecode(state, blockIndex, replies[blockIndex]);
    }
    state.link.RpmFactor = ComputeRpmFactor(blockValue(state, EcuBlockIndex::GasParameters, 1),
                                            blockValue(state, EcuBlockIndex::GasParameters, 0));
    decodeStored(state, replies, {15});
    state.session.LowPressureConfiguration = lowPressureConfiguration(state);
    decodeStored(state, replies, {10, 4, 17});
    ConvertInstallerLog(state, true);
    decodeStored(state, replies, {16});
}

void setValue(CoreContext& state, int blockIndex, int valueIndex, qint32 value)
{
    EcuBlock* block = sessionBlock(state, blockIndex);
    if (block && hasBlockValue(*block, valueIndex))
        block->Values[valueIndex] = value;
}

qint32 presetParameter(CoreContext& state, int blockIndex, const QString& path, const QString& key, int parameter)
{
    qint32 value = 0;
    ReadFileBlockParameter(state.link, blockIndex, path, key, parameter, value);
    return value;
}

// What a HW3 ECU below the new-firmware threshold does not keep comes from
// the fuel's preset.
void applyOldFirmwareDefaults(CoreContext& state)
{
    // Runs after decoding, because the preset is chosen by the fuel flag the ECU has just reported
    // and the old values are read from the decoded blocks.
    const QString path = fuelPresetPath(state);
    const QStringList& lines = state.startup.config.ConfigLines;
    constexpr int ext = EcuBlockIndex::ExtendedSettings;
    constexpr int gas = EcuBlockIndex::GasParameters;

    const qint32 p5 = presetParameter(state, ext, path, ConfigKey::Blk6, 5);
    // Takes bits 3, 6 and 7 from the preset and the others from the ECU. With 0x55 from the ECU
    // and 0xF0 in the preset, 0x15 | 0xC0 gives 0xD5.
    setValue(state, ext, 5, (blockValue(state, ext, 5) & ~0xC8) | (p5 & 0xC8));
    for (int index : {70, 71, 72, 73})
        setValue(state, ext, index, presetParameter(state, ext, path, ConfigKey::Blk6, index));
    // Replaces the code by what the configuration list gives for it. decodeEverything has already
    // compared the ECU's own code with the low-pressure codes, so that flag does not follow this
    // change.
    setValue(state, ext, 47, ReadConfigIndexList(lines, blockValue(state, ext, 47)));

    const qint32 p50 = presetParameter(state, gas, path, ConfigKey::Blk3, 50);
    setValue(state, gas, 50, (blockValue(state, gas, 50) & ~0x08) | (p50 & 0x08));
    setValue(state, gas, 4, ReadInjectorCorrectionList(lines, blockValue(state, gas, 4), cngConfigured(state)));
}

void takeMapAndAxes(CoreContext& state, const DownloadAttempt& attempt)
{
    MapData& map = state.map;
    CopyFuelMap(attempt.map, map.FuelMap);
    // Undo data belongs to the map just overwritten; applied to the new one it would bring back
    // values from before this download.
    InvalidateFuelMapUndo(map);
    // Bounded by both lengths: a shorter descriptor leaves the remaining entries as they were. The
    // axis loops below work the same way.
    for (int j = 0; j < MapDescriptorLength && j < attempt.descriptor.size(); ++j)
        map.MapDescriptor[j] = attempt.descriptor[j];
    if (map.UnpackCorrectionLineFromMap)
        map.UnpackCorrectionLineFromMap(attempt.map, map.CorrectionLineTable);
    ReadCorrectionLineModel(state);
    for (int i = 0; i < RpmAxisVectorLength && i < attempt.rpmVector.size(); ++i)
        map.RpmAxisVector[i] = attempt.rpmVector[i];
    for (int i = 0; i < InjTimeAxisVectorLength && i < attempt.injTimeVector.size(); ++i)
        map.InjTimeAxisVector[i] = attempt.injTimeVector[i];
    // Works on the raw vectors, so it must follow the two copy loops.
    ConvertAxisVectors(state, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, -1);
}

void completeBanner(CoreContext& state)
{
    FRM_VEPPortSearchOps& banner = *state.forms.FRM_VEPPortSearch;
    banner.SetLabMsg(state.language.LanguageDictionary.currentText(DownloadDoneEntry));
    banner.SetTmrEnabled(false);
    banner.FillPrg();
    // Ten changes at 0.1 s each make one second of blinking; the even count leaves the bar as
    // visible as it was at the start.
    for (int i = 0; i < 10; ++i) {
        banner.SetPrgVisible(!banner.PrgVisible());
        WaitMicroseconds(100000.0, state.clock);
    }
}

// The ECU read is the connected one, with values no earlier request was made
// from; every open view shows them before the connection's end lets any edit
// in: the banner's second still belongs to the connection.
void connectTheEcuRead(CoreContext& state)
{
    ConnectedEcu& connected = state.link.Connected;
    // The identity is worked out from the decoded blocks, so decoding must be finished. The
    // counter goes up on reconnecting to the same ECU too, which makes requests from before the
    // break recognisable as old.
    connected = {ecuIdentityOf(state.link.EcuBlocks), connected.generation + 1};
    state.forms.EcuViews->connectionChanged();
}

void finalSettings(CoreContext& state)
{
    SessionData& session = state.session;
    session.LoadBandWidth = 64;
    const bool turbo = (blockValue(state, EcuBlockIndex::GasParameters, FuelFlagsValue) & TurboFlag) != 0;
    const bool obdLoad = (blockValue(state, EcuBlockIndex::ObdErrors, 0) & ObdLoadFlag) != 0
                         && state.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    // 64 is the default, and turbo without the OBD load flag gives 128. Value 33 of 0x40 with 0x04
    // in block 20 stays at 64 if the Euro6 feature is present and becomes 128 if it is not.
    if (turbo && !obdLoad)
        session.LoadBandWidth = 128;
    state.forms.FRM_VEPPortSearch->SetLabMsg(state.language.LanguageDictionary.currentText(SearchingEntry));
    session.Hooks->FillInjectorTypeLists(state);
    session.GuidedTestStates.fill(2);
    ++session.ExtendedSettingsReplaced;
    // Set after blocks, map and views are ready, so code waiting for this state does not find a
    // half-taken ECU.
    session.SessionState = SessionStates::Online;
    session.OfflineDefaultsPending = 0;
}

} // namespace

DownloadOutcome RunFullDownload(CoreContext& state)
{
    DownloadAttempt attempt(state);
    // A stop is reported before any error, so a read that failed because of STOP is not tried
    // again.
    if (!readEverything(state, attempt))
        return DownloadOutcome::Interrupted;
    if (!attempt.ok()) {
        logDownloadRetry(state, attempt.failedStep());
        return DownloadOutcome::Failed;
    }
    decodeEverything(state, attempt.replies);
    if (!state.session.NewHw3Firmware)
        applyOldFirmwareDefaults(state);
    takeMapAndAxes(state, attempt);
    takeAdaptiveTables(state, attempt);
    connectTheEcuRead(state);
    completeBanner(state);
    finalSettings(state);
    return DownloadOutcome::Complete;
}

void CheckFirmwareVersion(CoreContext& state, const QByteArray& programId, const QByteArray& ecuId)
{
    const int programMajor = FirmwareIdMajor(programId);
    const int programMinor = FirmwareIdMinor(programId);
    const int ecuMajor = FirmwareIdMajor(ecuId);
    const int ecuMinor = FirmwareIdMinor(ecuId);
    SessionData& session = state.session;
    // The major number decides first. For program 4.2, ECU 4.1 and 3.9 are older, while 5.1 is
    // not, although its minor number is lower.
    const bool older = (ecuMinor < programMinor && ecuMajor == programMajor) || ecuMajor < programMajor;
    // A fault identification is handled like an old firmware whatever its numbers say.
    if (older || ecuId == state.startup.values.FaultVersionId) {
        state.forms.FRM_VEPMenuTop2->BUT_Menu_Click(6);
        session.FirmwareDateDiffers = true;
        return;
    }
    // Older ones have returned above, so a difference here means the ECU is newer than the
    // program; it ends in an exit request.
    if (ecuMajor != programMajor || ecuMinor != programMinor) {
        const ClsLingue& dictionary = state.language.LanguageDictionary;
        state.prompts.showMessage(state.edition.windowTitle,
                                  dictionary.currentText(EcuNewerEntry) + QStringLiteral("\r\n")
                                      + dictionary.currentText(EcuNewerHintEntry),
                                  UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
        session.ExitRequested = 1;
        session.FirmwareDateDiffers = true;
        return;
    }
    const bool sameDate = FirmwareIdDay(ecuId) == FirmwareIdDay(programId)
                          && FirmwareIdMonth(ecuId) == FirmwareIdMonth(programId)
                          && FirmwareIdYear(ecuId) == FirmwareIdYear(programId);
    session.FirmwareDateDiffers = !sameDate;
}
