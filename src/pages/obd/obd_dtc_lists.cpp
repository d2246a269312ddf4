/*
 * Turns the panel's error-code marks into staged block patches and a posted write request, and
 * works out from the blocks what the lists and option boxes show. A tick serves at most one step:
 * it takes a mark, stages the patches, then posts, or reports a beep or message instead. Switching
 * back is the one action that spans two ticks, linked by a flag in the page data. The display
 * functions only read the blocks passed to them.
 */
#include "pages/obd/obd_dtc_lists.h"

#include "config/config_sections.h"
#include "link/dtc_text.h"
#include "link/ecu_tables_data.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/presets.h"
#include "config/core_context.h"
#include "pages/obd/obd_data.h"
#include "forms/forms.h"

namespace {

using M = ObdAdvancedMark;
namespace B = EcuBlockIndex;

qint32 value(const QList<EcuBlock>& blocks, int block, int index) { return tableValueOr(blocks, block, index); }

QStringList entries(const QList<EcuBlock>& blocks, ObdDtcRange range)
{
    QStringList out;
    for (int p = range.first; p <= range.last; ++p) {
        const qint32 code = value(blocks, B::ObdErrors, p);
        // A code fills one parameter, high byte first: 0x0301 (769) is formatted from the bytes 3
        // and 1.
        if (code > 0)
            out << FormatDtcCode(quint8((code >> 8) & 0xFF), quint8(code & 0xFF));
    }
    return out;
}

QString presetPath(const CoreContext& state)
{
    return GetPresetFilePath(state.startup.config, state.link, state.startup.paths.LanguageFolder,
                             state.startup.paths.PresetSuffix);
}

// Lives for one tick only. What must last longer is kept in the panel's marks and in
// SwitchBackPresetPending.
class DtcSteps {
public:
    // The origin starts as the connected ECU because the preset follow-up has no mark of its own;
    // take() replaces it for the other steps.
    DtcSteps(CoreContext& state, ObdAdvancedState& panel, const ObdAdvancedControls& c, ObdAdvancedService& out,
             bool cancErrSel)
        : s_(state), panel_(panel), c_(c), out_(out), cancErrSel_(cancErrSel),
          euro6_(state.tables.FirmwareFeatures[FirmwareFeatureEuro6]), madeFrom_(state.link.Connected)
    {
    }

    bool serve()
    {
        // The comma runs the step and then returns true, so a refused step uses up the tick as
        // well.
        if (take(M::ChkSpegniSpiaPermanente))
            return lampOffPermanent(), true;
        if (take(M::ChkAbilitaCancellazioneSelettiva))
            return selectiveErase(), true;
        // Stands before the switch-back mark, so the second half of one switch-back is handled
        // before another click on that box starts a new one.
        if (s_.obd.ObdPage.SwitchBackPresetPending)
            return presetFollowUp(), true;
        if (take(M::ChkAbilitaRetropassaggioOBD))
            return switchBack(), true;
        if (take(M::ChkAggiungiErroreRetro)) {
            // Without the feature the box is still given back, so it does not
            // stay disabled and ticked.
            if (euro6_)
                add(c_.errorTextRetro, ObdSwitchBackRange);
            else
                out_.beep = true;
            return release(M::ChkAggiungiErroreRetro, true), true;
        }
        if (take(M::ChkAggiungiErrore)) {
            add(c_.errorText, ObdSelectiveRange(euro6_));
            return release(M::ChkAggiungiErrore, cancErrSel_), true;
        }
        if (take(M::ChkTogliErroreRetro)) {
            remove(c_.selectedRetro, ObdSwitchBackRange);
            return release(M::ChkTogliErroreRetro, euro6_), true;
        }
        if (take(M::ChkTogliErrore)) {
            remove(c_.selected, ObdSelectiveRange(euro6_));
            return release(M::ChkTogliErrore, cancErrSel_), true;
        }
        return false;
    }

private:
    bool take(M m)
    {
        if (!panel_[m])
            return false;
        // Cleared before the step runs, so a click that ends in a beep or message is not served
        // again on the next tick.
        panel_[m] = false;
        madeFrom_ = panel_.madeFrom[int(m)];
        out_.served = m;
        return true;
    }
    void post(qint32 code)
    {
        PostRequest(s_.link, *s_.forms.FrmUpdate, code, true, madeFrom_);
        out_.posted = code;
    }
    void release(M box, bool enable) { out_.release = ObdAdvancedService::BoxRelease {box, enable}; }
    qint32 block(int b, int p) const { return value(s_.link.EcuBlocks, b, p); }

