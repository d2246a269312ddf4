/*
 * Describes the eight start menu buttons and decides which picture each shows and what a click on
 * it opens. The position in the button table is the index used throughout, so reordering the table
 * would break the picture, alert and action rules.
 */
#include "pages/settings/start_menu.h"

#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "config/core_context.h"

namespace {

constexpr qint32 DiagnosisStatusBit = 0x10;
constexpr int LiveStatusParameter = 37;

// The hover picture is the one right after the normal one, so the picture set must keep these
// pairs: "Diagnosi" has 6 and 7, with 8 as its alert picture.
StartMenuButton menuButton(const char* title, double left, double top, double titleLeft, int normal,
                           std::optional<int> alert = std::nullopt)
{
    return StartMenuButton {QString::fromLatin1(title), {left, top, 1260.0, 900.0},
                            {titleLeft, top + 180.0, 2715.0, 735.0}, normal, normal + 1, alert};
}

}

const std::array<StartMenuButton, StartMenuButtonCount>& startMenuButtons()
{
    static const std::array<StartMenuButton, StartMenuButtonCount> buttons {
        menuButton("Parametri", 1110, 2580, 2760, 0),
        menuButton("Monitor", 1110, 3660, 2760, 2),
        menuButton("Autotuning", 1110, 4740, 2760, 4),
        menuButton("Diagnosi", 1110, 5820, 2760, 6, 8),
        menuButton("Avanzate", 9630, 2580, 6540, 9),
        menuButton("Configurazioni", 9630, 3660, 6540, 11),
        menuButton("ECU", 9630, 4740, 6540, 13, 15),
        menuButton("Uscita", 9630, 5820, 6540, 16),
    };
    return buttons;
}

int startMenuPicture(int index, bool onButton, bool alertMark, bool sensorDiscrepancy)
{
    if (index < 0 || index >= StartMenuButtonCount)
        return 0;
    // Tested before the hover state, so the discrepancy picture stays while the pointer is on the
    // button.
    if (index == 0 && sensorDiscrepancy)
        return DiscrepancyPicture;
    const StartMenuButton& button = startMenuButtons()[index];
    // Hover wins over the alert: the ECU button with its mark set shows 14 under the pointer and
    // 15 otherwise.
    if (onButton)
        return button.hoverPicture;
    if (alertMark && button.alertPicture)
        return *button.alertPicture;
    return button.normalPicture;
}

bool diagnosisAlertHolds(const CoreContext& state)
{
    // Only this one bit counts: a status of 0x30 raises the alert, 0x20 does not.
    return (tableValueOr(state.link.EcuBlocks, EcuBlockIndex::LiveData, LiveStatusParameter) & DiagnosisStatusBit)
           != 0;
}

bool ecuAlertHolds(const CoreContext& state)
{
    return state.session.FirmwareDateDiffers;
}

StartMenuAction startMenuAction(int index, bool sensorDiscrepancy)
{
    if (index == 0)
        return {StartMenuAction::Kind::ParamBarButton, sensorDiscrepancy ? 1 : 0};
    if (index >= 1 && index <= 6)
        return {StartMenuAction::Kind::MainBarButton, index};
    // Index 7 ends here, and so does an index outside the table.
    return {StartMenuAction::Kind::Exit, 0};
}
