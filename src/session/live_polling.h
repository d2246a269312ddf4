#pragma once

struct LinkContext;

// One polling step online with nothing pending: block 1 every tick, and on a
// six-tick cycle block 2, block 12 while OBD management is on, block 18
// while the scan tool is open too, switching the link server's cyclic reads
// of blocks 12 and 18 to follow those conditions.
void PollLiveBlocks(LinkContext& state);
