/*
 * Turns picks on the engine-mode lists into block patches with a request number, and turns stored
 * block bits back into list selections. An edit function returns a ChangeoverEdit that either
 * carries a request with its patches or only asks for a refresh, possibly with refusal lines.
 * planEngineModes goes the other way and fills an EngineModesPlan section by section. Both
 * directions share the bit masks below, so a changed mask affects what is written and what is
 * shown. Nothing is sent or stored here.
 */
#include "pages/changeover/engine_modes.h"

#include "pages/changeover/list_selection.h"
#include "session/block_writers.h"

namespace {

constexpr int B2 = EcuBlockIndex::Settings;
constexpr int B3 = EcuBlockIndex::GasParameters;
constexpr int B15 = EcuBlockIndex::ExtendedSettings;
constexpr int B20 = EcuBlockIndex::ObdErrors;

constexpr qint32 StartStopBit = 0x08;   // block 3 value 50
constexpr qint32 HybridBit = 0x40;      // block 3 value 50
constexpr qint32 MultiAirMode2 = 0x10;  // block 3 value 50
constexpr qint32 ObdActiveBit = 0x01;   // block 3 value 50
constexpr qint32 TurboBit = 0x40;       // block 3 value 33
constexpr qint32 ValvetronicBit = 0x08; // block 15 value 5
constexpr qint32 MultiAirMode1 = 0x40;  // block 15 value 5
constexpr qint32 HotStartBit = 0x80;    // block 15 value 5
constexpr qint32 ObdFlag = 0x04;        // block 2 value 2
constexpr qint32 AdaptivityFlag = 0x08; // block 2 value 2
constexpr qint32 MapFlag = 0x20;        // block 2 value 2
constexpr qint32 Euro6Block20Bit = 0x04;

constexpr qint32 FullAccess = 4420;

// A missing value reads as 0, so the edits treat its flags as clear. The refresh sections call
// blockValue directly instead, because they must tell missing from zero.
qint32 bitsOf(const QList<EcuBlock>& blocks, int block, int index)
{
    return blockValue(blocks, block, index).value_or(0);
}

ChangeoverEdit refreshOnly()
{
    ChangeoverEdit e;
    e.refresh = true;
    return e;
}

ChangeoverEdit withRequest(qint32 request)
{
    ChangeoverEdit e;
    e.request = request;
    return e;
}

const EcuBlock* blockAt(const ChangeoverEditInput& in, int block)
{
    return in.blocks && block < in.blocks->size() ? &(*in.blocks)[block] : nullptr;
}

ChangeoverEdit valvetronicRefusal(QList<int> lines)
{
    ChangeoverEdit e = refreshOnly();
    e.refusalLines = std::move(lines);
    return e;
}

} // namespace

ChangeoverEdit editStartStop(int index)
{
    ChangeoverEdit e = withRequest(7);
    e.block3 = {{index == 1 ? 1 : 0, 50, StartStopBit}};
    return e;
}

ChangeoverEdit editStartStopHybrid(int index, std::optional<qint32> presetHybridTemperature)
{
    ChangeoverEdit e = withRequest(7);
    const bool startStop = index == 1 || index == 2;
    // Both bits are patched on every pick, so no earlier choice lingers: item 1 sets start-stop
    // and clears hybrid, item 2 sets both, and another index clears both.
    e.block3 = {{startStop ? 1 : 0, 50, StartStopBit}, {index == 2 ? 1 : 0, 50, HybridBit}};
    if (index == 2 && presetHybridTemperature)
        e.block3 << ParamPatch {*presetHybridTemperature, 56, 0};
    return e;
}

ChangeoverEdit editHybridGradi(const QString& item, const ChangeoverEditInput& in)
{
    const std::optional<qint32> t = listItemWholeNumber(item, in.decimalSeparator);
    if (!t)
        return refreshOnly();
    // The value is tested against its field before a request exists, so an oversized temperature
    // ends in unfitItem with nothing to post.
    if (!patchesFit(blockAt(in, B3), {{*t, 56, 0}}))
        return unfitItem();
    ChangeoverEdit e = withRequest(7);
    e.block3 = {{*t, 56, 0}};
    return e;
}

