#pragma once

#include <QtGlobal>

struct CoreContext;
struct LinkData;

// Dictionary entries of the executor's failure boxes.
inline constexpr int RequestFailedEntry = 29;
// The box of a write that reached no ECU because the one it was made for is
// no longer connected; a guided test's restore owed to its ECU waits for it.
inline constexpr int RestoreWaitsForItsEcuEntry = 59;
inline constexpr int MadeForAnotherEcuEntry = 60;
inline constexpr int SelectiveErrorsFailedEntry = 41;
inline constexpr int InstallerLogFailedEntry = 9;
// Below the failure of a load cut after some of the file was written.
inline constexpr int LoadCutHintEntry = 65;

// Runs the pending request against the ECU: its operations in order, one
// failure box (title = program title, OK) for each operation that failed, the
// refreshes of the pages that show the changed data, the installer-log mark
// after writes. Leaves PendingRequest at 0 or at the chained follow-up code
// (20 -> 1, 23 -> 11, 56 -> 54 after a good acquisition, 86 -> 7 after a good
// block-14 write), named in WaitingChainEnd. A code it does not know shows
// entry 29 and is dropped.
// A link time-out ends the request as failed: no further command, no failure
// box beside the time-out's own, no follow-up.
// A request made from other values than the connected ECU's reaches no ECU
// (DropRequestMadeFromOtherValues).
void ExecuteRequest(CoreContext& state);

// Whether the pending request was made from the ECU that is connected, in
// the generation of its values the program holds: the one check by which a
// request runs. Every request carries them from its post (request_gate.h);
// the chain's second half carries its first half's.
bool PendingRequestHolds(const LinkData& link);

// Ends a pending request that no longer holds, reaching no ECU: an edit's
// failure box (not for reads, nor for the installer-log record, which stays
// owed to the ECU it was made for), the images a map edit changed put back
// while they are still the ones it was made from, and the open page shows
// the values held again. True when it ended one.
bool DropRequestMadeFromOtherValues(CoreContext& state);

// The failure box of a request: the dictionary entry in the current language.
void showRequestFailure(CoreContext& state, int entry);
// The same with a second entry below it, after an empty line.
void showRequestFailure(CoreContext& state, int entry, int hintEntry);


// The map page of the descriptor after requests 50 and 58: page 19
// (simplified map) when byte 15 has bit 0x08, else page 12 (full map).
qint32 descriptorMapPage(const CoreContext& state);
