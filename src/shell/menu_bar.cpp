/*
 * Describes the main bar and the two variants of the parameters bar as lookups by bar kind and
 * button index: position, caption, visibility and target page. menuNavigation only names what a
 * press leads to, a page or button 0 of the other bar, and leaves the opening to its caller.
 * MenuBarModel holds which button is down. No window is touched here.
 */
#include "shell/menu_bar.h"

#include "link/map_data.h"
#include "shell/page_table.h"

namespace {

constexpr std::array<double, MenuButtonCount> MainBarLefts {68, 1555, 3042, 4529, 6016, 7503, 8990, 10478};
// Indexed by button, not by place on screen: button 7 at 8903 stands left of button 6 at 10343.
constexpr std::array<double, MenuButtonCount> FirstParamLefts {203, 1658, 3098, 4553, 5993, 7448, 10343, 8903};
// Buttons 5 and 7 share the left edge 8535; they do not collide because button 5 is hidden on this
// bar.
constexpr std::array<double, MenuButtonCount> SecondParamLefts {180, 1850, 3520, 5190, 6860, 8535, 10200, 8535};
constexpr double MenuButtonHeight = 615.0;

// Main bar: buttons 1..7 open these pages (button 0 presses the other bar).
constexpr std::array<qint32, MenuButtonCount> MainBarPages {
    -1, Pages::Home, Pages::AutoCalibration, Pages::Errors, Pages::Settings, Pages::LoadSave, Pages::Firmware, Pages::Logger};
// Parameters bar: button 2 is the map page of the descriptor.
constexpr std::array<qint32, MenuButtonCount> ParamBarPages {
    Pages::Changeover, Pages::Sensors, -1, Pages::Strategy, Pages::Lambda, Pages::Obd, Pages::Diagnosis, Pages::AdaptiveMap};

bool validIndex(int index) { return index >= 0 && index < MenuButtonCount; }

}

TwipsRect menuButtonDesignRect(MenuBarKind kind, int index)
{
    if (!validIndex(index))
        return {};
    const auto i = static_cast<std::size_t>(index);
    switch (kind) {
    case MenuBarKind::MainBar:
        return {MainBarLefts[i], 68.0, 1455.0, MenuButtonHeight};
    case MenuBarKind::ParamBarFirst:
        // Buttons 5 and 7 sit 15 twips higher than the others.
        return {FirstParamLefts[i], index == 5 || index == 7 ? 60.0 : 75.0, 1455.0, MenuButtonHeight};
    case MenuBarKind::ParamBarSecond:
        return {SecondParamLefts[i], index == 5 || index == 7 ? 60.0 : 75.0, 1635.0, MenuButtonHeight};
    }
    return {};
}

QString menuBarMarker(MenuBarKind kind)
{
    return kind == MenuBarKind::MainBar ? QStringLiteral("[Start_VEP_FRM_MENU]")
                                        : QStringLiteral("[Start_VEP_FRM_MTOP]");
}

// Captions follow the marker one by one until the last: button 6 reads entry 7, button 7 reads
// entry 9.
int mainBarCaptionOffset(int index)
{
    // Entry marker + 8 is the start menu's exit title, not a bar caption.
    return index == 7 ? 9 : index + 1;
}

// The parameters bar starts with button 0 down, the main bar with none.
std::optional<int> initiallySelectedButton(MenuBarKind kind)
{
    if (kind == MenuBarKind::MainBar)
        return std::nullopt;
    return 0;
}

bool paramButtonVisible(MenuBarKind kind, int index)
{
    // The second edition offers the OBD page only through its own buttons.
    if (kind == MenuBarKind::ParamBarSecond && index == 5)
        return false;
    return validIndex(index);
}

qint32 mapPageFromDescriptor(quint8 descriptorFlags)
{
    // Tested first, so the correction line wins when both flags are set; with neither, the full
    // map opens.
    if (descriptorFlags & MapFlagCorrectionLine)
        return Pages::CorrectionLine;
    if (descriptorFlags & MapFlagSimplifiedMap)
        return Pages::SimplifiedMap;
    return Pages::FullMap;
}

MenuNavigation menuNavigation(MenuBarKind kind, int index, quint8 descriptorFlags)
{
    if (!validIndex(index))
        return {};
    const auto i = static_cast<std::size_t>(index);
    if (kind == MenuBarKind::MainBar) {
        if (index == 0)
            return {MenuNavigation::Kind::ParamBarButton0, -1};
        return {MenuNavigation::Kind::Page, MainBarPages[i]};
    }
    // Must come before the table lookup, whose entry for button 2 is only the placeholder -1.
    if (index == 2)
        return {MenuNavigation::Kind::Page, mapPageFromDescriptor(descriptorFlags)};
    return {MenuNavigation::Kind::Page, ParamBarPages[i]};
}

// Cycles 0, 0xFF, 0x70B0FF and back to 0; a colour outside the cycle re-enters it at 0.
quint32 nextBlinkColour(quint32 colour)
{
    if (colour == 0)
        return 0xFF;
    if (colour == 0xFF)
        return 0x70B0FF;
    return 0;
}

MenuBarModel::MenuBarModel(MenuBarKind kind) : kind_(kind)
{
    if (const std::optional<int> first = initiallySelectedButton(kind))
        values_[static_cast<std::size_t>(*first)] = true;
}

bool MenuBarModel::value(int index) const
{
    // The range test short-circuits the array access, so an invalid index reads as not pressed.
    return validIndex(index) && values_[static_cast<std::size_t>(index)];
}

void MenuBarModel::select(int index)
{
    // Rewrites every entry, so at most one button is down; an index out of range releases them
    // all.
    for (int i = 0; i < MenuButtonCount; ++i)
        values_[static_cast<std::size_t>(i)] = i == index;
}
