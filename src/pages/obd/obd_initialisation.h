#pragma once

#include "base/rgb_color.h"

#include <QtGlobal>

struct CoreContext;

// Dictionary entries the search shows.
namespace ObdInitText {
inline constexpr int WaitingForKey = 27;
inline constexpr int CancelCaption = 43;
inline constexpr int ObdManagementOff = 26;
inline constexpr int ReadingCar = 28;
inline constexpr int Done = 33;
inline constexpr int LinkFailed = 29;
inline constexpr int NoProtocol = 30;
inline constexpr int NoUnitAccepted = 31;
inline constexpr int Cancelled = 32;
inline constexpr int AdaptivityNote = 73;
inline constexpr int AdaptivityNoteEuro6 = 75;
inline constexpr int NoPid03 = 57;
inline constexpr int CloseCaption = 34;
}

namespace ObdInitColours {
inline constexpr RgbColor Back {0, 255, 0};
inline constexpr RgbColor Stato {192, 255, 192};
inline constexpr RgbColor FailedBack {255, 0, 0};
inline constexpr RgbColor FailedStato {255, 128, 128};
}

// The waits of the search, in microseconds.
inline constexpr double ObdKeyOnPassUs = 250'000;
inline constexpr double ObdManagementOffPassUs = 100'000;
inline constexpr double ObdManagementOffWaitUs = 5'000'000;
inline constexpr double ObdBlock12SettleUs = 250'000;
inline constexpr double ObdClosingBlinkUs = 250'000;
// Readings the key-on counter must move before the wait ends.
inline constexpr int ObdKeyOnReadings = 10;
// Tries of the closing write that puts the generic code back.
inline constexpr int ObdRestoreGenericTries = 3;

// The failure text of an outcome.
int obdFailureEntry(quint8 outcome);

// Request 20: waits for the ignition key, switches the ECU's OBD management
// off, finds the protocol on which the car's bus answers (the stored one
// first, then the search order), lets RunObdSetup store the answering unit,
// puts the link settings back and shows the result in FrmInitObd, waiting
// there for the user's click after a failure. True when the set-up was
// stored; the outcome stays in ObdInitOutcome.
bool RunObdInitialisation(CoreContext& state);
