/*
 * Turns ECU blocks, filtered live values and dictionary texts into the values one refresh of the
 * strip writes. The texts from dashboardStripTexts feed dashboardStripView, together with the
 * captions currently on screen. The view first settles the frames and temperatures, then returns
 * early with dashes when the key bit is off; otherwise it fills in measurements, lambda rows,
 * trims, map cell and state word. Missing block parameters read as 0 here, and an optional left
 * unset means the control keeps what it shows.
 */
#include "pages/dashboard/dashboard_strip.h"

#include "pages/dashboard/block_params.h"
#include "pages/dashboard/home_live.h"
#include "pages/dashboard/number_text.h"
#include "base/number_format.h"
#include "config/core_context.h"
#include "forms/page_ids.h"
#include "forms/adaptive_correction_ops.h"
#include "forms/forms.h"

#include <algorithm>

namespace B = EcuBlockIndex;

namespace {

const QString Dash = QStringLiteral(" - - ");
const QString DashboardMarker = QStringLiteral("[Start_VEP_DASHBOARD]");
constexpr RgbColor TrimGrey {153, 153, 153};
constexpr RgbColor TrimRed {255, 0, 0};
constexpr RgbColor TrimBlack {0, 0, 0};
constexpr qint32 KeyBit = 0x01;
constexpr qint32 ObdManagementBit = 0x04;
constexpr qint32 MapAdaptivityBit = 0x04;

qint32 v(const CoreContext& s, int block, int index)
{
    return tableValueOr(s.link.EcuBlocks, block, index, 0);
}

} // namespace

StripTexts dashboardStripTexts(const ClsLingue& dictionary)
{
    const int found = dictionary.findEntry(DashboardMarker, 0);
    // Without the marker the base lies past the last entry, so the offsets cannot pick up
    // unrelated texts from the start of the dictionary.
    const int m = found >= 0 ? found : dictionary.UboundVoci() + 1;
    const auto e = [&](int offset) { return dictionary.currentText(m + offset); };

    StripTexts t;
    t.LABSXH[4] = e(1);
    t.StateTextPetrol = e(2);
    t.StateTextGas = e(3);
    t.StateTextContribution = e(4);
    t.LABSXL[4] = e(5);
    t.LABSXH[0] = e(6);
    t.LABSXL[0] = e(7);
    t.LABSXH[1] = e(8);
    t.LABSXL[1] = e(9);
    t.LABSXH[2] = e(10);
    t.LABSXL[2] = e(11);
    t.Lambda1Tag = e(12);
    // Caption and tag must start out equal, because the refresh adds the OBD suffix only to a
    // caption that matches its tag.
    t.LABSXH[3] = t.Lambda1Tag;
    t.Lambda2Tag = e(13);
    t.LABSXL[3] = t.Lambda2Tag;
    t.LABSXH[5] = e(14);
    t.LABSXL[5] = e(15);
    // These two entries sit after the suffix at 20, not next to the other captions, so the offsets
    // have to follow the dictionary's order.
    t.LABSXH[6] = e(21);
    t.LABSXL[6] = e(22);
    t.LABDIDA = e(16) + QStringLiteral(" - ") + e(17);
    t.StateTextBit3 = e(18);
    t.StateTextKeyOff = e(19);
    t.ObdSourceSuffix = e(20);
    return t;
}

