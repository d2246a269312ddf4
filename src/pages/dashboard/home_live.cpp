/*
 * Computes what the home page shows: injection bars, gauges, lambda bars, the OBD panel and the
 * correction lamps. The functions are independent reads of the same context and keep no state of
 * their own. They fetch block parameters as optionals, so a missing one usually yields nothing for
 * its display, which differs from a real 0. The OBD parts first ask obdWorking, and the lambda
 * bars also look for a free monitored slot carrying the probe's PID.
 */
#include "pages/dashboard/home_live.h"

#include "pages/dashboard/block_params.h"
#include "pages/dashboard/home_page.h"
#include "pages/dashboard/number_text.h"
#include "base/number_format.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "config/type_tables.h"

#include <algorithm>

namespace B = EcuBlockIndex;

namespace {

const QString Dash = QStringLiteral(" - - ");

constexpr qint32 ObdManagementBit = 0x04;
constexpr int LambdaPidProbe1 = 0x15;
constexpr int LambdaPidProbe2 = 0x19;

const QList<EcuBlock>& blocks(const CoreContext& s) { return s.link.EcuBlocks; }

std::optional<qint32> p(const CoreContext& s, int block, int index) { return blockParam(blocks(s), block, index); }

int barValue(qint32 microseconds)
{
    // 4250 becomes 42.5 and rounds to the even 42 before the limits are applied.
    return std::clamp(roundHalfEvenToInt(microseconds / 100.0), 0, InjectionBarMax);
}

float roundedSingle(float v, int decimals) { return static_cast<float>(roundToDecimals(v, decimals)); }

bool obdWorking(const CoreContext& s)
{
    const auto units = p(s, B::ObdData, 0);
    // Needs both the management bit and a positive unit count; if either parameter is missing, OBD
    // counts as not working.
    return hasBits(p(s, B::Settings, 2), ObdManagementBit) && units && *units > 0;
}

// The free monitored slot (0..7 of slots 8..15) that carries the PID, or -1.
int freeSlotOf(const CoreContext& s, int pid)
{
    if (!s.tables.FirmwareFeatures[FirmwareFeatureCancErrSel])
        return -1;
    for (int n = 8; n <= 15; ++n) {
        // A parameter the block lacks is passed over, and the search goes on with the next slot.
        const auto v = p(s, B::ObdSettings3, n);
        if (v && *v == pid)
            return n - 8;
    }
    return -1;
}

quint8 mapFlags(const CoreContext& s)
{
    const QByteArray& d = s.map.MapDescriptor;
    // Too short a descriptor gives 0, which later turns the lamps that depend on these flags off.
    return d.size() > MapDescriptorFlagsByte ? static_cast<quint8>(d[MapDescriptorFlagsByte]) : 0;
}

} // namespace

InjectionBarValues homeInjectionBars(const CoreContext& s)
{
    InjectionBarValues bars;
    const auto cylinders = p(s, B::GasParameters, 1);
    if (!cylinders)
        return bars;
    const auto fuel = p(s, B::Settings, 1);
    // Limits the loop to the bars that exist; a negative cylinder count draws nothing.
    const int count = std::min(*cylinders, HomeCylinderBars);
    for (int i = 0; i < count; ++i) {
        if (fuel) {
            // Fuel value 0 sets the gas bar to a real 0, so it empties. With the fuel value
            // missing, the gas bars stay unset while petrol is still read. Parameters run
            // downwards: bar 0 reads gas from 7 and petrol from 15, bar 3 from 4 and 12.
            const auto gas = *fuel != 0 ? p(s, B::LiveData, 7 - i) : std::optional<qint32>(0);
            if (gas)
                bars.gas[i] = barValue(*gas);
        }
        if (const auto petrol = p(s, B::LiveData, 15 - i))
            bars.petrol[i] = barValue(*petrol);
    }
    return bars;
}

HomeGauges homeGauges(const CoreContext& s)
{
    const QString& sep = s.startup.DecimalSeparator;
    HomeGauges g;
    // The needle works in hundreds and the text in full units: 3000 gives 30 and "3000".
    if (const auto rpm = p(s, B::LiveData, 32))
        g.rpm = GaugeReading {static_cast<float>(*rpm / 100.0), QString::number(*rpm)};
    if (const auto temp = p(s, B::LiveData, 42))
        g.waterTemperature = GaugeReading {static_cast<float>(*temp), QString::number(*temp)};
    // Needle and text are rounded separately: 1234 puts the needle at 12 and shows 1.23.
    if (const auto press = p(s, B::LiveData, 33))
        g.pressure = GaugeReading {static_cast<float>(roundHalfEvenToInt(*press / 100.0)),
                                   NumberText(roundToDecimals(*press / 1000.0, 2), sep)};
    return g;
}

