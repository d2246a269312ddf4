#pragma once

struct CoreContext;

// What has just changed that the open page may have to show. The layers
// below the shell only say what happened; which page refreshes how after each
// is the shell's page-refresh table.
enum class PageRefresh : int {
    OfflineBlockPatched,         // an offline edit changed a block's local image
    OfflineBlock3Written,        // offline, block 3's patches were applied
    OfflineMapDescriptorWritten, // offline, a map or its descriptor was taken over
    OfflineRequestServed,        // offline, the pending request was served
    Block3Written,               // block 3 was written and read back
    Block3Request,               // the request that writes block 3 has run
    Block15Written,
    SettingsWritten,             // block 2 (or the service blocks) written
    ChangeoverSettings,          // a write the changeover page shows
    AdaptiveMapSettings,         // a write that changes the adaptive map's picks
    ObdSetupWritten,             // the OBD set-up's blocks 2, 14, 3 and the descriptor
    ObdBlocksWritten,            // blocks 3, 2 and the descriptor from the OBD page
    CompensationWritten,
    MapDescriptorWritten,
    MapAxesLoaded,               // offline, from a configuration file
    AdaptivityQuestion,          // the adaptivity question is about to open
    BeforeConfigurationSave,     // the open page's edits are about to be saved
    EditNotWritten,              // a write failed, or a request made from other values reached no ECU
    ConnectionEnded,             // a connection attempt ended, whatever its outcome
    DisplayTick,
};

// Runs the open page's refresh for `what`; the shell's table defines it.
void RefreshOpenPage(CoreContext& state, PageRefresh what);