    // Block 20 with block 12's lamp setting brought to 1 first where the ECU
    // asks for it.
    void postOptionWrite()
    {
        // Callers stage Block20Patches first, as this only adds the block 12 patch and picks the
        // request. With bit 0x80 set and parameter 25 at 0, both blocks are written; with
        // parameter 25 already 1, block 20 alone is enough.
        if ((block(B::ObdData, 84) & 0x80) && block(B::ObdData, 25) != 1) {
            s_.requests.Block12Patches = {ParamPatch {1, 25, 0}};
            post(REQ_WRITE_BLK12_BLK20);
            return;
        }
        post(REQ_WRITE_BLK20);
    }
    void lampOffPermanent()
    {
        if (cancErrSel_) {
            // A patch holds value, parameter and bit mask. Ticked gives {8, 0, 8}, which sets bit
            // 0x08 of parameter 0 and leaves the other option bits alone; a mask of 0 goes with a
            // whole value. Without selective erase the setting is parameter 25 of block 12
            // instead.
            s_.requests.Block20Patches = {ParamPatch {c_.lampOffPermanent ? 8 : 0, 0, 8}};
            postOptionWrite();
            return;
        }
        s_.requests.Block12Patches = {ParamPatch {c_.lampOffPermanent ? 1 : 0, 25, 0}};
        post(REQ_WRITE_BLK12);
    }
    void selectiveErase()
    {
        if (!cancErrSel_) {
            out_.beep = true;
            return;
        }
        s_.requests.Block20Patches = {ParamPatch {c_.selectiveErase ? 1 : 0, 0, 1}};
        postOptionWrite();
    }
    // Only a value the preset really holds is written: a missing preset or
    // key writes nothing.
    void presetFollowUp()
    {
        // Dropped before the preset is read, so a missing key ends the follow-up instead of
        // repeating it every tick.
        s_.obd.ObdPage.SwitchBackPresetPending = false;
        qint32 v = 0;
        if (!ReadFileBlockParameter(s_.link, B::ExtendedSettings, presetPath(s_), QStringLiteral("[BLK_6]"), 38, v))
            return;
        s_.requests.Block15Patches = {ParamPatch {v, 38, 0}};
        post(REQ_WRITE_BLK15);
    }
    void switchBack()
    {
        if (!euro6_) {
            out_.beep = true;
            return;
        }
        QList<ParamPatch> patches {ParamPatch {c_.switchBack ? 32 : 0, 0, 32}};
        if (c_.switchBack) {
            // The preset's codes are used only when slots 14 to 26 are all 0. One code already
            // there skips the whole fill, so the installer's own list is not mixed with the
            // preset's.
            bool empty = true;
            for (int p = ObdSwitchBackRange.first; p <= ObdSwitchBackRange.last; ++p)
                empty = empty && block(B::ObdErrors, p) == 0;
            const QString preset = presetPath(s_);
            for (int p = ObdSwitchBackRange.first; empty && p <= ObdSwitchBackRange.last; ++p) {
                qint32 v = 0;
                if (ReadFileBlockParameter(s_.link, B::ObdErrors, preset, QStringLiteral("[OBD_ERR]"), p, v) && v != 0)
                    patches << ParamPatch {v, p, 0};
            }
            // Set on ticking even when no codes were filled in, since parameter 38 of block 15
            // still has to follow in a later tick. Unticking does not set it.
            s_.obd.ObdPage.SwitchBackPresetPending = true;
        }
        s_.requests.Block20Patches = patches;
        postOptionWrite();
    }
    void add(const QString& text, ObdDtcRange range)
    {
        qint32 code = 0;
        // Code 0 is refused because 0 marks a free slot.
        if (!ParseDtcText(text.trimmed(), code) || code == 0) {
            out_.message = 48;
            return;
        }
        // Searches the slots of both lists, not just the given range, so a code held in slot 14
        // cannot also be added to the selective list.
        for (int p = 2; p <= 26; ++p) {
            if (block(B::ObdErrors, p) == code) {
                out_.message = 49;
                return;
            }
        }
        // Takes the first free slot: with range 2 to 13 and codes in 2 and 3, the patch is {code,
        // 4, 0}. If no slot is free, nothing is posted and message 50 is shown.
        for (int p = range.first; p <= range.last; ++p) {
            if (block(B::ObdErrors, p) == 0) {
                s_.requests.Block20Patches = {ParamPatch {code, p, 0}};
                post(REQ_WRITE_BLK20);
                return;
            }
        }
        out_.message = 50;
    }
    void remove(const std::optional<QString>& entry, ObdDtcRange range)
    {
        if (!entry) {
            out_.message = 53;
            return;
        }
        QString text = *entry;
        text.remove(QLatin1Char(' '));
        qint32 code = 0;
        if (!ParseDtcText(text, code)) {
            out_.message = 52;
            return;
        }
        for (int p = range.first; p <= range.last; ++p) {
            if (block(B::ObdErrors, p) == code) {
                // Only this slot is zeroed and later codes do not move up. The gap is hidden by
                // entries() and is filled again by the next add that reaches it.
                s_.requests.Block20Patches = {ParamPatch {0, p, 0}};
                post(REQ_WRITE_BLK20);
                return;
            }
        }
        out_.message = 53;
    }

