/*
 * Searches for the protocol on which the car's bus answers and keeps the user informed in a
 * blinking dialog. RunObdInitialisation builds one ObdInitialisationRun, whose execute opens the
 * dialog, switches the link mode, runs the steps in order and closes whatever the result. A step
 * that fails leaves its reason in the shared outcome_ and returns false or nullopt, which ends the
 * steps; success_ comes from the set-up alone. Outcome, cancel flag and protocol code live in
 * state.obd, so they stay readable outside the run.
 */
#include "pages/obd/obd_initialisation.h"

#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "pages/obd/obd_block_io.h"
#include "pages/obd/obd_protocol.h"
#include "pages/obd/obd_setup.h"
#include "session/session_tick.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/obd/obd_data.h"
#include "base/waits.h"
#include "forms/frm_initobd_ops.h"
#include "forms/forms.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int LiveFlags = 37;           // block 1
constexpr qint32 LiveKeyOn = 0x01;
constexpr int SettingsSwitches = 2;     // block 2
constexpr qint32 ObdManagementOn = 0x04;
constexpr int CylinderCount = 1;        // block 3
constexpr int ExtendedFlags = 5;        // block 15
constexpr qint32 AdaptivityRefused = 0x08;
// The mode byte for the stored protocol; the tries of the search take theirs from NextObdProtocol.
constexpr quint8 StoredProtocolTry = 0x02;
constexpr quint8 SearchKindGeneric = ObdProtocol::Generic;
// The least any initialisation answer holds: head, status, 3 bytes, count.
constexpr int InitAnswerMinLength = 9;

// The progress dialog as the search drives it. ShpStato starts visible, as
// designed; a blink toggles it.
class SearchDialog {
public:
    explicit SearchDialog(CoreContext& state) : state_(state), ops_(*state.forms.FrmInitObd) {}

    void open()
    {
        ops_.Load();
        statoVisible_ = true;
        colours(ObdInitColours::Back, ObdInitColours::Stato);
        titleEntry(ObdInitText::WaitingForKey);
        captionEntry(ObdInitText::CancelCaption);
        ops_.Show();
    }
    void title(const QString& text) { ops_.SetLblTitolo(text); }
    void titleEntry(int entry) { title(text(entry)); }
    void captionEntry(int entry) { ops_.SetCmdAnnullaCaption(text(entry)); }
    void colours(RgbColor back, RgbColor stato) { ops_.SetShapeColours(back, stato); }
    // Sets the flag along with the shape, so that the next blink hides it.
    void showStato()
    {
        statoVisible_ = true;
        ops_.SetShpStatoVisible(true);
    }
    void blink()
    {
        statoVisible_ = !statoVisible_;
        ops_.SetShpStatoVisible(statoVisible_);
    }
    void unload() { ops_.Unload(); }
    bool present() const { return ops_.Present(); }
    QString text(int entry) const { return state_.language.LanguageDictionary.currentText(entry); }

private:
    CoreContext& state_;
    FrmInitObdOps& ops_;
    bool statoVisible_ = true;
};

// Four bytes: a leading zero, then kind, code and mode. The stored protocol thus travels as 0,
// kind, code, 2.
QByteArray initRequest(quint8 kind, quint8 code, quint8 mode)
{
    QByteArray data(1, '\0');
    data.append(static_cast<char>(kind));
    data.append(static_cast<char>(code));
    data.append(static_cast<char>(mode));
    return data;
}

// Too short for what it says (no unit count, or fewer addresses than the
// units it counts): no answer to build on.
bool initAnswerShort(const QByteArray& reply)
{
    // The fixed minimum is tested first because obdInitLayoutLength depends on the unit count,
    // which a shorter reply lacks. A car that did not answer skips the second test, so it reaches
    // the search as a result and not as a link failure.
    if (reply.size() < InitAnswerMinLength)
        return true;
    return !carDidNotAnswer(reply) && reply.size() < obdInitLayoutLength(reply);
}

// The steps index EcuBlocks without testing its size themselves. With more than ObdErrors entries,
// each index up to ObdErrors is valid.
bool blockTableComplete(const CoreContext& state)
{
    return state.link.EcuBlocks.size() > EcuBlockIndex::ObdErrors;
}

class ObdInitialisationRun {
public:
    explicit ObdInitialisationRun(CoreContext& state)
        : state_(state), dialog_(state), outcome_(state.obd.ObdInitOutcome), cancel_(state.obd.ObdSearchCancel),
          link_(state)
    {
    }

