/*
 * Builds the viewer's six live OBD captions from decoded block values, with the text functions of
 * the OBD page. viewerLabels first checks that a unit answered, then tests the OBD switch and the
 * PID's slot for each label.
 */
#include "pages/obd/obd_live_panel.h"

#include "link/ecu_block.h"
#include "pages/obd/obd_live_view.h"
#include "config/core_context.h"

namespace ObdLivePanel {

namespace {

constexpr int ObdOnBit = 0x04;
constexpr int UnitsAnswered = 0;
constexpr int StatusSlot = 18;
constexpr std::array<int, 4> TrimSlots {19, 20, 21, 22};
constexpr std::array<int, 4> TrimBytes {30, 34, 38, 42};
constexpr std::array<int, 2> StatusBytes {26, 27};

qint32 obdValue(const CoreContext& state, int index)
{
    return tableValueOr(state.link.EcuBlocks, EcuBlockIndex::ObdData, index);
}

// The empty string is a set tool tip and clears the old one, whereas an unset optional leaves it
// alone.
LabelText noData() { return {NoData, QString()}; }

} // namespace

std::array<LabelText, LabelCount> viewerLabels(const CoreContext& state)
{
    std::array<LabelText, LabelCount> labels;
    if (obdValue(state, UnitsAnswered) < 1) {
        for (LabelText& l : labels)
            l.caption = NoData;
        return labels;
    }
    const bool obdOn = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::Settings, 2) & ObdOnBit;
    const ClsLingue& d = state.language.LanguageDictionary;
    const int marker = d.findEntry(SectionMarker);
    for (int bank = 0; bank < 2; ++bank) {
        if (!obdOn || obdValue(state, StatusSlot) < 1) {
            labels[bank] = noData();
            continue;
        }
        std::array<QString, 6> texts;
        // The texts begin two entries after the section marker: status bit 0x02 picks texts[1],
        // which is entry marker + 3. A negative marker leaves all six empty.
        for (int k = 0; marker >= 0 && k < 6; ++k)
            texts[k] = d.currentText(marker + 2 + k);
        const QString text = ObdFuelStatusText(obdValue(state, StatusBytes[bank]), texts);
        labels[bank] = {text, text};
    }
    for (int k = 0; k < 4; ++k) {
        if (!obdOn || obdValue(state, TrimSlots[k]) < 1)
            labels[2 + k] = noData();
        else
            labels[2 + k].caption = ObdTrimText(obdValue(state, TrimBytes[k]) & 0xFF, state.startup.DecimalSeparator);
    }
    return labels;
}

} // namespace ObdLivePanel
