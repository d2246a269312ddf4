#pragma once

#include "link/ecu_identity.h"

#include "base/rgb_color.h"
#include "link/param_patch.h"

#include <QList>

#include <array>
#include <optional>

class Clock;
struct CoreContext;

// The changeover switch panel without widgets: blink phase, LED colours and
// the click rule.

inline constexpr int SwitchLedCount = 7;
inline constexpr double SwitchBlinkPeriodUs = 200000.0;
inline constexpr qint32 RequestToggleSwitch = 12; // REQ_TOGGLE_SWITCH
inline constexpr qint32 RequestWriteBlock15 = 54; // REQ_WRITE_BLK15

struct SwitchBlinkState {
    double BlinkPeriod = 0;    // microseconds; the panel's load sets 200 ms
    double NextBlinkTime = 0;  // clock reading after which the phase steps
    quint8 BlinkPhase = 0;     // 0..3
};

// Steps the phase at most once, when the clock has passed NextBlinkTime.
void stepSwitchBlink(SwitchBlinkState& blink, Clock& clock);

// The seven LED colours for block 1 parameters 49 (LED bits) and 37 (key
// bit); every LED is black when the live values cannot be read.
std::array<RgbColor, SwitchLedCount> switchLedColours(std::optional<qint32> ledBits, std::optional<qint32> flags,
                                                      quint8 blinkPhase);

struct SwitchClickOutcome {
    bool ignored = false;     // a request was pending: nothing at all happens
    bool pressedLook = false; // the picture shows pressed until the release
    qint32 postedRequest = 0; // 0 when nothing was posted
    bool focusSimplifiedMap = false;
};

// The patch a Shift-click stages for block 15: bit 4 of parameter 5.
inline ParamPatch switchShiftClickPatch() { return {16, 5, 16}; }

// A click on the switch picture (any button). A plain click asks for the
// fuel change while the key is on; a Shift-click makes Block15Patches the
// one patch and posts its write, staging only when the mailbox is free. Both
// are made from the switch state the panel shows, read with `shownFrom`.
SwitchClickOutcome switchPanelClick(CoreContext& state, bool shiftHeld, const ConnectedEcu& shownFrom);