    bool execute()
    {
        // Both values live in state.obd and outlast a run, so what the last search left there is
        // cleared before the dialog opens.
        outcome_ = ObdInitOutcomes::NotStarted;
        cancel_ = 0;
        dialog_.open();
        LinkModeSwitch mode(state_);
        // close runs even when enter fails, since it also shows the result and unloads the dialog.
        if (mode.enter() == LINK_RESULT_OK)
            runSteps();
        close(mode);
        return success_;
    }

private:
    qint32 value(int block, int index) const { return tableValueOr(state_.link.EcuBlocks, block, index); }
    // Only -1 counts as a cancel request; showSuccess uses the same value to end the closing loop.
    bool cancelled() const { return cancel_ == -1; }
    void wait(double us) { WaitMicroseconds(us, state_.clock); }
    void failLink() { outcome_ = ObdInitOutcomes::LinkFailed; }

    void runSteps()
    {
        if (!blockTableComplete(state_))
            return failLink();
        if (!waitForKeyOn() || !switchObdManagementOff())
            return;
        dialog_.showStato();
        // The longer timeout has to be in force before findProtocol starts its bus
        // initialisations; close sends the normal one again.
        if (sendReplyTimeout(longReplyTimeoutMs()) != LINK_RESULT_OK)
            return failLink();
        const std::optional<QByteArray> answer = findProtocol();
        if (answer)
            setUp(*answer);
    }

    bool readLiveAndSettings()
    {
        return readObdBlock(state_, EcuBlockIndex::LiveData) && readObdBlock(state_, EcuBlockIndex::Settings);
    }

    // Eleven key-on readings in a row end the wait; each key-off reading
    // undoes one, and the counter never climbs above ten.
    bool waitForKeyOn()
    {
        int n = 0;
        for (;;) {
            if (cancelled()) {
                // Answered without success_ stands for a cancel: obdFailureEntry has no case for
                // it and falls through to the Cancelled text.
                outcome_ = ObdInitOutcomes::Answered;
                return false;
            }
            if (!readLiveAndSettings()) {
                failLink();
                return false;
            }
            // A set bit counts downwards. From 0, eleven such readings reach -11 and end the wait.
            // After a long key-off stretch the counter stands at 10, so 21 are needed, at least
            // five seconds with 250 ms a pass.
            n += (value(EcuBlockIndex::LiveData, LiveFlags) & LiveKeyOn) ? -1 : 1;
            // With the counter at its ceiling, each further key-off reading lands on eleven and is
            // set back to ten, so the prompt blinks once a pass while the key stays off.
            if (n > ObdKeyOnReadings) {
                dialog_.titleEntry(ObdInitText::WaitingForKey);
                dialog_.blink();
                n = ObdKeyOnReadings;
            } else if (n < -ObdKeyOnReadings) {
                return true;
            }
            wait(ObdKeyOnPassUs);
        }
    }

    bool switchObdManagementOff()
    {
        dialog_.showStato();
        EcuBlock& settings = state_.link.EcuBlocks[EcuBlockIndex::Settings];
        if ((blockValueOr(settings, SettingsSwitches) & ObdManagementOn) == 0)
            return true;
        // The bit is cleared in a copy, and the session's values follow only after the write
        // succeeded. Switches of 0x05 become 0x01, so the other bits are kept.
        EcuBlock off = settings;
        setObdBlockValue(off, SettingsSwitches, blockValueOr(off, SettingsSwitches) & ~ObdManagementOn);
        if (!writeObdBlock(state_, off, CMD_WRITE_BLK2)) {
            failLink();
            return false;
        }
        settings.Values = off.Values;
        dialog_.titleEntry(ObdInitText::ObdManagementOff);
        // Both blocks are read again on each pass until five seconds have gone by; a cancel or a
        // failed read ends the wait early. The clock is tested last, so at least one full pass
        // runs.
        const double t0 = GetMicrosecondClock(state_.clock);
        for (;;) {
            if (cancelled()) {
                outcome_ = ObdInitOutcomes::Answered;
                return false;
            }
            if (!readLiveAndSettings()) {
                failLink();
                return false;
            }
            wait(ObdManagementOffPassUs);
            dialog_.blink();
            if (GetMicrosecondClock(state_.clock) > t0 + ObdManagementOffWaitUs)
                return true;
        }
    }

    // Dividing StoreWaitTime by 1000 gives milliseconds: 500000 with a factor of 4 makes 2000 ms
    // here and 500 ms as the normal timeout.
    std::int64_t longReplyTimeoutMs() const
    {
        return roundHalfEvenToInt(double(state_.link.StoreWaitTime) / 1000.0 * double(state_.link.StoreWaitFactor));
    }
    std::int64_t normalReplyTimeoutMs() const
    {
        return roundHalfEvenToInt(double(state_.link.StoreWaitTime) / 1000.0);
    }
    // Only two bytes of the time travel; a longer one is sent as the longest
    // they carry rather than wrapped to a short one.
    int sendReplyTimeout(std::int64_t milliseconds)
    {
        // 70000 ms goes out as 65535, where two wrapped bytes would say 4464. A negative time
        // becomes 0.
        const std::int64_t carried = std::clamp<std::int64_t>(milliseconds, 0, 0xFFFF);
        return SendLinkCommand(state_, LINK_SET_REPLY_TIMEOUT, linkReplyTimeoutText(carried), state_.link.PipeTimeout);
    }

