/*
 * Decides whether the loaded firmware image should replace the one in the connected ECU, shows
 * that on the firmware page, and carries out the flash update. The comparison is worked out from
 * plain values first and applied to the page afterwards, so that its rules stay apart from the
 * forms. An update saves production data and configuration, enters the boot loader, erases, writes
 * 128-byte blocks, restarts, identifies the ECU and writes the saved data back. The flags
 * collected on the way decide what is restored, whether the saved configuration stays marked as
 * pending and which closing text appears. A marker file beside the temporary configuration carries
 * that pending state over to later runs.
 */
#include "config/firmware_update.h"

#include "config/config_file.h"
#include "config/config_load.h"
#include "config/config_save.h"
#include "config/config_sections.h"
#include "config/firmware_image.h"
#include "link/block_codec.h"
#include "link/block_reads.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/firmware_id.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/owed_to_ecu.h"
#include "base/error_message.h"
#include "base/hex.h"
#include "config/core_context.h"
#include "base/text_file.h"
#include "base/waits.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/forms.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr int FlashBlockBytes = 128;
// Sits in value 2 of the settings block. It is cleared before flashing, and the settings as they
// were are written back if the run stops before boot entry.
constexpr quint8 OBDManagementBit = 0x04;
constexpr qint32 ServiceRestartBit = 0x8000;
constexpr int IdentifyTries = 21;
constexpr int BarStartTwips = 45;

int majorOf(const QByteArray& id) { return FirmwareIdMajor(id); }
int minorOf(const QByteArray& id) { return FirmwareIdMinor(id); }

struct Date {
    int day = 0, month = 0, year = 0;
};
// An identity without a readable year gets year 0 and so counts as older than one with a later
// year.
Date dateOf(const QByteArray& id) { return {FirmwareIdDay(id), FirmwareIdMonth(id), FirmwareIdYear(id).value_or(0)}; }

// Strict order by year, then month, then day; equal dates are not earlier either way round. Day 31
// of month 1 comes before day 1 of month 2 in the same year, because the day only counts when
// month and year agree.
bool earlier(const Date& a, const Date& b)
{
    return (a.month == b.month && a.year == b.year && a.day < b.day) || (a.month < b.month && a.year == b.year)
           || a.year < b.year;
}

QString pageText(CoreContext& state, int entry)
{
    return state.language.LanguageDictionary.currentText(state.forms.FrmFirmware->OffsetLingua() + entry);
}

// A configuration saved before flashing stays marked until it is loaded
// back, so that no later run saves over it.
QString pendingMarkerPath(const QString& tempPath) { return tempPath + QStringLiteral(".pending"); }

// Both files are needed: a marker whose configuration file is gone does not count as pending.
bool savedConfigurationPending(const QString& tempPath)
{
    return QFile::exists(tempPath) && QFile::exists(pendingMarkerPath(tempPath));
}

// Only the existence of the marker means anything; nothing is written into it.
void markSavedConfigurationPending(const QString& tempPath, bool pending)
{
    QFile marker(pendingMarkerPath(tempPath));
    if (pending)
        marker.open(QIODevice::WriteOnly);
    else
        marker.remove();
}

// Puts the result of the last update above the damaged-file text, so that the page still tells how
// that update ended. Outcome texts begin with a line break, which the trimming takes off.
QString outcomeFirst(const QString& outcome, const QString& damaged)
{
    return outcome.isEmpty() ? damaged : outcome.trimmed() + CrLf + CrLf + damaged;
}

} // namespace

// An identity of nothing but 0xFF bytes is what blank flash gives, so it is refused like a failed
// load.
bool IsUnusableImageId(const QByteArray& id)
{
    return id.isEmpty() || id == FirmwareLoadFailure() || id.count(char(0xFF)) == id.size();
}

bool OlderProgramButtonVisible(bool firstEdition, qint32 hardwareGeneration)
{
    return firstEdition && hardwareGeneration != HardwareGenerations::P48;
}