std::optional<LambdaBarReading> homeLambdaBar(const CoreContext& s, int probe, qint32 barMax)
{
    const QString& sep = s.startup.DecimalSeparator;
    const int slot = freeSlotOf(s, probe == 0 ? LambdaPidProbe1 : LambdaPidProbe2);
    const auto emulation = p(s, B::LambdaEmulation, probe == 0 ? 69 : 70);
    const auto voltage = blockParam(s.link.FilteredLive, probe == 0 ? 35 : 36);
    // Both reads are required before the source is chosen, so the OBD path below is not tried when
    // either is missing.
    if (!emulation || !voltage)
        return std::nullopt;

    const bool emulated = probe == 0 ? *emulation != 0 : (*emulation & 0x0F) != 0;
    if (emulated) {
        const int type = FindLambdaTypeIndex(s.startup.config.LambdaSensorTypes,
                                             p(s, B::GasParameters, 38).value_or(0));
        const float volts = static_cast<float>(*voltage / 1000.0);
        LambdaBarReading r;
        r.visible = true;
        r.text = FormatThousandths(*voltage, 3, sep) + QStringLiteral(" V");
        // For the inverted type only the bar is mirrored: with barMax 5, a reading of 0.8 V draws
        // 4.2 while the text still says 0.8 V.
        r.value = type == InvertedLambdaTypeIndex ? static_cast<float>(barMax) - volts : volts;
        return r;
    }

    // Only the first probe has fixed parameters in ObdData; the second depends on a free slot.
    const bool fixedSlot = probe == 0 && p(s, B::ObdData, 23).value_or(0) > 0;
    if (obdWorking(s) && (slot >= 0 || fixedSlot)) {
        // A free slot takes precedence over the fixed parameters. Voltage and trim lie two apart
        // in either place: slot 2 reads 43 and 45, the fixed pair is 46 and 48.
        const auto raw = slot >= 0 ? p(s, B::ObdPidValues, 35 + 4 * slot) : p(s, B::ObdData, 46);
        const auto trimRaw = slot >= 0 ? p(s, B::ObdPidValues, 37 + 4 * slot) : p(s, B::ObdData, 48);
        if (!raw || !trimRaw)
            return std::nullopt;
        // A raw 90 gives 0.45 V; rounding first keeps float noise out of the text.
        const float v = roundedSingle(static_cast<float>(*raw) * 0.005f, 3);
        const float t = roundedSingle(static_cast<float>(*trimRaw) / 128.0f * 100.0f - 100.0f, 1);
        LambdaBarReading r;
        r.visible = true;
        r.value = v;
        r.text = SingleText(v, sep) + QStringLiteral(" V (") + SingleText(t, sep) + QStringLiteral(" %)");
        return r;
    }
    // No source is active, which is a definite answer and so a default reading, unlike the nullopt
    // returned for missing data.
    return LambdaBarReading {};
}

QString obdTrimText(qint32 x, const QString& sep)
{
    // 128 stands for no correction: 255 gives 99.2 and 0 gives -100.
    return SingleText(roundedSingle(static_cast<float>(x) / 128.0f * 100.0f - 100.0f, 1), sep);
}

