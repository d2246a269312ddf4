#pragma once

#include "base/twips_rect.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

struct CoreContext;

inline constexpr int StartMenuButtonCount = 8;
inline constexpr int StartMenuPictureCount = 19;
inline constexpr int DiscrepancyPicture = 18;
inline constexpr TwipsSize StartMenuDesignSize {12000.0, 7005.0};
// The logo area whose Ctrl+Shift+Alt mouse-up opens the login.
inline constexpr TwipsRect StartMenuLogoArea {0.0, 0.0, 5715.0, 2235.0};

// One round picture button of the start menu and its title.
struct StartMenuButton {
    QString designTitle;
    TwipsRect button;
    TwipsRect title;
    int normalPicture = 0;
    int hoverPicture = 0;
    std::optional<int> alertPicture;
};
const std::array<StartMenuButton, StartMenuButtonCount>& startMenuButtons();

// The picture of button i: the hover one while the pointer is on it, else
// the normal one, or the alert one while the button's alert mark is set.
// The parameters button shows the sensor-discrepancy picture in both states.
int startMenuPicture(int index, bool onButton, bool alertMark, bool sensorDiscrepancy);

// Buttons 3 (diagnosis: live status bit 0x10) and 6 (ECU: the ECU's firmware
// differs from the program's image) carry alert marks.
inline constexpr int DiagnosisButton = 3;
inline constexpr int EcuButton = 6;
inline constexpr int ExitButton = 7;
bool diagnosisAlertHolds(const CoreContext& state);
bool ecuAlertHolds(const CoreContext& state);

// What a click opens: a parameters-bar button, a main-bar button, or the exit.
struct StartMenuAction {
    enum class Kind { ParamBarButton, MainBarButton, Exit } kind = Kind::Exit;
    int button = 0;
    bool operator==(const StartMenuAction&) const = default;
};
StartMenuAction startMenuAction(int index, bool sensorDiscrepancy);

// The login opens only with Shift, Ctrl and Alt all held (shift state 7).
inline constexpr int ShiftCtrlAlt = 7;
inline bool isLoginGesture(int shiftState) { return shiftState == ShiftCtrlAlt; }