// Fills in only what the case calls for. A field left unset makes ShowFirmwareComparison leave
// that control as it stands, so setting one more field here changes the page in that case. The
// order of the cases matters, since each later one relies on the earlier ones having returned.
FirmwarePageView CompareFirmwareForPage(const FirmwareComparisonInput& in, const std::function<QString(int)>& text)
{
    FirmwarePageView view;
    view.ecuVersion = FormatFirmwareVersion(in.ecuId);
    const bool noImage = IsUnusableImageId(in.imageId);
    // A refused image has no version to show.
    view.imageVersion =
        in.imageId == FirmwareLoadFailure() ? QStringLiteral("---") : FormatFirmwareVersion(in.imageId);
    // While an update runs only the versions are refreshed; the message, buttons and bars keep the
    // state the run gave them.
    if (in.sessionState == SessionStates::FirmwareUpdate)
        return view;
    const bool offline = in.sessionState == SessionStates::Offline;
    if (noImage || in.ecuId.isEmpty()) {
        view.message = noImage && !in.refusedImagePath.isEmpty()
                           ? outcomeFirst(in.lastUpdateOutcome,
                                          text(FirmwareText::DamagedImageFile)
                                              .replace(QStringLiteral("{0}"), QFileInfo(in.refusedImagePath).fileName()))
                           : QStringLiteral("---");
        view.updateEnabled = false;
        return view;
    }
    const QByteArray& e = in.ecuId;
    const QByteArray& f = in.imageId;
    const bool fullAccess = in.accessLevel >= AccessLevelFull;
    // A lower major number, or an equal major with a lower minor, makes the update due: ECU 2.5
    // against image 2.7 is due, and so is 1.9 against 2.0, but 3.1 against 2.9 is not. An ECU
    // reporting the fault identity is due whatever the numbers say.
    const bool due = (minorOf(e) < minorOf(f) && majorOf(e) == majorOf(f)) || majorOf(e) < majorOf(f)
                     || (!in.faultVersionId.isEmpty() && e == in.faultVersionId);
    if (due) {
        if (in.secondGenHw5Firmware) {
            view.message = CrLf + text(FirmwareText::UpdateDue);
        } else {
            view.message = CrLf + text(FirmwareText::OldHardwareFirst) + CrLf + QStringLiteral("<< ")
                           + text(FirmwareText::OlderProgram) + QStringLiteral(" >>") + CrLf
                           + text(FirmwareText::OldHardwareLast);
            view.oldProgramEnabled = true;
        }
        // A due update is offered at every access level as long as the session is not offline; the
        // access level only decides whether the bars stay usable.
        view.updateEnabled = !offline;
        view.okAndCancelDisabled = true;
        if (!offline)
            view.barsEnabled = fullAccess;
        return view;
    }
    // Lower ECU versions have returned above, so a difference here means the ECU is ahead of the
    // image. Only the versions are shown then.
    if (majorOf(e) != majorOf(f) || minorOf(e) != minorOf(f))
        return view;
    // With equal version numbers the date decides. An ECU dated 12/3 against an image dated 5/4 of
    // the same year is older, and the update is open to every access level; with an equal or newer
    // date, writing the image needs full access.
    const Date de = dateOf(e), df = dateOf(f);
    if (earlier(de, df)) {
        view.message = text(FirmwareText::OlderDate) + CrLf + CrLf + text(FirmwareText::PressLeadIn) + QLatin1Char(' ')
                       + text(FirmwareText::Update);
        view.updateEnabled = !offline;
    } else {
        view.message = earlier(df, de) ? text(FirmwareText::NewerDate) : CrLf + text(FirmwareText::SameFirmware);
        view.updateEnabled = fullAccess && !offline;
    }
    view.okAndCancelDisabled = true;
    return view;
}

namespace {

void setBarsEnabled(CoreContext& state, bool enabled)
{
    state.forms.ParamTopBar->SetEnabled(enabled);
    state.forms.FRM_VEPMenuTop2->SetEnabled(enabled);
}

} // namespace

void ShowFirmwareComparison(CoreContext& state, const QByteArray& ecuId, const QByteArray& imageId)
{
    FrmFirmwareOps& page = *state.forms.FrmFirmware;
    page.SetCmdOldSWVisible(OlderProgramButtonVisible(state.edition.isFirst(), state.session.HardwareGeneration));
    const FirmwareComparisonInput input{ecuId,
                                        imageId,
                                        state.startup.values.FaultVersionId,
                                        state.session.SecondGenHw5Firmware,
                                        state.shell.AccessLevel,
                                        state.session.SessionState,
                                        state.firmware.RefusedImagePath,
                                        state.firmware.LastUpdateOutcome};
    // The last outcome is shown only together with a refused image. A usable image ends its life
    // here, while an unusable one keeps it for the next time the page is shown.
    if (!IsUnusableImageId(imageId))
        state.firmware.LastUpdateOutcome.clear();
    const FirmwarePageView view = CompareFirmwareForPage(input, [&](int n) { return pageText(state, n); });
    page.SetVersionTexts(view.ecuVersion, view.imageVersion);
    if (view.message)
        page.SetLblMsg(*view.message);
    if (view.updateEnabled)
        page.SetCmdUpdateEnabled(*view.updateEnabled);
    if (view.okAndCancelDisabled) {
        page.SetCmdOkEnabled(false);
        page.SetCmdCancelEnabled(false);
    }
    if (view.oldProgramEnabled)
        page.SetCmdOldSWEnabled(true);
    // The commutator form is disabled whenever this field is set, even when full access leaves the
    // bars enabled.
    if (view.barsEnabled) {
        setBarsEnabled(state, *view.barsEnabled);
        state.forms.FrmCommutatore->SetEnabled(false);
    }
}