HomeObdPanel homeObdPanel(const CoreContext& s, qint32 obdStatusTextBase)
{
    HomeObdPanel panel;
    if (!obdWorking(s)) {
        // Overwrites every label, so no old OBD values remain once OBD stops.
        for (auto& label : panel)
            label = ObdLabel {Dash, std::nullopt};
        return panel;
    }
    const auto statusSlot = p(s, B::ObdData, 18);
    const auto statusLabel = [&](int param) -> std::optional<ObdLabel> {
        if (!statusSlot)
            return std::nullopt;
        if (*statusSlot < 0)
            return ObdLabel {Dash, QString()};
        const auto bits = p(s, B::ObdData, param);
        if (!bits)
            return std::nullopt;
        // The lowest set bit among the first five picks the text: 0x12 stops at bit 1 and takes
        // entry 2. With none of them set, entry 6 is used.
        int a = 6;
        for (int bit = 0; bit < 5; ++bit) {
            if (*bits & (1 << bit)) {
                a = bit + 1;
                break;
            }
        }
        const QString text = s.language.LanguageDictionary.currentText(obdStatusTextBase + a);
        return ObdLabel {text, text};
    };
    panel[MainB1] = statusLabel(26);
    panel[MainB2] = statusLabel(27);

    const auto trimLabel = [&](int slotParam, int valueParam, bool lowByte) -> std::optional<ObdLabel> {
        const auto slot = p(s, B::ObdData, slotParam);
        if (!slot)
            return std::nullopt;
        if (*slot < 1)
            return ObdLabel {Dash, QString()};
        const auto x = p(s, B::ObdData, valueParam);
        if (!x)
            return std::nullopt;
        // The mask matters when the parameter holds more than a byte: 0x0180 is cut to 0x80 and
        // shows 0, where the full value would give 200.
        return ObdLabel {obdTrimText(lowByte ? (*x & 0xFF) : *x, s.startup.DecimalSeparator), std::nullopt};
    };
    // Only this value is cut to its low byte; the other three are used whole.
    panel[Fast1] = trimLabel(19, 30, true);
    panel[Slow1] = trimLabel(20, 34, false);
    panel[Fast2] = trimLabel(21, 38, false);
    panel[Slow2] = trimLabel(22, 42, false);
    return panel;
}

RgbColor lampColour(LampState state)
{
    switch (state) {
    case LampState::On: return {128, 255, 128};
    case LampState::Waiting: return {255, 224, 128};
    case LampState::Off: break;
    }
    // Reached for Off and for a value outside the enumeration, so a colour is returned in any
    // case.
    return {192, 192, 192};
}

HomeLamps homeCorrectionLamps(const CoreContext& s)
{
    const auto enabledLamp = [](std::optional<qint32> enable) -> std::optional<LampState> {
        if (!enable)
            return std::nullopt;
        return *enable == 0 ? LampState::Off : LampState::On;
    };
    // Off needs no live data, since a disabled correction cannot act. An enabled one is Waiting
    // until one of its bits is set, and unset while the live flags are missing.
    const auto acting = [](bool enabled, std::optional<qint32> flags, qint32 bits) -> std::optional<LampState> {
        if (!enabled)
            return LampState::Off;
        if (!flags)
            return std::nullopt;
        return (*flags & bits) ? LampState::On : LampState::Waiting;
    };
    const quint8 flags = mapFlags(s);
    const auto p37 = p(s, B::LiveData, 37);
    const auto p44 = p(s, B::LiveData, 44);

    HomeLamps lamps;
    // The enable value is found from the end of the block, not at a fixed index: with ten values
    // it is index 8.
    lamps[TGas] = enabledLamp(nextToLastParam(blocks(s), B::GasTempCompensation));
    lamps[TWater] = enabledLamp(nextToLastParam(blocks(s), B::ReducerTempCompensation));
    lamps[PGas] = enabledLamp(nextToLastParam(blocks(s), B::PressureCompensation));
    if (const auto leanOut = nextToLastParam(blocks(s), B::LeanOutCompensation))
        lamps[SmagAcc] = acting(*leanOut != 0, p44, 0x0F);
    // Both 0 and 1 mean off here, unlike the enable values above, where 1 already lights the lamp.
    if (const auto filter = p(s, B::GasParameters, 48))
        lamps[Extra] = *filter <= 1 ? LampState::Off : LampState::On;
    // The map flags say whether a correction is enabled and the live bits whether it acts. Either
    // of the two map bits is enough.
    lamps[MinBenz] = acting((flags & (16 | 32)) != 0, p37, 64);
    lamps[MaxBenz] = acting((flags & (64 | 2)) != 0, p37, 32);
    lamps[Contributo] = acting((flags & 128) != 0, p44, 64);
    // Management off gives Off without asking for the units; with management on and the unit count
    // missing, the lamp stays unset.
    if (const auto obdFlags = p(s, B::Settings, 2)) {
        if (!(*obdFlags & ObdManagementBit))
            lamps[OBDAd] = LampState::Off;
        else if (const auto units = p(s, B::ObdData, 0))
            lamps[OBDAd] = *units >= 1 ? LampState::On : LampState::Waiting;
    }
    return lamps;
}
