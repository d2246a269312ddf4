#pragma once

struct ConnectedEcu;
struct CoreContext;

// The map pages' switch to the line: the default model, built, filled from
// the map, the rules, the page redrawn, then the descriptor working copy with
// bit 0x04, the patch {0, 73, 0} and request 51. Does nothing and returns
// false while another request is pending. Made from the map the page shows
// (`shownFrom`).
bool SwitchMapToCorrectionLine(CoreContext& state, const ConnectedEcu& shownFrom);