// Returns true only when the link has accepted the mode change. Live data too short to hold value
// 37 is reported as a communication error, which also guards the two reads below.
bool PrepareFirmwareUpdate(CoreContext& state)
{
    const EcuBlock* live = sessionBlock(state, EcuBlockIndex::LiveData);
    constexpr int KeyFlags = 37, EngineSpeed = 32;
    if (!live || live->Values.size() <= KeyFlags) {
        ShowErrorMessage(state.prompts, state.edition.windowTitle, QStringLiteral("Error 009 - Update "),
                         QStringLiteral("Comunication error"), true, {});
        return false;
    }
    // Both must hold: bit 0 of the flags clear and the speed below 1. Flags 0x02 with speed 0
    // pass; flags 0x01 are refused at any speed, and the engine-running text is shown instead.
    if ((live->Values[KeyFlags] & 0x01) == 0 && live->Values[EngineSpeed] < 1)
        return SendLinkCommand(state, LINK_SET_MODE, QByteArray(1, char(2)), state.link.PipeTimeout) == LINK_RESULT_OK;
    state.forms.FrmFirmware->SetLblMsg(state.language.LanguageDictionary.currentText(EngineRunningEntry));
    return false;
}

// Collects the load address of each S2 line: after the type and the two count digits come six
// address digits, so "S214010000..." gives "010000". Without S2 lines the result is one empty
// string, which MarkFlashRegions turns down.
QStringList FlashAddressesOfLines(const QStringList& lines)
{
    QStringList addresses{QString()};
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("S2")))
            continue;
        const QString address = line.mid(4, 6);
        if (addresses.first().isEmpty())
            addresses.first() = address;
        else
            addresses.append(address);
    }
    return addresses;
}

// Reads the addresses from the image source again, not from the image in memory. An image file on
// disk comes before the built-in one, which also steps in when the file exists but gives no lines.
QStringList CaricaAdrFlash(CoreContext& state)
{
    const FirmwareSources sources = firmwareSourcesFor(state.session.HardwareGeneration, state.startup.paths,
                                                      state.edition);
    std::optional<QStringList> lines;
    if (QFile::exists(sources.imagePath))
        lines = ReadDataFileLines(sources.imagePath, state.clock, state.prompts);
    return FlashAddressesOfLines(lines ? *lines : LoadBuiltInFirmware(sources.builtInId));
}

// True when at least one address lies inside a region. An empty or non-hexadecimal address refuses
// the whole list, even after a match; an address outside the regions does not.
bool MarkFlashRegions(const QStringList& addresses, const FlashRegionTable& regions)
{
    bool marked = false;
    for (const QString& text : addresses) {
        bool ok = false;
        const std::int64_t value = text.toLongLong(&ok, 16);
        if (text.isEmpty() || !ok)
            return false;
        for (const FlashRegion& r : regions) {
            // A region with a zero start or end is an unused table entry. Both bounds belong to
            // the region.
            if (r.start != 0 && r.end != 0 && r.start <= value && value <= r.end) {
                marked = true;
                break;
            }
        }
    }
    return marked;
}

// The image begins at the start of the first region, so the flash address is turned into an image
// offset. With a start of 0x10000, address 0x10080 gives offset 128; if the image has 200 bytes,
// 72 come from it and the other 56 stay 0xFF.
QByteArray BuildFlashWriteFrame(const FirmwareData& firmware, std::int64_t address)
{
    const std::int64_t from = address - firmware.FlashRegions[0].start;
    QByteArray block(FlashBlockBytes, char(0xFF));
    for (int i = 0; i < FlashBlockBytes; ++i) {
        const std::int64_t at = from + i;
        if (at >= 0 && at < firmware.FirmwareImage.size())
            block[i] = firmware.FirmwareImage[qsizetype(at)];
    }
    // Erased flash already reads 0xFF, so a blank block needs no write. The empty result tells
    // WriteFirmwareBlocks to skip it.
    if (block.count(char(0xFF)) == block.size())
        return {};
    QByteArray frame;
    // Eight leading bytes, 128 data bytes and the checksum.
    frame.reserve(137);
    frame.append(char(EcuRequestFirstByte));
    frame.append(char(EcuRequestSecondByte));
    frame.append(char(0x87));
    frame.append(char(CMD_WRITE_FLASH));
    frame.append(char(0x00));
    // The address goes out high byte first: 0x012380 becomes 01 23 80.
    frame.append(char((address >> 16) & 0xFF));
    frame.append(char((address >> 8) & 0xFF));
    frame.append(char(address & 0xFF));
    frame.append(block);
    // The checksum is worked out before it is appended and so covers the 136 bytes in front of it.
    frame.append(char(ComputeXorChecksum(frame)));
    return frame;
}

