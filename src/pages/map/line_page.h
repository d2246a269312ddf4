#pragma once

#include "link/ecu_identity.h"
#include "link/map_data.h"

#include <QString>

struct CoreContext;
struct Edition;

// The line page's rules that need no widget: the eight repeat buttons'
// steps and their delay schedule, the write deadline, the reset from the
// line preset and the switch back to an ordinary map.

enum class LineButton { Up, Down, Left, Right, AlfaUp, AlfaDown, OffsetUp, OffsetDown };

inline bool isAlphaOrOffsetButton(LineButton b)
{
    return b == LineButton::AlfaUp || b == LineButton::AlfaDown || b == LineButton::OffsetUp
           || b == LineButton::OffsetDown;
}
// The arrows need a breakpoint: 1..8 for up and down, 1..7 for left and right.
bool lineButtonAcceptsSelection(LineButton button, int selection);

// The first step comes at once, then after 0.2 s, each wait 1.2 times
// shorter while above 1/80 s (down to 0.0108 s from the 17th wait).
inline constexpr double LineFirstRepeatDelay = 0.2;
double nextLineRepeatDelay(double delay);

// Alpha x 19.968 / 128 + 1 + offset / 1000 <= 31; otherwise alpha is put
// back by one and false returned.
bool FitAlphaToPlot(CorrectionLineModelData& model);
// Undoes an offset step that took the end of the line above 31 ms.
void FitOffsetToPlot(CorrectionLineModelData& model);

// False when the alpha or offset range is exhausted and the repeat ends;
// otherwise one step with its check applied to the model.
bool applyLineStep(LineButton button, int selection, CorrectionLineModelData& model);

// The write scheduled by a release: 250 ms later the page's 200 ms timer
// posts request 24. While another request is pending the deadline is kept,
// so the edit goes out at the first tick with a free mailbox.
inline constexpr double LineWriteDelayUs = 250000.0;
struct LineWriteSchedule {
    double deadline = 0; // microseconds, 0 = none
    ConnectedEcu madeFrom; // what the page showed at the steps
};
// True when request 24 was posted (the control frame then waits for the
// engine's refresh).
bool lineWriteTick(LineWriteSchedule& schedule, CoreContext& state, double nowUs);

// The line preset: the current preset with "_RETTA" before its extension.
// The first edition always reads the ".xzq" file; the second reads the
// preset path as it is.
QString lineResetPresetPath(const Edition& edition, const QString& presetPath);
// The preset path for the current fuel and configuration.
QString currentPresetPath(const CoreContext& state);

// Switch to the ordinary map, after the caller's checks and question: the
// line with its offset folded into the map rows, the descriptor working copy
// with 0x04 cleared and 0x08 set, the offset patch 0 and request 50. Nothing
// while a request is pending (false). Made from the line the page shows.
bool switchCorrectionLineToMap(CoreContext& state, const ConnectedEcu& shownFrom);
