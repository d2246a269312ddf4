#pragma once

#include <QString>
#include <QtGlobal>

struct CoreContext;

// The session tick of the main window's 50 ms timer: the one-shot flags
// (connect, link lost, calibration start, firmware phases, exit), then the
// work of the connection state: a request or a polling step online, the
// calibration, or the offline application of the pending request. Long work
// runs inside one tick and pumps events; a tick that arrives meanwhile
// returns at once. While the firmware update runs, the connect, link-lost
// and exit flags wait for its end; while the second half of a chain the ECU
// has begun waits online, the connect, link-lost and exit flags and the
// update's first phase wait for it, unless the link timed out.
void Timer1_Timer(CoreContext& state);

// Parameters 0 to 32 of the live-data block become 0; the rest keep theirs.
void ClearLiveBlock(CoreContext& state);

// Block 3 parameters 16 down to 9 become the enable flags of cylinders 1 to 8:
// 1 for the first n cylinders (n = block 3 parameter 1), 0 for the others.
void DeriveCylinderEnableFlags(CoreContext& state);

// Offline counterpart of writing the edited map descriptor to the ECU.
void ApplyMapDescriptorEdit(CoreContext& state);

// The main window's caption: title, version text, the offline marker when
// offline, then CaptionSuffix.
QString sessionCaption(const CoreContext& state, bool offline);

// The offline application of the pending request (state 4), then the
// logger's open request.
void applyPendingRequestOffline(CoreContext& state);