    // One bus initialisation: the answer, or nullopt after a link failure.
    std::optional<QByteArray> tryProtocol(quint8 kind, quint8 code, quint8 mode)
    {
        dialog_.title(ObdProtocolName(code));
        QByteArray reply;
        // A failed exchange and a reply that is too short both end the whole search as a link
        // failure. A car that stayed silent is a normal reply here, which the callers tell apart
        // with carDidNotAnswer.
        if (!exchangeObdRequest(state_, initRequest(kind, code, mode), reply) || initAnswerShort(reply)) {
            failLink();
            return std::nullopt;
        }
        return reply;
    }

    // The stored code decides the course: a K-line or CAN code is tried first and, if the car
    // stays silent, fixes the kind of search; the generic code goes straight to a generic search.
    std::optional<QByteArray> findProtocol()
    {
        quint8& protocol = state_.obd.ObdSearchProtocol;
        protocol = 0xFF;
        // Taken before substituteCanCode can change the block, so that RunObdSetup receives the
        // image with the code that was stored.
        block12Copy_ = state_.link.EcuBlocks[EcuBlockIndex::ObdData];
        const qint32 stored = value(EcuBlockIndex::ObdData, ObdBlock12::Protocol);
        if (stored <= ObdProtocol::CanExt500) {
            protocol = static_cast<quint8>(stored);
            searchKind_ = stored < ObdProtocol::CanStd50 ? ObdLinkKindKLine : ObdLinkKindCan;
            const std::optional<QByteArray> reply = tryProtocol(searchKind_, protocol, StoredProtocolTry);
            if (!reply)
                return std::nullopt;
            if (!carDidNotAnswer(*reply)) {
                outcome_ = ObdInitOutcomes::Answered;
                return reply;
            }
            outcome_ = ObdInitOutcomes::NoProtocol;
            return search();
        }
        outcome_ = ObdInitOutcomes::NoProtocol;
        if (stored != ObdProtocol::Generic)
            return std::nullopt; // J1850 and unknown codes are not searched
        searchKind_ = SearchKindGeneric;
        // When the substitute cannot be written, substituteCanCode has already turned the outcome
        // from NoProtocol into LinkFailed, and no search starts.
        if (state_.session.HardwareGeneration == HardwareGenerations::Hw3 && value(EcuBlockIndex::GasParameters, CylinderCount) == 8
            && !substituteCanCode())
            return std::nullopt;
        return search();
    }

    // An eight-cylinder HW3 ECU searches with a CAN code stored; the closing
    // steps put the generic code back when the run fails. Marked before the
    // write, so that a failed write is put right as well.
    bool substituteCanCode()
    {
        hw3Substituted_ = true;
        EcuBlock& block12 = state_.link.EcuBlocks[EcuBlockIndex::ObdData];
        setObdBlockValue(block12, ObdBlock12::Protocol, ObdProtocol::CanStd50);
        if (!writeObdBlock(state_, block12, CMD_WRITE_OBD_DATA)) {
            failLink();
            return false;
        }
        wait(ObdBlock12SettleUs);
        return true;
    }

    // With a silent car and a working link, this test is the only way out of the loop in search.
    // The end code of each kind must therefore be one that NextObdProtocol reaches from the seed
    // set there.
    bool searchEndsAfter(quint8 code) const
    {
        if (code == ObdProtocol::CanExt500)
            return searchKind_ == ObdLinkKindCan;
        return code == ObdProtocol::KLineFast && (searchKind_ == ObdLinkKindKLine || searchKind_ == SearchKindGeneric);
    }

    std::optional<QByteArray> search()
    {
        quint8& protocol = state_.obd.ObdSearchProtocol;
        // NextObdProtocol moves the code on before each try, so the seed is not itself the first
        // one tried. A CAN search starts behind KLineFast and a K-line search behind CanExt500,
        // the code on which the other kind ends.
        protocol = searchKind_ == ObdLinkKindCan ? ObdProtocol::KLineFast
                   : searchKind_ == ObdLinkKindKLine ? ObdProtocol::CanExt500
                                                     : quint8(0xFF);
        for (;;) {
            // Kind and mode come from bytes 0 and 2 of the command; the code is read from
            // protocol, which this call has just advanced.
            const QByteArray command = NextObdProtocol(protocol);
            const std::optional<QByteArray> reply
                = tryProtocol(static_cast<quint8>(command[0]), protocol, static_cast<quint8>(command[2]));
            if (!reply)
                return std::nullopt;
            if (!carDidNotAnswer(*reply)) {
                outcome_ = ObdInitOutcomes::Answered;
                return reply;
            }
            if (searchEndsAfter(protocol)) {
                outcome_ = ObdInitOutcomes::NoProtocol;
                return std::nullopt;
            }
        }
    }