ChangeoverEdit editPartenzaCaldo(int index, const QString& item, const ChangeoverEditInput& in)
{
    const EcuBlock* b15 = blockAt(in, B15);
    std::optional<qint32> threshold;
    // Off, or no selection (-1), takes the threshold from the block instead of the item text.
    // Without a stored value 70 even switching off posts nothing and only refreshes.
    if (index <= 0)
        threshold = in.blocks ? blockValue(*in.blocks, B15, 70) : std::nullopt;
    else
        threshold = listItemWholeNumber(item, in.decimalSeparator);
    if (!threshold)
        return refreshOnly();
    if (!patchesFit(b15, {{*threshold, 70, 0}}))
        return unfitItem();
    ChangeoverEdit e = withRequest(54);
    // The bit and the threshold travel in one request, so hot start is not switched on with an
    // older threshold.
    e.block15 = {{index > 0 ? HotStartBit : 0, 5, HotStartBit}, {*threshold, 70, 0}};
    return e;
}

bool multiAirTurboMessageDue(int index, const QList<EcuBlock>& blocks)
{
    return index == 2 && (bitsOf(blocks, B3, 33) & TurboBit);
}

ChangeoverEdit editMultiAir(int index, const QList<EcuBlock>& blocks)
{
    // On a turbo engine a pick of item 2 clears both mode bits, which leaves MultiAir off;
    // multiAirTurboMessageDue reports the same case.
    const bool turbo = bitsOf(blocks, B3, 33) & TurboBit;
    ChangeoverEdit e = withRequest(57);
    // The two modes live in different blocks, so both are patched each time: choosing mode 1 also
    // clears the mode 2 bit in block 3, and the reverse.
    e.block15 = {{index == 1 ? MultiAirMode1 : 0, 5, MultiAirMode1}};
    e.block3 = {{index == 2 && !turbo ? MultiAirMode2 : 0, 50, MultiAirMode2}};
    return e;
}

ChangeoverEdit editValvetronik(int index, const QList<EcuBlock>& blocks, bool euro6)
{
    // This comes before the on/off decision, so while the mode 2 bit is stored, switching off is
    // refused too.
    if (bitsOf(blocks, B3, 50) & MultiAirMode2) {
        ChangeoverEdit e = valvetronicRefusal({MultiAirTurboMessage});
        e.plainRefusal = true;
        return e;
    }
    const bool on = index > 0;
    const bool block20Bit = bitsOf(blocks, B20, 0) & Euro6Block20Bit;
    bool withBlock20 = false;
    if (on) {
        const qint32 flags = bitsOf(blocks, B2, 2);
        const bool adaptivity = flags & AdaptivityFlag;
        const bool obd = flags & ObdFlag;
        const bool obdActive = bitsOf(blocks, B3, 50) & ObdActiveBit;
        if (adaptivity && !obd) {
            if (!euro6)
                return valvetronicRefusal({73, 75});
        } else if (adaptivity && obd && !obdActive) {
            if (!euro6)
                return valvetronicRefusal({74, 75});
            // Block 20 is included only when its bit has to change; if it is already set, the
            // plain request 54 is enough.
            withBlock20 = !block20Bit;
        } else if (flags & MapFlag) {
            return valvetronicRefusal({76});
        }
    } else {
        // Switching off clears the block 20 bit only where it is set and the unit is Euro-6.
        withBlock20 = block20Bit && euro6;
    }
    ChangeoverEdit e = withRequest(withBlock20 ? 101 : 54);
    e.block15 = {{on ? 1 : 0, 5, ValvetronicBit}};
    if (withBlock20) {
        e.block20 = {{on ? Euro6Block20Bit : 0, 0, Euro6Block20Bit}};
        // These are general entries, unlike the page entry 76 used as a refusal line above.
        e.noticeEntry = on ? 76 : 77;
    }
    return e;
}

