#pragma once

struct CoreContext;

// The 2 s rule of the OBD tool windows: request 33 (the four OBD tables) goes
// out without the busy banner once the clock has passed the next-read time
// and the mailbox is empty; the next one is due 2 s after that post. A due
// read that finds the mailbox busy waits, unchanged, for a later call.
// True when the request was posted.
bool postTablesReadWhenDue(CoreContext& state, double& nextReadTimeUs);