namespace {

// A frame the ECU acknowledged with its command in a whole reply; an erase
// or a block the boot loader refused is not written.
bool sendAcknowledged(CoreContext& state, const QByteArray& frame, std::int64_t windowUs)
{
    return writeEcuRequest(state, frame, windowUs) == LINK_RESULT_OK;
}

} // namespace

// Stops at the first block the ECU does not acknowledge. afterBlock also runs for skipped blank
// blocks, so that progress keeps moving over gaps in the image.
bool WriteFirmwareBlocks(CoreContext& state, const std::function<void(std::int64_t offset)>& afterBlock)
{
    const FirmwareData& fw = state.firmware;
    const std::int64_t start = fw.FlashRegions[0].start;
    // The bound takes in the offset equal to the size. A block lying wholly past the image data
    // comes out blank and is skipped.
    for (std::int64_t offset = 0; offset <= fw.FirmwareImageSize; offset += FlashBlockBytes) {
        const QByteArray frame = BuildFlashWriteFrame(fw, start + offset);
        if (!frame.isEmpty() && !sendAcknowledged(state, frame, state.link.PipeTimeout))
            return false;
        afterBlock(offset);
    }
    return true;
}

namespace {

// One run of the update; each step records how far the ECU got.
class FirmwareUpdateRun {
public:
    explicit FirmwareUpdateRun(CoreContext& state) : state_(state), page_(*state.forms.FrmFirmware) {}

    // The link profile is read first because finish() has to put it back. Whatever the outcome,
    // finish() runs before the outcome text is set, since it clears the progress display and
    // closes the notice.
    UpdateOutcome run()
    {
        readProfile();
        showStart();
        useDefaultPreset_ = decideDefaultPreset();
        UpdateOutcome outcome = UpdateOutcome::Success;
        if (!imageUsable()) {
            outcome = UpdateOutcome::FlashFailure;
        } else {
            outcome = prepareAndFlash();
            // Restoring is also tried when the restarted ECU did not identify itself in time, as
            // it may be running all the same. A run that ended earlier has no application to
            // restore to.
            if (outcome == UpdateOutcome::Success || reachedIdentify_)
                outcome = restore(outcome);
        }
        // Without boot entry the ECU still holds its own configuration, so the marker set by this
        // run is withdrawn. A marker left by an earlier run stays.
        if (savedThisRun_ && !bootEntrySent_)
            markSavedConfigurationPending(tempPath(), false);
        finish();
        showOutcome(outcome);
        return outcome;
    }

private:
    bool sendFrame(const QByteArray& frame, std::int64_t windowUs) { return sendAcknowledged(state_, frame, windowUs); }
    bool sendCommand(quint8 command) { return exchangeEcuFrame(state_, command, {}) == LINK_RESULT_OK; }
    // Succeeds only if the command went through and the link server reports status 1. longTimeout_
    // leans to the careful side: a failed switch to the long time-out still counts as long, and a
    // failed switch back keeps the mark, so that finish() tries again.
    bool setTimeout(bool longOne)
    {
        const std::int64_t ms = longOne ? longReplyTimeoutMs(state_) : normalReplyTimeoutMs(state_);
        const bool ok = sendReplyTimeout(state_, ms) == LINK_RESULT_OK && state_.link.server.LinkStatus == 1;
        if (ok)
            longTimeout_ = longOne;
        else
            longTimeout_ = longTimeout_ || longOne;
        return ok;
    }
    void wait(double us) { WaitMicroseconds(us, state_.clock); }
    EcuBlock& block(int index) { return state_.link.EcuBlocks[index]; }
    // From the boot loader on the ECU may come back with the new firmware's
    // identification or its own: the next download tells.
    void awaitNewIdentification()
    {
        EcuIdentity updated = ecuIdentityOf(state_.link.EcuBlocks);
        updated.identification = state_.firmware.ReferenceFirmwareId;
        awaitEcuRewrite(state_.requests, ecuIdentityOf(state_.link.EcuBlocks), updated);
    }
    QString text(int n) { return FirmwarePageText(state_, n); }