StripView dashboardStripView(const CoreContext& s, const StripTexts& texts, const StripCaptions& shown)
{
    // The strip reads the blocks whole, as the message dictionary lays them
    // out; a parameter a short block lacks reads as 0.
    const auto b1 = [&](int i) { return v(s, B::LiveData, i); };
    const auto b2 = [&](int i) { return v(s, B::Settings, i); };
    const auto b12 = [&](int i) { return v(s, B::ObdData, i); };
    const auto filtered = [&](int i) { return blockValueOr(s.link.FilteredLive, i, 0); };
    const QString& sep = s.startup.DecimalSeparator;
    const QByteArray& descriptor = s.map.MapDescriptor;
    // A descriptor too short to hold the flags byte counts as no flags, which leaves the
    // correction row visible. The unsigned cast keeps bit 7 from turning the value negative.
    const quint8 mapFlags =
        descriptor.size() > MapDescriptorFlagsByte ? static_cast<quint8>(descriptor[MapDescriptorFlagsByte]) : 0;
    const bool correctionLine = (mapFlags & MapFlagCorrectionLine) != 0;
    const bool obdOn = (b2(2) & ObdManagementBit) != 0;

    StripView view;
    if (s.edition.isFirst()) {
        // Exactly one of the two frames is visible on either branch; in the first edition, OBD
        // management overrides map adaptivity.
        const bool adaptive = (b2(5) & MapAdaptivityBit) && !obdOn;
        view.frame5Visible = !adaptive;
        view.frame6Visible = adaptive;
    } else {
        view.frame5Visible = false;
        view.frame6Visible = true;
    }
    view.mapCorrectionRowVisible = !correctionLine;

    const bool keyOn = (b1(37) & KeyBit) != 0;
    // Readings of -55 or lower show as dashes, except at full access, where the raw number is
    // shown.
    const QString gasTemperature = b1(43) > -55 || s.shell.AccessLevel >= AccessLevelFull
                                       ? QString::number(b1(43))
                                       : Dash;
    // Both temperatures are set before the key test, so they stay live with the key off.
    view.LABDXH[1] = QString::number(b1(42));
    view.LABDXL[1] = gasTemperature;

    if (!keyOn) {
        view.LABDXL[4] = Dash;
        view.LABDXH[0] = Dash;
        view.LABDXL[0] = Dash;
        // With the key off this value is still shown while the errors page is open.
        view.LABDXH[2] = s.shell.CurrentPage == Pages::Errors ? FormatThousandths(filtered(33), 2, sep) : Dash;
        for (auto* label : {&view.LABDXL[8], &view.LABDXL[2], &view.LABDXH[3], &view.LABDXL[3], &view.LABDXH[5],
                            &view.LABDXL[5], &view.LABDXH[6], &view.LABDXL[6], &view.LABDXH[7], &view.LABDXL[7]})
            *label = Dash;
        view.colourDXH5 = view.colourDXH6 = view.colourDXL5 = view.colourDXL6 = TrimGrey;
        view.stateWord = texts.StateTextKeyOff.toUpper();
        // Returning here leaves the lambda captions unset, so a suffix already on screen stays
        // until the key is on again.
        return view;
    }

    view.LABDXL[4] = QString::number(b1(32));
    view.LABDXH[0] = FormatThousandths(b1(15), 2, sep);
    view.LABDXL[0] = b2(1) == 3 ? FormatThousandths(b1(7), 2, sep) : Dash;
    view.LABDXH[2] = FormatThousandths(filtered(33), 2, sep);
    if (obdOn && b12(0) > 0 && b12(24) > 0) {
        // Scales a byte to percent: 51 gives 20.
        const float load = static_cast<float>(100.0 / 255.0 * b12(50));
        view.LABDXL[8] = QStringLiteral(" (") + FormatFixedPoint(load, 0, 1, sep) + QStringLiteral("%)");
    } else {
        // An empty string, not an unset optional, so that an old percentage is erased.
        view.LABDXL[8] = QString();
    }
    view.LABDXL[2] = FormatThousandths(filtered(48), 2, sep);

    // Returns 0..7 for parameters 8..15, or -1. The result selects a group of four in
    // ObdPidValues: slot 2 reads parameter 35 + 8 = 43.
    const auto freeSlot = [&](int pid) {
        if (!s.tables.FirmwareFeatures[FirmwareFeatureCancErrSel])
            return -1;
        for (int n = 8; n <= 15; ++n)
            if (v(s, B::ObdSettings3, n) == pid)
                return n - 8;
        return -1;
    };
    const auto withSuffix = [&](const QString& caption, const QString& tag) -> std::optional<QString> {
        // Once the suffix is on screen the caption no longer equals the tag, so nothing is written
        // and the suffix is not added again at each refresh.
        if (caption == tag)
            return tag + QLatin1Char(' ') + texts.ObdSourceSuffix;
        return std::nullopt;
    };
    const auto obdVolts = [&](qint32 a) {
        // One step is 0.005 V, so a raw 90 shows as 0.45.
        return NumberText(roundToDecimals(static_cast<float>(a * 0.005f), 2), sep);
    };

    const int i1 = freeSlot(0x15);
    // The emulation's own reading has priority over OBD. Writing the bare tag here also removes a
    // suffix left from an earlier OBD refresh.
    if (v(s, B::LambdaEmulation, 69) != 0) {
        view.captionSXH3 = texts.Lambda1Tag;
        view.LABDXH[3] = FormatThousandths(filtered(35), 3, sep);
    } else if (b12(0) > 0 && obdOn && (b12(23) > 0 || i1 >= 0)) {
        view.captionSXH3 = withSuffix(shown.SXH3, texts.Lambda1Tag);
        // Parameter 46 is used only without a free slot, and the condition above then guarantees
        // that parameter 23 is positive.
        view.LABDXH[3] = obdVolts(i1 == -1 ? b12(46) : v(s, B::ObdPidValues, 35 + 4 * i1));
    } else {
        view.captionSXH3 = texts.Lambda1Tag;
        view.LABDXH[3] = Dash;
    }

    const int i2 = freeSlot(0x19);
    // Only the low four bits count for the second probe, whereas the first tests its whole value.
    // There is also no fixed parameter to fall back on: OBD needs a free slot.
    if ((v(s, B::LambdaEmulation, 70) & 0x0F) != 0) {
        view.captionSXL3 = texts.Lambda2Tag;
        view.LABDXL[3] = FormatThousandths(filtered(36), 3, sep);
    } else if (b12(0) > 0 && i2 >= 0 && obdOn) {
        view.captionSXL3 = withSuffix(shown.SXL3, texts.Lambda2Tag);
        view.LABDXL[3] = obdVolts(v(s, B::ObdPidValues, 35 + 4 * i2));
    } else {
        view.captionSXL3 = texts.Lambda2Tag;
        view.LABDXL[3] = Dash;
    }

    if (!obdOn || b12(0) < 1) {
        view.LABDXH[5] = view.LABDXL[5] = view.LABDXH[6] = view.LABDXL[6] = Dash;
        view.colourDXH5 = view.colourDXH6 = view.colourDXL5 = view.colourDXL6 = TrimGrey;
    } else {
        // Black needs bit 1 or bit 4 of the bank's status as well as a positive parameter 18:
        // status 0x02 can be black, 0x01 is red.
        const RgbColor bank1 = (b12(26) & 0x12) && b12(18) > 0 ? TrimBlack : TrimRed;
        const RgbColor bank2 = (b12(27) & 0x12) && b12(18) > 0 ? TrimBlack : TrimRed;
        const auto trim = [&](int slotParam, int valueParam, RgbColor bank, std::optional<QString>& text,
                              std::optional<RgbColor>& colour) {
            if (b12(slotParam) <= 0) {
                text = Dash;
                colour = TrimGrey;
            } else {
                // 128 is the neutral value: 0 gives -100, 128 gives 0, and 141 gives 10.2.
                text = NumberText(roundToDecimals(b12(valueParam) / 128.0 * 100.0 - 100.0, 1), sep);
                colour = bank;
            }
        };
        trim(19, 30, bank1, view.LABDXH[5], view.colourDXH5);
        trim(20, 34, bank1, view.LABDXH[6], view.colourDXH6);
        trim(21, 38, bank2, view.LABDXL[5], view.colourDXL5);
        trim(22, 42, bank2, view.LABDXL[6], view.colourDXL6);
    }

    view.LABDXH[7] = (b2(5) & MapAdaptivityBit)
                         ? QString::number(s.forms.AdaptiveCorrection->GetCurrentAdaptiveCorrection())
                         : Dash;
    if (!correctionLine) {
        const int column = std::clamp(b1(50), 0, FuelMapColumns - 1);
        const int row = std::clamp(b1(51), 0, FuelMapRows - 1);
        const QByteArray& map = s.map.FuelMap;
        const int k = fuelMapIndex(row, column);
        // A map too short for the cell leaves the label as it is. The cast to unsigned shows a
        // stored 200 as 200, not -56.
        if (k < map.size())
            view.LABDXL[7] = QString::number(static_cast<quint8>(map[k]));
    }

    QString word;
    // The contribution word appears only inside this branch: 0x50 in parameter 44 selects it
    // through bit 0x10, while 0x40 alone can still end as gas.
    if ((b1(44) & (0x10 | 0x20)) || (b1(37) & (0x20 | 0x40)) || b2(1) == 0)
        word = (b1(44) & 0x40) ? texts.StateTextContribution : texts.StateTextPetrol;
    else
        word = texts.StateTextGas;
    // Checked last, so it replaces whichever word was chosen above, but not while parameter 32 is
    // 0.
    if ((b1(37) & 0x08) && b1(32) != 0)
        word = texts.StateTextBit3;
    view.stateWord = word.toUpper();
    return view;
}
