/*
 * Loads a configuration file into the ECU in two phases: the file is read, checked and turned into
 * a list of steps, and only then is the ECU touched. LoadConfigurationFileAs runs loadCheckedFile
 * and settles the staged caption by its outcome. loadCheckedFile turns away unusable files, has
 * PrepareConfigurationLoad build the steps, moves an ECU on gas to petrol and passes the steps to
 * sendPreparedLoad. There each stage, from the steps through the error clear and the store to the
 * adaptive bit, runs only if the one before succeeded. CoreContext carries the link, session and
 * map state they share.
 */
#include "config/config_load.h"

#include "config/config_file.h"
#include "config/config_save.h"
#include "config/load_checks.h"
#include "config/section_lines.h"
#include "link/adaptive_tables.h"
#include "link/block_codec.h"
#include "link/block_reads.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/firmware_feature.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/obd_tables.h"
#include "base/hex.h"
#include "config/core_context.h"
#include "link/session_hooks.h"
#include "base/waits.h"
#include "forms/frm_update_ops.h"
#include "forms/forms.h"

namespace {

constexpr int RefusedFileEntry = 74;
// After the load/save page's marker.
constexpr int UnusableFileOffset = 24;
constexpr double ClearErrorsWaitUs = 250000.0;
constexpr quint8 AdaptiveBit = 0x04;

QByteArray bytesOf(std::initializer_list<quint8> list)
{
    // Appended one by one because the addresses contain zero bytes, at which a C string would end.
    QByteArray out;
    for (quint8 b : list)
        out.append(char(b));
    return out;
}

// Builds the load's steps; a frame whose data do not fit, or a line that
// cannot be used as it stands, spoils the whole list.
class StepList {
public:
    void frame(quint8 command, const QByteArray& data)
    {
        // The oversized frame still joins the list, but it cannot be sent: with a refusal set,
        // PrepareConfigurationLoad gives back no load at all.
        if (data.size() > EcuFrameMaxData)
            refuse(QStringLiteral("a section is too long for its frame"));
        steps.append({command, data, nullptr});
    }
    // A framed section, when the file holds it.
    void section(const LoadSections& sections, const QString& key, quint8 command, const QByteArray& prefix = {})
    {
        const QString line = usableLine(sections, key);
        // Empty stands for a section the file lacks and for one usableLine has just refused;
        // neither adds a step here.
        if (line.isEmpty())
            return;
        frame(command, prefix + sectionFrameData(line).value_or(QByteArray()));
    }
    // A table of bare bytes sent in two halves of its hex text.
    void halves(const LoadSections& sections, const QString& key, quint8 command)
    {
        const QString line = usableLine(sections, key);
        if (line.isEmpty())
            return;
        // The leading byte, 0 or 1, tells the halves apart. The split counts hex digits: a line of
        // 200 digits makes two frames of 1 + 50 bytes.
        const qsizetype half = line.size() / 2;
        frame(command, QByteArray(1, '\x00') + HexToBytes(line.left(half)));
        frame(command, QByteArray(1, '\x01') + HexToBytes(line.mid(half)));
    }
    // A table of bare bytes sent whole.
    void whole(const LoadSections& sections, const QString& key, quint8 command)
    {
        const QString line = usableLine(sections, key);
        if (!line.isEmpty())
            frame(command, HexToBytes(line));
    }
    // Command 0 is only a filler here: runStep looks at the transaction first and sends no frame
    // for such a step.
    void reset(int (*transaction)(LinkContext&)) { steps.append({0, {}, transaction}); }