    void setUp(const QByteArray& answer)
    {
        dialog_.titleEntry(ObdInitText::ReadingCar);
        const ObdSetupResult result = RunObdSetup(state_, answer, block12Copy_);
        success_ = result.success;
        lacksPid03_ = result.lacksPid03;
        // After a success outcome_ keeps the Answered that findProtocol set.
        if (!success_)
            outcome_ = result.outcome;
    }

    // Stops at the first write that succeeds, or as soon as the link has timed out. If none gets
    // through, LinkFailed replaces the reason the search had left, and showFailure then reports
    // the link.
    void restoreGenericCode()
    {
        EcuBlock& block12 = state_.link.EcuBlocks[EcuBlockIndex::ObdData];
        setObdBlockValue(block12, ObdBlock12::Protocol, ObdProtocol::Generic);
        for (int i = 0; i < ObdRestoreGenericTries && !link_.timedOut(); ++i) {
            if (writeObdBlock(state_, block12, CMD_WRITE_OBD_DATA)) {
                wait(ObdBlock12SettleUs);
                return;
            }
        }
        failLink();
    }

    void showSuccess()
    {
        dialog_.colours(ObdInitColours::Back, ObdInitColours::Stato);
        dialog_.titleEntry(ObdInitText::Done);
        UserPrompts& prompts = state_.prompts;
        if (value(EcuBlockIndex::ExtendedSettings, ExtendedFlags) & AdaptivityRefused) {
            const int entry = state_.tables.FirmwareFeatures[FirmwareFeatureEuro6] ? ObdInitText::AdaptivityNoteEuro6
                                                                                  : ObdInitText::AdaptivityNote;
            prompts.showMessage(sessionCaption(state_, false), dialog_.text(entry), UserPrompts::Icon::Information,
                                UserPrompts::Buttons::Ok);
        }
        if (lacksPid03_)
            prompts.showMessage(state_.edition.windowTitle, dialog_.text(ObdInitText::NoPid03), UserPrompts::Icon::None,
                                UserPrompts::Buttons::Ok);
        // Makes the closing loop end after a single blink, so a success closes by itself.
        cancel_ = -1;
    }

    void showFailure()
    {
        dialog_.colours(ObdInitColours::FailedBack, ObdInitColours::FailedStato);
        dialog_.titleEntry(obdFailureEntry(outcome_));
        // Clears a cancel that ended the search. Left at -1, it would take the failure text away
        // after one blink.
        cancel_ = 0;
    }

    void close(LinkModeSwitch& mode)
    {
        // The order matters: the generic code and the normal timeout go out before mode.restore,
        // and the message boxes appear only once the link settings are back. hw3Substituted_ is
        // set only after blockTableComplete has passed, so the block index used in the restore is
        // valid.
        if (hw3Substituted_ && !success_)
            restoreGenericCode();
        if (!link_.timedOut())
            sendReplyTimeout(normalReplyTimeoutMs());
        mode.restore();
        if (success_)
            showSuccess();
        else
            showFailure();
        dialog_.showStato();
        dialog_.captionEntry(ObdInitText::CloseCaption);
        // A cancel or the dialog's disappearance ends the loop; the wait comes first, so the
        // result stays for at least one blink period unless the dialog is closed.
        do {
            wait(ObdClosingBlinkUs);
            dialog_.blink();
        } while (!cancelled() && dialog_.present());
        dialog_.unload();
    }

    CoreContext& state_;
    SearchDialog dialog_;
    quint8& outcome_;
    qint16& cancel_;
    const LinkTimeOutWatch link_;
    EcuBlock block12Copy_;
    quint8 searchKind_ = ObdLinkKindKLine;
    bool success_ = false;
    bool lacksPid03_ = false;
    bool hw3Substituted_ = false;
};

} // namespace

int obdFailureEntry(quint8 outcome)
{
    switch (outcome) {
    case ObdInitOutcomes::LinkFailed: return ObdInitText::LinkFailed;
    case ObdInitOutcomes::NoProtocol: return ObdInitText::NoProtocol;
    case ObdInitOutcomes::NoUnitAccepted: return ObdInitText::NoUnitAccepted;
    default: return ObdInitText::Cancelled;
    }
}

bool RunObdInitialisation(CoreContext& state)
{
    ObdInitialisationRun run(state);
    return run.execute();
}
