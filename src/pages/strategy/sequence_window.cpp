/*
 * Turns the ECU blocks held in the core context into the texts and combo states of the
 * injection-sequence window, and its clicks into requests to the ECU. sequenceView only reads. The
 * three click functions each give up while a request is pending, run their own checks, explain a
 * refusal in a message box, and post with the identity the caller captured at the click. Since a
 * box lets events run, the order of box, patch storage and posting matters in each of them.
 */
#include "pages/strategy/sequence_window.h"

#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "pages/strategy/injection_sequence.h"
#include "session/request_codes.h"
#include "forms/shell_data.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <QSet>

#include <algorithm>

namespace {

using namespace EcuBlockIndex;

const QString LineBreak = QStringLiteral("\r\n");

qint32 value(const CoreContext& state, int block, int index) { return tableValueOr(state.link.EcuBlocks, block, index); }

// Clamped so that loops over the result stay inside the eight-channel arrays: a stored 12 counts
// as 8, a stored -1 as 0.
int cylinderCount(const CoreContext& state) { return std::clamp(value(state, GasParameters, 1), 0, SequenceChannels); }

// Widened to 64 bits before the addition, so a stored 2147483647 prints as 2147483648 instead of
// overflowing.
QString oneBased(qint32 v) { return QString::number(qint64(v) + 1); }

void showMessage(CoreContext& state, const QString& text)
{
    state.prompts.showMessage(state.edition.windowTitle, text, UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

QString modeText(const CoreContext& state)
{
    switch (value(state, ExtendedSettings, 77)) {
    case 1: return sequenceText(state, SequenceEntry::ModeOne);
    case 2: return sequenceText(state, SequenceEntry::ModeTwo);
    default: return sequenceText(state, SequenceEntry::ModeOther);
    }
}

} // namespace

QString sequenceText(const CoreContext& state, int entry)
{
    const ClsLingue& dictionary = state.language.LanguageDictionary;
    // A negative marker yields an empty text. Otherwise entries are relative to it: with the
    // marker at 100, DuplicateFirst (18) reads entry 118.
    const int marker = state.forms.FrmSeqInj->SeqOffsetLingua(dictionary);
    return marker < 0 ? QString() : dictionary.currentText(marker + entry);
}

SequenceView sequenceView(const CoreContext& state)
{
    SequenceView v;
    const int n = cylinderCount(state);
    for (int k = 1; k <= n; ++k)
        v.items.append(QString::number(k));
    QString sequence = QStringLiteral("-");
    QString outputs = QStringLiteral("OUT: -");
    QString channels = QStringLiteral(" CH: -");
    // Runs over all eight channels, so hidden combos get a selection or text too; the text lines
    // take just the first n.
    for (int i = 0; i < SequenceChannels; ++i) {
        SequenceChannelView& c = v.channels[std::size_t(i)];
        c.visible = i < n;
        const qint32 m = value(state, ExtendedSettings, 6 + i);
        // Outputs are stored from zero while the items start at "1". With four cylinders a stored
        // 3 selects "4", and a stored 4 gets the placeholder. With no cylinders the list is empty
        // and each value ends up here.
        if (m < 0 || m > v.items.size() - 1) {
            c.text = BeyondListText;
        } else {
            c.selected = m;
            c.text = v.items[m];
        }
        if (i < n) {
            // Each number brings its own trailing dash after the leading one: stored 0, 2, 3, 1
            // reads "-1-3-4-2-".
            sequence += oneBased(value(state, ExtendedSettings, 78 + i)) + QLatin1Char('-');
            // Printed even when the combo shows the placeholder, so an output beyond the list can
            // still be read here.
            outputs += oneBased(m) + QLatin1Char('-');
            channels += QString::number(i + 1) + QLatin1Char('-');
        }
    }
    v.outputs = channels + LineBreak + outputs;
    v.sequence = sequenceText(state, SequenceEntry::SequencePrefix) + QLatin1Char(' ') + modeText(state) + LineBreak
                 + sequence;
    v.advanced = isAdvancedInjectionSequence(state);
    return v;
}

bool channelsDuplicated(const QStringList& visibleTexts)
{
    // The set drops repeats, so a smaller size means a duplicate. Two combos that both show the
    // placeholder count as one; an empty list has none.
    return QSet<QString>(visibleTexts.cbegin(), visibleTexts.cend()).size() != visibleTexts.size();
}

QList<ParamPatch> identitySequencePatches()
{
    QList<ParamPatch> patches;
    // Value k goes to index 6 + k, the same zero-based place that sequenceView reads back.
    for (int k = 0; k < SequenceChannels; ++k)
        patches.append({k, 6 + k, 0});
    return patches;
}

bool sequenceEngineReady(const CoreContext& state)
{
    // Just bit 0 of the status value counts, so 3 passes as well as 1. A reading of 200 passes,
    // 199 does not.
    return (value(state, LiveData, 37) & 1) != 0 && value(state, LiveData, 32) >= 200
           && value(state, Settings, 1) == 0 && value(state, Settings, 0) == 0;
}

bool injectorNotUsable(const CoreContext& state)
{
    const int n = cylinderCount(state);
    if (n == 0)
        return true;
    for (int i = 0; i < n; ++i) {
        // The states are stored in descending order: the first channel reads index 16, the eighth
        // index 9. The clamped count keeps the index in that range.
        const qint32 injectorState = value(state, GasParameters, 16 - i);
        if (injectorState == 0 || injectorState == 4)
            return true;
    }
    return false;
}

std::optional<StrategyNoteCaptions> strategyNote(quint8 strategyByte, qint32 accessLevel,
                                                 const FRM_VEPGestioneOps& strategyPage)
{
    if (accessLevel >= AccessLevelFull)
        return std::nullopt;
    // Every bit of the mask must be set, so the wider codes have to be tested first: 0x82 also
    // satisfies 0x80, and 0x11 also satisfies 0x10. High codes come before low ones, so 0x90
    // reports the high option.
    const auto all = [strategyByte](quint8 bits) { return (strategyByte & bits) == bits; };
    if (all(0x82))
        return StrategyNoteCaptions {strategyPage.FrmAltiRPMCaption(), strategyPage.optionHighCaption(3)};
    if (all(0x80))
        return StrategyNoteCaptions {strategyPage.FrmAltiRPMCaption(), strategyPage.optionHighCaption(2)};
    if (all(0x40))
        return StrategyNoteCaptions {strategyPage.FrmAltiRPMCaption(), strategyPage.optionHighCaption(1)};
    if (all(0x11))
        return StrategyNoteCaptions {strategyPage.FrmBassiRPMCaption(), strategyPage.optionLowCaption(3)};
    if (all(0x10))
        return StrategyNoteCaptions {strategyPage.FrmBassiRPMCaption(), strategyPage.optionLowCaption(1)};
    if (all(0x20))
        return StrategyNoteCaptions {strategyPage.FrmBassiRPMCaption(), strategyPage.optionLowCaption(2)};
    return std::nullopt;
}

QString acquisitionNoticeLines(const CoreContext& state, const FRM_VEPCommutazioneOps& changeoverPage)
{
    QString lines;
    if ((value(state, GasParameters, 33) & 0x02) != 0)
        lines += changeoverPage.lblNumCilindriCaption() + QStringLiteral(": ") + changeoverPage.CmbNumCilindriFirstItem()
                 + LineBreak;
    if (value(state, GasParameters, 41) != 0)
        lines += changeoverPage.LblSwtchTempCaption() + QStringLiteral(": 0") + LineBreak;
    if (value(state, GasParameters, 5) != 0)
        lines += changeoverPage.LblEmergenzaCaption() + QStringLiteral(": 0") + LineBreak;
    return lines;
}

double sequenceWindowWidth(qint32 accessLevel, double shapeLeft, double shapeWidth)
{
    // With a left edge of 3000 and a width of 2000 this gives 3030 for the narrow window and 5180
    // for the full one.
    return accessLevel < AccessLevelAdvanced ? shapeLeft + 30 : shapeLeft + shapeWidth + 180;
}

bool SetSequenceChannel(CoreContext& state, int channel, int item, const QStringList& visibleTexts,
                        ConnectedEcu madeFrom)
{
    // The channel is checked here because it becomes the index 6 + channel, which must stay within
    // 6 to 13.
    if (state.link.PendingRequest != 0 || channel < 0 || channel >= SequenceChannels)
        return false;
    // A warning, not a refusal: the setting is still posted afterwards. Swapping two outputs by
    // hand passes through such a duplicate.
    if (channelsDuplicated(visibleTexts))
        showMessage(state, sequenceText(state, SequenceEntry::DuplicateFirst) + LineBreak + LineBreak
                               + sequenceText(state, SequenceEntry::DuplicateSecond));
    // The box lets the timers run: a request taken meanwhile keeps its patches.
    return stageAndPost(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK15, true,
                        [&] { state.requests.Block15Patches = {{item, 6 + channel, 0}}; }, madeFrom);
}

bool ResetSequence(CoreContext& state, ConnectedEcu madeFrom)
{
    if (state.link.PendingRequest != 0)
        return false;
    if (!sequenceEngineReady(state)) {
        showMessage(state, sequenceText(state, SequenceEntry::ConditionsNotMet));
        return false;
    }
    // Stored after the last point where a box can open on this path, so no event runs between
    // filling the patches and posting.
    state.requests.Block15Patches = identitySequencePatches();
    return PostRequest(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK15, true, madeFrom);
}

bool AcquireSequence(CoreContext& state, ConnectedEcu madeFrom)
{
    if (state.link.PendingRequest != 0)
        return false;
    // The checks run from injectors through strategy to engine conditions, and the first failure
    // is the one reported.
    if (injectorNotUsable(state)) {
        showMessage(state, sequenceText(state, SequenceEntry::InjectorNotUsable));
        return false;
    }
    const QByteArray& descriptor = state.map.MapDescriptor;
    // A descriptor shorter than 16 bytes counts as strategy 0, which matches none of the codes in
    // strategyNote.
    const quint8 strategy = descriptor.size() > 15 ? static_cast<quint8>(descriptor[15]) : 0;
    if (const auto note = strategyNote(strategy, state.shell.AccessLevel, *state.forms.FRM_VEPGestione)) {
        showMessage(state, sequenceText(state, SequenceEntry::StrategyNote) + LineBreak + LineBreak
                               + QStringLiteral("- ") + note->frame + QStringLiteral(": ") + note->option);
        return false;
    }
    if (!sequenceEngineReady(state)) {
        showMessage(state, sequenceText(state, SequenceEntry::ConditionsNotMet));
        return false;
    }
    // Informs without stopping: once the box is closed the acquisition is posted, with the
    // identity from the click.
    const QString notice = acquisitionNoticeLines(state, *state.forms.FRM_VEPCommutazione);
    if (!notice.isEmpty())
        showMessage(state, sequenceText(state, SequenceEntry::AcquisitionNotice) + LineBreak + LineBreak + notice);
    return PostRequest(state.link, *state.forms.FrmUpdate, REQ_ACQUIRE_SEQUENCE, true, madeFrom);
}