// ---- Refresh ---------------------------------------------------------------

namespace {

void startStopSection(const EngineModesInput& in, EngineModesPlan& plan)
{
    const std::optional<qint32> v50 = blockValue(*in.blocks, B3, 50);
    if (v50) {
        plan.startStop = (*v50 & StartStopBit) ? 1 : 0;
    }
    // This selection depends on value 56 alone, so it is made before the return for a missing
    // value 50.
    if (const std::optional<qint32> t = blockValue(*in.blocks, B3, 56); t && in.hybridItems)
        plan.hybridGradi = firstItemAtLeast(*in.hybridItems, *t, in.decimalSeparator);
    if (!v50)
        return;
    const bool startStop = *v50 & StartStopBit;
    const bool hybrid = *v50 & HybridBit;
    // Value 50 of 0x48 gives item 2, 0x08 item 1 and 0 item 0. Hybrid without start-stop (0x40)
    // matches no item, hence -1.
    plan.startStopHybrid = hybrid ? (startStop ? 2 : -1) : (startStop ? 1 : 0);
    plan.hybridGradiVisible = (startStop && hybrid) || in.accessLevel >= FullAccess;
}

void multiAirSection(const EngineModesInput& in, EngineModesPlan& plan)
{
    const std::optional<qint32> v50 = blockValue(*in.blocks, B3, 50);
    const std::optional<qint32> v5 = blockValue(*in.blocks, B15, 5);
    // The selection combines bits from both blocks, so with either value missing the whole section
    // is left out.
    if (!v50 || !v5)
        return;
    const bool mode2 = *v50 & MultiAirMode2;
    // The third item appears when mode 2 is already stored or the access level is exactly 4420,
    // and then only for hardware generations 0 to 2.
    const bool offered = (mode2 || in.accessLevel == FullAccess) && in.hardwareGeneration >= 0 &&
                         in.hardwareGeneration <= 2;
    QStringList items {in.off, in.mode1};
    if (offered)
        items << in.mode2;
    plan.multiAirCaption = offered ? MultiAirModeCaption : MultiAirCaption;
    // Mode 1 wins if both bits are stored. The size test keeps the selection inside the list: with
    // mode 2 stored on generation 3 there are two items, so item 0 is selected.
    if (*v5 & MultiAirMode1)
        plan.multiAir = 1;
    else
        plan.multiAir = mode2 && items.size() > 2 ? 2 : 0;
    plan.multiAirItems = std::move(items);
    plan.multiAirVisible = !(mode2 && in.accessLevel < FullAccess);
}

void hotStartSection(const EngineModesInput& in, EngineModesPlan& plan)
{
    const std::optional<qint32> v5 = blockValue(*in.blocks, B15, 5);
    if (!v5)
        return;
    // With the bit clear the stored threshold is ignored, although editPartenzaCaldo keeps it in
    // the block.
    if (!(*v5 & HotStartBit)) {
        plan.hotStart = 0;
        return;
    }
    const std::optional<qint32> t = blockValue(*in.blocks, B15, 70);
    if (t && in.hotStartItems)
        plan.hotStart = firstItemAtLeast(*in.hotStartItems, *t, in.decimalSeparator, 1.0, 1);
}

} // namespace

EngineModesPlan planEngineModes(const EngineModesInput& in)
{
    EngineModesPlan plan;
    if (!in.blocks)
        return plan;
    // Each section fills its own plan fields, so a section that returns early does not hold back
    // the others.
    startStopSection(in, plan);
    if (const std::optional<qint32> v5 = blockValue(*in.blocks, B15, 5))
        plan.valvetronik = (*v5 & ValvetronicBit) ? 1 : 0;
    multiAirSection(in, plan);
    hotStartSection(in, plan);
    return plan;
}