    QList<LoadStep> steps;
    std::optional<QString> refusal;

private:
    QString usableLine(const LoadSections& sections, const QString& key)
    {
        const QString line = sections.value(key);
        if (const std::optional<QString> unusable = UnusableSectionLine(key, line)) {
            refuse(*unusable);
            return {};
        }
        return line;
    }
    void refuse(const QString& why)
    {
        // The first reason is kept, so the error text names the earliest problem in sending order.
        if (!refusal)
            refusal = why;
    }
};

// One piece of a table sent in several frames: its section and the address bytes that go in front
// of the data. The key is only pointed at, so it must be one of the lasting ConfigKey constants.
struct Chunk {
    const QString* key;
    QByteArray address;
};

void wholeConfigurationHead(StepList& s, const LoadSections& sections, const AdaptedSections& a, bool temp,
                            bool installerLog)
{
    s.frame(CMD_WRITE_BLK2, a.block2Data);
    s.frame(CMD_WRITE_BLK3, a.block3Data);
    if (a.block15Data)
        s.frame(CMD_WRITE_BLK15, *a.block15Data);
    if (installerLog)
        s.section(sections, ConfigKey::BlkDinst, CMD_WRITE_BLK17);
    s.halves(sections, ConfigKey::TRisultExt, CMD_WRITE_ADAPT_RESULT);
    // A file at the temporary path carries its petrol table back into the ECU; for any other file
    // those samples are reset instead.
    if (temp)
        s.halves(sections, ConfigKey::TBenzExt, CMD_WRITE_ADAPT_PETROL);
    else
        s.reset(ResetAdaptivePetrolSamples);
    s.whole(sections, ConfigKey::BitBloccaMappa, CMD_WRITE_ADAPT_LOCK);
    s.reset(ResetAdaptiveGasSamples);
    s.reset(ResetAdaptiveHistogram);
    s.section(sections, ConfigKey::Blk5, CMD_WRITE_MAP_DESC);
}

void mapChunks(StepList& s, const LoadSections& sections)
{
    // The first two address bytes are the start, low byte first: 0, 110, 220, 330 (4A 01) and 440
    // (B8 01). The third equals the distance to the next start, 110, except in the last chunk,
    // where it is 112. markMapChunkUnknown relies on this byte order.
    const Chunk chunks[] = {
        {&ConfigKey::Map0, bytesOf({0x00, 0x00, 0x6E})}, {&ConfigKey::Map1, bytesOf({0x6E, 0x00, 0x6E})},
        {&ConfigKey::Map2, bytesOf({0xDC, 0x00, 0x6E})}, {&ConfigKey::Map3, bytesOf({0x4A, 0x01, 0x6E})},
        {&ConfigKey::Map4, bytesOf({0xB8, 0x01, 0x70})},
    };
    for (const Chunk& c : chunks)
        s.section(sections, *c.key, CMD_WRITE_MAP, c.address);
}

void compensationVectors(StepList& s, const LoadSections& sections, const AdaptedSections& a)
{
    s.section(sections, ConfigKey::ComGas, CMD_WRITE_COM_GAS);
    s.section(sections, ConfigKey::ComRid, CMD_WRITE_COM_RID);
    s.section(sections, ConfigKey::ComPress, CMD_WRITE_COM_PRESS);
    s.section(sections, ConfigKey::ComSmag, CMD_WRITE_COM_SMAG);
    // The adaptation to the connected ECU decides this one, so the section may stand in the file
    // and still not be sent.
    if (a.sendMultiAir)
        s.section(sections, ConfigKey::ComMultiAir, CMD_WRITE_COM_MULTIAIR);
}

void axisVectors(StepList& s, const LoadSections& sections)
{
    // Addressed like the map chunks, in two halves: the second one starts at 64 (40 00) here and
    // at 90 (5A 00) for the Tinj axis below.
    s.section(sections, ConfigKey::VetRpm0, CMD_WRITE_RPM_AXIS, bytesOf({0x00, 0x00, 0x40}));
    s.section(sections, ConfigKey::VetRpm1, CMD_WRITE_RPM_AXIS, bytesOf({0x40, 0x00, 0x40}));
    s.section(sections, ConfigKey::VetTinj0, CMD_WRITE_TINJ_AXIS, bytesOf({0x00, 0x00, 0x5A}));
    s.section(sections, ConfigKey::VetTinj1, CMD_WRITE_TINJ_AXIS, bytesOf({0x5A, 0x00, 0x5A}));
}

QList<LoadStep> frameTable(CoreContext& state, const QString& path, qint32 request, bool installerLog,
                           const LoadSections& sections, const AdaptedSections& a, std::optional<QString>& refusal)
{
    // The order of the blocks below is the sending order. A map request picks the map chunks and
    // the axes, a compensation request only its vectors, and a whole load takes these and
    // everything between them; any other code gives no steps.
    const bool whole = request == LoadWholeRequest;
    StepList s;
    if (whole)
        wholeConfigurationHead(s, sections, a, path == state.startup.paths.TempConfigPath, installerLog);
    if (whole || request == LoadMapRequest)
        mapChunks(s, sections);
    if (whole)
        s.section(sections, ConfigKey::RitCom, CMD_WRITE_RIT_COM);
    if (whole || request == LoadCompensationRequest)
        compensationVectors(s, sections, a);
    if (whole) {
        s.section(sections, ConfigKey::EmulaLambda, CMD_WRITE_EMULA);
        if (a.obdData)
            s.frame(CMD_WRITE_OBD_DATA, *a.obdData);
        s.section(sections, ConfigKey::ObdDataDat2, CMD_WRITE_BLK14);
    }
    if (whole || request == LoadMapRequest)
        axisVectors(s, sections);
    if (whole) {
        // The last identification reply tells which firmware is connected. The two sections below
        // go out only if that firmware has the matching feature, even when the file holds them.
        const QByteArray id = state.link.EcuBlocks.value(EcuBlockIndex::Identification).LastReply;
        if (CheckFirmwareFeature(state, id, FeatureTester))
            s.section(sections, ConfigKey::ObdDataDat3, CMD_WRITE_BLK19);
        if (CheckFirmwareFeature(state, id, FeatureCancErrSel))
            s.section(sections, ConfigKey::ObdErr, CMD_WRITE_BLK20);
    }
    refusal = s.refusal;
    return s.steps;
}

// Until the map is read back the ECU may hold either version of a chunk the
// load sent, as after a map write.
void markMapChunkUnknown(CoreContext& state, const QByteArray& frameData)
{
    if (frameData.size() < 2)
        return;
    // Low byte first, as the chunk addresses are built: B8 01 gives 184 + 256 = 440. The chunk
    // starting there is marked.
    const int first = quint8(frameData[0]) | quint8(frameData[1]) << 8;
    for (int k = 0; k < FuelMapChunkCount; ++k)
        if (FuelMapChunks[k].first == first)
            state.map.EcuMapChunkUnknown[k] = true;
}

int runStep(CoreContext& state, const LoadStep& step)
{
    if (step.reset)
        return step.reset(state);
    // Marked before the write, because a frame that ends in an error may still have changed the
    // ECU's map.
    if (step.command == CMD_WRITE_MAP)
        markMapChunkUnknown(state, step.data);
    return writeEcuFrame(state, step.command, step.data);
}

int readBlockInto(CoreContext& state, int block)
{
    QByteArray reply;
    const int result = readBlockReply(state, block, reply);
    // Decoded only after a good read, so a failed exchange does not put a partial reply into the
    // session's block.
    if (result == LINK_RESULT_OK)
        storeAndDecode(state, block, reply);
    return result;
}

// The OBD resets, the error clear and the fresh error list of a whole load.
int clearAfterWholeLoad(CoreContext& state, const QString& path)
{
    int failure = LINK_RESULT_OK;
    // Runs a step only while none has failed, so the first failure ends the chain and is the one
    // returned.
    auto then = [&](auto&& step) {
        if (failure == LINK_RESULT_OK)
            failure = step();
    };
    if (state.edition.isFirst()) {
        then([&] { return ResetObdGasSamples(state); });
        const QString suffix = state.startup.paths.PresetSuffix;
        // The empty check is needed because a path also ends with the empty text, which would
        // reset the petrol samples for files that are no preset.
        if (!suffix.isEmpty() && path.endsWith(suffix))
            then([&] { return ResetObdPetrolSamples(state); });
        then([&] { return ResetObdHistogram(state); });
        then([&] { return ResetObdResultMap(state); });
    }
    then([&] { return writeEcuFrame(state, CMD_CLEAR_ERRORS, {}); });
    then([&] {
        // Leaves a quarter of a second (250000 microseconds) between the clear and the read, so
        // that the list fetched is the one after the clear.
        WaitMicroseconds(ClearErrorsWaitUs, state.clock);
        return readBlockInto(state, EcuBlockIndex::ErrorList);
    });
    return failure;
}

// The store under the long reply time-out; the normal one comes back
// whatever the store did.
int storeConfiguration(CoreContext& state)
{
    int failure = sendReplyTimeout(state, longReplyTimeoutMs(state));
    if (failure != LINK_RESULT_OK)
        return failure;
    failure = writeEcuFrame(state, CMD_STORE, {});
    const int normal = sendReplyTimeout(state, normalReplyTimeoutMs(state));
    // An error of the store outranks one from setting the time-out back; the latter is reported
    // only when the store itself succeeded.
    return failure != LINK_RESULT_OK ? failure : normal;
}

int restoreAdaptiveBit(CoreContext& state)
{
    // Read back from the ECU first, so that the write below changes this one bit and repeats the
    // other values as the ECU now holds them.
    const int result = readBlockInto(state, EcuBlockIndex::Settings);
    if (result != LINK_RESULT_OK)
        return result;
    EcuBlock* b2 = sessionBlock(state, EcuBlockIndex::Settings);
    // Without a decoded value 2 there is nothing to set the bit in, and encoding the block would
    // send incomplete settings.
    if (!b2 || !hasBlockValue(*b2, 2))
        return LINK_RESULT_FAILED;
    // Only bit 2 is added: 0x21 becomes 0x25, and a value that already has the bit stays the same.
    b2->Values[2] |= AdaptiveBit;
    return writeEcuFrame(state, CMD_WRITE_BLK2, EncodeBlockValues(*b2));
}

// `fileWritten` tells whether any of the file's frames was written.
int sendPreparedLoad(CoreContext& state, const QString& path, qint32 request, const PreparedLoad& load,
                     bool& fileWritten)
{
    LinkModeSwitch mode(state);
    // A failed entry lands in the same variable as a failed step, so it skips the steps, the clear
    // and the store but still reaches the restore below.
    int failure = mode.enter();
    fileWritten = false;
    for (const LoadStep& step : load.steps) {
        if (failure != LINK_RESULT_OK)
            break;
        failure = runStep(state, step);
        // Stays true once a step has succeeded, which lets the caller tell a cut load from one
        // that never began. Reset steps count too, but in a whole load two block frames come
        // before the first of them.
        fileWritten = fileWritten || failure == LINK_RESULT_OK;
    }
    if (failure == LINK_RESULT_OK && request == LoadWholeRequest)
        failure = clearAfterWholeLoad(state, path);
    if (failure == LINK_RESULT_OK)
        failure = storeConfiguration(state);
    // Comes after the store, as a write of its own, and no second store follows it.
    if (failure == LINK_RESULT_OK && load.adapted.adaptiveBit)
        failure = restoreAdaptiveBit(state);
    // Restored whatever happened above; its own error is returned only when the load had none.
    const int restored = mode.restore();
    return failure != LINK_RESULT_OK ? failure : restored;
}

} // namespace