    // Remembers the profile in use and then switches to the Bluetooth one for the update.
    void readProfile()
    {
        QByteArray raw;
        SendLinkCommand(state_, LINK_GET_PROFILE, linkZeroByteText(), state_.link.PipeTimeout, raw);
        const QByteArray& payload = state_.link.server.LinkReplyPayload;
        // An empty answer counts as the cable profile.
        profile_ = payload.isEmpty() ? 0 : quint8(payload[0]);
        SendLinkCommand(state_, LINK_PROFILE_BLUETOOTH, linkZeroByteText(), state_.link.PipeTimeout);
    }

    void showStart()
    {
        page_.SetLblBackBar(text(FirmwareText::StepSaving));
        page_.SetShpBarUpDateWidth(BarStartTwips);
        page_.SetShpBarUpDateVisible(true);
        page_.SetCmdOkEnabled(false);
        page_.SetCmdUpdateEnabled(false);
        page_.SetCmdCancelEnabled(false);
        setBarsEnabled(state_, false);
        state_.forms.FrmCommutatore->SetEnabled(false);
    }

    bool ecuWithoutApplication()
    {
        const QByteArray& fault = state_.startup.values.FaultVersionId;
        return !fault.isEmpty() && block(EcuBlockIndex::Identification).LastReply == fault;
    }
    // In these cases the ECU's present configuration is neither saved nor loaded back; a preset,
    // or a file kept from an earlier run, is loaded after the update.
    bool decideDefaultPreset() { return ecuWithoutApplication() || !state_.session.SecondGenHw5Firmware; }