    CoreContext& s_;
    ObdAdvancedState& panel_;
    const ObdAdvancedControls& c_;
    ObdAdvancedService& out_;
    bool cancErrSel_;
    bool euro6_;
    // The served mark's origin.
    ConnectedEcu madeFrom_;
};

// Maps the sum built in ComputeErrorOptionBoxes to the boxes, in the order selective erase,
// switch-back, lamp off. The tests run upwards, so each one relies on the lower sums having
// returned already. Sums 3, 7, 11 and 27 have both lamp inputs (1 and 2) set, and these are the
// cases that leave an unticked box free to tick.
ObdErrorOptionBoxes fromState(int s, bool euro6)
{
    constexpr ObdOptionBox Off {false, false};
    constexpr ObdOptionBox Free {true, false};
    constexpr ObdOptionBox On {true, true};
    const ObdOptionBox switchBackFree {euro6, false};
    if (s <= 2)
        return {Off, Off, Off};
    if (s == 3)
        return {Free, switchBackFree, Free};
    if (s <= 6)
        return {On, Off, Off};
    if (s == 7)
        return {On, switchBackFree, Off};
    if (s <= 10)
        return {Off, On, Off};
    if (s == 11)
        return {Free, On, Off};
    if (s <= 15)
        return {On, On, Off};
    if (s <= 19)
        return {Off, Off, On};
    if (s <= 23)
        return {On, Off, Off};
    if (s <= 26)
        return {Off, On, On};
    if (s == 27)
        return {Free, On, On};
    return {On, On, On};
}

} // namespace

ObdDtcRange ObdSelectiveRange(bool euro6) { return euro6 ? ObdDtcRange {2, 13} : ObdDtcRange {2, 26}; }

QStringList ObdSelectiveListEntries(const QList<EcuBlock>& blocks, bool euro6)
{
    return entries(blocks, ObdSelectiveRange(euro6));
}

QStringList ObdSwitchBackListEntries(const QList<EcuBlock>& blocks) { return entries(blocks, ObdSwitchBackRange); }

ObdErrorOptionBoxes ComputeErrorOptionBoxes(const QList<EcuBlock>& blocks, bool euro6, bool cancErrSel)
{
    const bool ecuLampBit = value(blocks, B::ObdData, 84) & 0x80;
    const bool lampOff = value(blocks, B::ObdData, 25) == 1;
    // With neither feature only the lamp box can be used. It is disabled at 0, ticked at 1 and 3,
    // and enabled but unticked at 2, where only the ECU's lamp bit is set.
    if (!euro6 && !cancErrSel) {
        const int s = (lampOff ? 1 : 0) + (ecuLampBit ? 2 : 0);
        const ObdOptionBox lamp {s != 0, s == 1 || s == 3};
        return {{}, {}, lamp};
    }
    const qint32 options = value(blocks, B::ObdErrors, 0);
    // The option bits get new weights here: 0x01 counts 4, 0x20 counts 8 and 0x08 counts 16.
    // Options 0x21 on a Euro-6 ECU with both lamp inputs set give 1 + 2 + 4 + 8 = 15, so the first
    // two boxes are ticked and the lamp box is disabled. Without Euro-6 the 0x20 bit is ignored,
    // which keeps the switch-back box unticked.
    const int s = (ecuLampBit ? 1 : 0) + (lampOff ? 2 : 0) + ((options & 0x01) ? 4 : 0)
                + ((options & 0x20) && euro6 ? 8 : 0) + ((options & 0x08) ? 16 : 0);
    return fromState(s, euro6);
}

bool ServeObdDtcSteps(CoreContext& state, ObdAdvancedState& panel, const ObdAdvancedControls& controls,
                      ObdAdvancedService& out, bool cancErrSel)
{
    return DtcSteps(state, panel, controls, out, cancErrSel).serve();
}