std::optional<PreparedLoad> PrepareConfigurationLoad(CoreContext& state, const QString& path, qint32 request,
                                                     bool installerLog, QString* error)
{
    std::optional<LoadSections> sections = ReadLoadSections(path, error);
    if (!sections)
        return std::nullopt;
    std::optional<AdaptedSections> adapted = AdaptSectionsToEcu(state, path, *sections, error);
    if (!adapted)
        return std::nullopt;
    std::optional<QString> refusal;
    // frameTable sets the refusal while the steps are built, so it can be tested only after this
    // line. The adapted sections travel with the steps because the sending still needs block 12
    // and the adaptive bit.
    PreparedLoad load {frameTable(state, path, request, installerLog, *sections, *adapted, refusal), *adapted};
    if (refusal) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, *refusal);
        return std::nullopt;
    }
    return load;
}

void RefuseConfigurationFile(CoreContext& state, const QString& text)
{
    state.forms.FrmUpdate->BringToFrontAndHide();
    state.prompts.showMessage(state.edition.windowTitle, text, UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

QString UnusableConfigurationText(const CoreContext& state)
{
    const ClsLingue& d = state.language.LanguageDictionary;
    // The text is found by its distance from the page's marker, so entries added before the marker
    // do not shift it. Without the marker the text is empty.
    const int marker = d.findEntry(LoadSavePageMarker);
    return marker < 0 ? QString() : d.currentText(marker + UnusableFileOffset);
}

bool SettleLoadedFileCaption(CoreContext& state, const QString& path, bool loaded)
{
    return state.session.CaptionOnLoad.settle(path, loaded, state.session.CaptionSuffix);
}

void RefuseOtherFamilyFile(CoreContext& state, const QString& path)
{
    RefuseConfigurationFile(state, HoldsFileIdentification(path)
                                       ? state.language.LanguageDictionary.currentText(RefusedFileEntry)
                                       : UnusableConfigurationText(state));
}

namespace {

LoadOutcome loadCheckedFile(CoreContext& state, const QString& path, bool installerLog, qint32 request)
{
    // A damaged file is told as such before any other check.
    if (DamagedConfigurationFile(path)) {
        RefuseConfigurationFile(state, UnusableConfigurationText(state));
        return LoadOutcome::Refused;
    }
    // Only a whole load asks for the family; a map or compensation load goes on without this
    // check.
    if (request == LoadWholeRequest && !state.session.Hooks->CanLoadConfigurationFile(state, path)) {
        RefuseOtherFamilyFile(state, path);
        return LoadOutcome::Refused;
    }
    QString error;
    const std::optional<PreparedLoad> load = PrepareConfigurationLoad(state, path, request, installerLog, &error);
    if (!load) {
        RefuseConfigurationFile(state, UnusableConfigurationText(state));
        return LoadOutcome::Refused;
    }
    // Memory is changed only here, past the last possible refusal, so a refused file leaves block
    // 12 as it was.
    if (load->adapted.block12)
        if (EcuBlock* b12 = sessionBlock(state, EcuBlockIndex::ObdData))
            *b12 = *load->adapted.block12;

    // Noted before sending, because a whole load rewrites the settings block and the way back to
    // gas depends on the state before it.
    const bool onGas = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::Settings, 1) != 0;
    // If the ECU cannot be moved to petrol, the load ends with none of the file's frames sent.
    if (onGas && !ToggleSwitchState(state))
        return LoadOutcome::Failed;
    bool fileWritten = false;
    // The same error has two meanings: after a written step the ECU may hold a mixture, reported
    // as Cut; before one, its configuration is still untouched by the file.
    if (sendPreparedLoad(state, path, request, *load, fileWritten) != LINK_RESULT_OK)
        return fileWritten ? LoadOutcome::Cut : LoadOutcome::Failed;
    if (onGas)
        ToggleSwitchState(state);
    return LoadOutcome::Loaded;
}

} // namespace

LoadOutcome LoadConfigurationFileAs(CoreContext& state, const QString& pathToLoad, bool installerLog, qint32 request)
{
    // The caller's text may change while the load's waits run other events.
    const QString path = pathToLoad;
    const LoadOutcome outcome = loadCheckedFile(state, path, installerLog, request);
    // Runs for each outcome, not only a good one, so that a caption staged for a file that was
    // refused or cut does not wait for a later load.
    SettleLoadedFileCaption(state, path, outcome == LoadOutcome::Loaded);
    return outcome;
}

LoadOutcome LoadConfigurationFile(CoreContext& state, const QString& path, bool installerLog)
{
    // The pending request is passed by value, so a change to it during the load's waits does not
    // alter the load under way.
    return LoadConfigurationFileAs(state, path, installerLog, state.link.PendingRequest);
}