    // The image must still be the one the page compared, and hold something
    // to write inside the flash regions; nothing has reached the ECU yet.
    bool imageUsable()
    {
        const FirmwareData& fw = state_.firmware;
        bool ok = !IsUnusableImageId(fw.ReferenceFirmwareId) && fw.ReferenceFirmwareId.size() == FirmwareIdLength
                  && !fw.FirmwareImage.isEmpty() && fw.FirmwareImageSize > 0;
        if (ok) {
            bool hex = false;
            // The identity address is absolute, so the region start is taken off: 0x010100 with a
            // start of 0x10000 gives offset 256. The 38 bytes there must equal the reference
            // identity; an offset too near the end yields fewer bytes and fails.
            const std::int64_t at = fw.FirmwareIdAddress.toLongLong(&hex, 16) - fw.FlashRegions[0].start;
            ok = hex && at >= 0 && fw.FirmwareImage.mid(qsizetype(at), FirmwareIdLength) == fw.ReferenceFirmwareId;
        }
        ok = ok && MarkFlashRegions(CaricaAdrFlash(state_), fw.FlashRegions);
        if (!ok)
            state_.prompts.showMessage(state_.edition.windowTitle, text(FirmwareText::UnusableImage),
                                       UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
        return ok;
    }

    // Up to boot entry a failure can be undone, so these exits put the OBD setting back. After it
    // the old firmware can no longer be counted on, and the exits only report how far the run got.
    UpdateOutcome prepareAndFlash()
    {
        if (!readProductionData() || !prepareConfiguration()) {
            putObdBack();
            return UpdateOutcome::LinkFailure;
        }
        askForSavedConfiguration();
        page_.SetLblBackBar(text(FirmwareText::StepBoot));
        if (!setTimeout(true)) {
            putObdBack();
            return UpdateOutcome::LinkFailure;
        }
        widenBar();
        // Set before the command goes out, because the ECU may obey even if its reply is lost.
        // From here on the run must not claim that the ECU is unchanged.
        bootEntrySent_ = true;
        awaitNewIdentification();
        if (!sendCommand(CMD_ENTER_BOOT))
            return UpdateOutcome::LinkFailure;
        page_.SetLblBackBar(text(FirmwareText::StepErase));
        widenBar();
        // Erasing gets twice the usual window, on top of the long reply time-out set above.
        if (!sendFrame(buildEcuRequest(CMD_ERASE_FLASH), 2 * std::int64_t(state_.link.PipeTimeout)))
            return UpdateOutcome::FlashFailure;
        if (!setTimeout(false))
            return UpdateOutcome::LinkFailure;
        const bool written = writeImage();
        blinkBar();
        if (!written)
            return UpdateOutcome::FlashFailure;
        if (!setTimeout(true))
            return UpdateOutcome::LinkFailure;
        // The ECU may carry out a restart whose reply is lost, or whose
        // following time-out the link server refuses: only the
        // re-identification tells whether the application runs.
        const bool restartAcknowledged = sendCommand(CMD_RESTART);
        const bool normalTimeout = setTimeout(false);
        reachedIdentify_ = true;
        if (identify())
            return UpdateOutcome::Success;
        // If the link worked but the ECU did not identify itself, the run reports a restore
        // failure; if the restart or the time-out change also went wrong, it reports a link
        // failure.
        return restartAcknowledged && normalTimeout ? UpdateOutcome::RestoreFailure : UpdateOutcome::LinkFailure;
    }

    // The stored reply is used twice later: to recognise whose configuration a saved file holds,
    // and to write the production data back after flashing.
    bool readProductionData()
    {
        QByteArray reply;
        if (readBlockReply(state_, EcuBlockIndex::ProductionData, reply) != LINK_RESULT_OK)
            return false;
        storeAndDecode(state_, EcuBlockIndex::ProductionData, reply);
        return true;
    }

    // The question about an earlier file comes before the first write, so declining it leaves the
    // ECU untouched. When that file is reused, no new save is made over it.
    bool prepareConfiguration()
    {
        if (useDefaultPreset_)
            return true;
        const bool reusingEarlier = savedConfigurationPending(tempPath());
        if (reusingEarlier && !reuseEarlierConfiguration())
            return false;
        EcuBlock& settings = block(EcuBlockIndex::Settings);
        if (settings.Values.size() > 2 && (settings.Values[2] & OBDManagementBit) != 0) {
            // The copy must be taken before the bit is cleared, since putObdBack() writes it back.
            // A value of 0x0D becomes 0x09.
            savedSettings_ = settings;
            settings.Values[2] &= ~OBDManagementBit;
            if (writeEcuFrame(state_, CMD_WRITE_BLK2, EncodeBlockValues(settings)) != LINK_RESULT_OK)
                return false;
        }
        return reusingEarlier || saveConfiguration();
    }

    // The marker is set only once the file is fully saved, so a broken save is never offered as a
    // configuration to load back.
    bool saveConfiguration()
    {
        if (SaveEcuToConfigurationFile(state_, tempPath()) != EcuSaveResult::Saved)
            return false;
        savedThisRun_ = true;
        markSavedConfigurationPending(tempPath(), true);
        return true;
    }

    // A configuration an earlier run saved and did not load back is this
    // ECU's only copy of its customer's settings: it is loaded back after
    // the update, or the run stops before touching anything.
    bool reuseEarlierConfiguration()
    {
        // A file from another ECU is refused without asking. Refusal and a declined question both
        // end the run, and stoppedForEarlier_ then picks the text saying that the earlier file was
        // kept.
        const bool accepted = savedForThisEcu()
                              && state_.prompts.showMessage(state_.edition.windowTitle,
                                                            text(FirmwareText::LoadEarlierConfiguration),
                                                            UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
                                     == UserPrompts::Answer::Yes;
        stoppedForEarlier_ = !accepted;
        return accepted;
    }

    // The saved production data name the ECU the file was saved from.
    bool savedForThisEcu()
    {
        // Needs the production data read in this run. Case is ignored because both sides are
        // hexadecimal text.
        QString coll;
        return ReadLineAfterKey(tempPath(), ConfigKey::Coll, coll)
               && coll.compare(BytesToHex(block(EcuBlockIndex::ProductionData).LastReply), Qt::CaseInsensitive) == 0;
    }

    // Gives an ECU that stays on its old firmware its OBD management back.
    void putObdBack()
    {
        // No copy means the OBD bit was never cleared and there is nothing to undo. If writing
        // back fails, obdLeftOff_ makes the closing text say so.
        if (!savedSettings_)
            return;
        EcuBlock& settings = block(EcuBlockIndex::Settings);
        settings = *savedSettings_;
        obdLeftOff_ = writeEcuFrame(state_, CMD_WRITE_BLK2, EncodeBlockValues(settings)) != LINK_RESULT_OK;
    }

    // An ECU left without firmware by an earlier run may still have its
    // configuration in the temporary file.
    void askForSavedConfiguration()
    {
        if (!ecuWithoutApplication() || !QFile::exists(tempPath()) || !savedForThisEcu())
            return;
        // A yes makes loadConfiguration() take the temporary file in place of the default preset.
        loadSavedInstead_ = state_.prompts.showMessage(state_.edition.windowTitle,
                                                       text(FirmwareText::LoadSavedConfiguration),
                                                       UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
                            == UserPrompts::Answer::Yes;
    }

    // Adds 6 times 15, or 90 twips, over at least 120 ms; the two calls take the bar from 45 to
    // 135 and then 225.
    void widenBar()
    {
        for (int i = 0; i < 6; ++i) {
            page_.SetShpBarUpDateWidth(page_.ShpBarUpDateWidth() + 15);
            wait(20'000);
        }
    }

    void blinkBar()
    {
        page_.SetLblBackBar(text(FirmwareText::StepRestart));
        for (int i = 0; i < 10; ++i) {
            page_.SetShpBarUpDateVisible(!page_.ShpBarUpDateVisible());
            wait(100'000);
        }
        page_.SetShpBarUpDateVisible(true);
    }

    bool writeImage()
    {
        page_.SetLblBackBar(text(FirmwareText::StepWrite));
        const std::int64_t size = state_.firmware.FirmwareImageSize;
        return WriteFirmwareBlocks(state_, [&](std::int64_t offset) {
            // The bar ends 90 twips short of its background. With a background of 6090 and a size
            // of 60000, offset 30000 gives 3000. imageUsable() has ruled out a size of zero.
            const double width = double(page_.LblBackBarWidth() - 90) / double(size) * double(offset);
            page_.SetShpBarUpDateWidth(int(width));
        });
    }

    // Each failed try waits 200 ms besides the read itself, so the 21 tries give the ECU at least
    // 4.2 seconds to come up.
    bool identify()
    {
        for (int t = 0; t < IdentifyTries; ++t) {
            page_.SetShpBarUpDateVisible(!page_.ShpBarUpDateVisible());
            wait(100'000);
            QByteArray reply;
            // The boot loader's short fault frame is no restart.
            if (readBlockReply(state_, EcuBlockIndex::Identification, reply) == LINK_RESULT_OK) {
                // Drops the five leading bytes and the closing one: a 44-byte reply leaves the
                // 38-byte identity.
                block(EcuBlockIndex::Identification).LastReply = reply.mid(5, reply.size() - 6);
                identified_ = true;
                return true;
            }
            wait(100'000);
        }
        return false;
    }

    // Production data is written back only to an ECU that has identified itself, while the
    // configuration is tried in either case. An earlier failure is kept, so a link failure is not
    // turned into a restore failure.
    UpdateOutcome restore(UpdateOutcome outcome)
    {
        page_.SetShpBarUpDateVisible(true);
        page_.SetLblBackBar(text(FirmwareText::StepRestore));
        page_.SetShpBarUpDateWidth(BarStartTwips);
        if (outcome == UpdateOutcome::Success) {
            const QByteArray& production = block(EcuBlockIndex::ProductionData).LastReply;
            if (writeEcuFrame(state_, CMD_WRITE_BLK5, production.mid(5, production.size() - 6)) != LINK_RESULT_OK)
                outcome = UpdateOutcome::RestoreFailure;
        }
        if (!loadConfiguration() && outcome == UpdateOutcome::Success)
            outcome = UpdateOutcome::RestoreFailure;
        return outcome;
    }

    bool loadConfiguration()
    {
        bool ok = true;
        if (useDefaultPreset_) {
            const QString path = loadSavedInstead_ ? tempPath() : state_.startup.config.DefaultLpgPresetPath;
            // A preset that is not set or does not exist is no failure; the ECU then keeps what it
            // has.
            if (!path.isEmpty() && QFile::exists(path))
                ok = LoadConfigurationFileAs(state_, path, true, LoadWholeRequest) == LoadOutcome::Loaded;
        } else {
            ok = LoadConfigurationFileAs(state_, tempPath(), true, LoadWholeRequest) == LoadOutcome::Loaded;
            wait(50'000);
            QString line;
            if (ReadLineAfterKey(tempPath(), ConfigKey::Blk2, line))
                ok = restartServiceCount(line) && ok;
        }
        // The marker goes only after everything was accepted. After a failure it stays, and the
        // next run offers the file again.
        if (ok && holdsSavedConfiguration())
            markSavedConfigurationPending(tempPath(), false);
        return ok;
    }

    // Block 2 written with the service restart bit, read, then written back
    // as the file holds it.
    bool restartServiceCount(const QString& line)
    {
        EcuBlock& settings = block(EcuBlockIndex::Settings);
        const auto writeFromFile = [&](bool withRestart) {
            // The values are decoded afresh from the file for each write, which is how the second
            // write loses the restart bit: 0x0014 goes out as 0x8014 and then as 0x0014.
            decodeBlockReplyQuietly(HexToBytes(line), settings, state_.link, 0.0f);
            settings.LastReply = HexToBytes(line);
            constexpr int ServiceInterval = 9;
            if (settings.Values.size() <= ServiceInterval)
                return false;
            if (withRestart)
                settings.Values[ServiceInterval] |= ServiceRestartBit;
            return writeEcuFrame(state_, CMD_WRITE_BLK2, EncodeBlockValues(settings)) == LINK_RESULT_OK;
        };
        QByteArray reply;
        return writeFromFile(true) && readBlockReply(state_, EcuBlockIndex::Settings, reply) == LINK_RESULT_OK
               && writeFromFile(false);
    }

    void finish()
    {
        if (longTimeout_)
            setTimeout(false);
        page_.SetShpBarUpDateVisible(false);
        page_.SetLblBackBar(QString());
        SendLinkCommand(state_, profile_ == 1 ? LINK_PROFILE_BLUETOOTH : LINK_PROFILE_CABLE, linkZeroByteText(),
                        state_.link.PipeTimeout);
        // The notice said the update is under way; failed or not, it is over.
        state_.prompts.closeNotice();
    }

    // Whether the temporary file holds the configuration meant for this ECU.
    bool holdsSavedConfiguration() const { return !useDefaultPreset_ || loadSavedInstead_; }

    // Tested from the earliest stopping point to the latest. The declined file must come first,
    // because boot entry was not sent in that case either.
    int whereabouts() const
    {
        if (stoppedForEarlier_)
            return FirmwareText::EcuUnchangedEarlierKept;
        if (!bootEntrySent_)
            return obdLeftOff_ ? FirmwareText::EcuUnchangedObdOff : FirmwareText::EcuUnchanged;
        if (!identified_)
            return holdsSavedConfiguration() ? FirmwareText::EcuMaybeInBootLoader
                                             : FirmwareText::EcuMaybeInBootLoaderNothingSaved;
        return holdsSavedConfiguration() ? FirmwareText::EcuNewFirmwareKept : FirmwareText::EcuNewFirmware;
    }
    // The text is also kept in the firmware data, where ShowFirmwareComparison can put it above a
    // damaged-image message. After a failure the bars stay disabled and Cancel is enabled again.
    void showOutcome(UpdateOutcome outcome)
    {
        state_.firmware.LastUpdateOutcome = FirmwareOutcomeMessage(outcome, whereabouts(), [&](int n) { return text(n); });
        page_.SetLblMsg(state_.firmware.LastUpdateOutcome);
        if (outcome == UpdateOutcome::Success) {
            setBarsEnabled(state_, true);
            state_.forms.FrmCommutatore->SetEnabled(true);
            state_.session.FirmwareUpdatePhase = 2;
            return;
        }
        page_.SetCmdCancelEnabled(true);
    }

    QString tempPath() const { return state_.startup.paths.TempConfigPath; }

    CoreContext& state_;
    FrmFirmwareOps& page_;
    quint8 profile_ = 0;
    bool useDefaultPreset_ = false;
    bool loadSavedInstead_ = false;
    bool longTimeout_ = false;
    bool bootEntrySent_ = false;
    bool reachedIdentify_ = false;
    bool identified_ = false;
    bool obdLeftOff_ = false;
    bool savedThisRun_ = false;
    bool stoppedForEarlier_ = false;
    // Holds a value only if this run set out to clear the OBD bit.
    std::optional<EcuBlock> savedSettings_;
};

} // namespace

// Here the placeholder stands for the temporary configuration file. CompareFirmwareForPage gets
// the raw text instead, because it puts the name of the refused image in the same place.
QString FirmwarePageText(CoreContext& state, int entry)
{
    return pageText(state, entry).replace(QStringLiteral("{0}"), QFileInfo(state.startup.paths.TempConfigPath).fileName());
}

QString FirmwareOutcomeMessage(UpdateOutcome outcome, int where, const std::function<QString(int)>& text)
{
    if (outcome == UpdateOutcome::Success)
        return CrLf + text(FirmwareText::Success);
    // Declining the earlier configuration is no failure of the link.
    if (where == FirmwareText::EcuUnchangedEarlierKept)
        return CrLf + text(where);
    const int first = outcome == UpdateOutcome::LinkFailure    ? FirmwareText::LinkFailure
                      : outcome == UpdateOutcome::FlashFailure ? FirmwareText::FlashFailure
                                                               : FirmwareText::RestoreFailure;
    // Each failure has two texts in neighbouring entries, so the entry after LinkFailure,
    // FlashFailure or RestoreFailure must stay its second line. The last line tells what state the
    // ECU was left in.
    return CrLf + text(first) + CrLf + text(first + 1) + CrLf + text(where);
}

UpdateOutcome RunFirmwareUpdate(CoreContext& state)
{
    // A new object for each update, so no flag carries over from the run before.
    return FirmwareUpdateRun(state).run();
}

// The notice stays up until finish() closes it at the end of the run.
void SayFirmwareUpdateUnderWay(CoreContext& state)
{
    state.prompts.showNotice(state.edition.windowTitle, pageText(state, FirmwareText::UpdateUnderWay));
}
