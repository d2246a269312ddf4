#pragma once

#include "base/clock.h"

// The program's waits. Everything runs on the one user-interface thread, so
// both keep events running while they wait: timers, clicks and redraws can
// run inside them, and callers must be safe against that.

// Microseconds since an arbitrary origin.
double GetMicrosecondClock(Clock& clock);
// Returns once the clock has passed the start plus the amount; runs pending
// events at least once, even for an amount of 0 or less.
void WaitMicroseconds(double microseconds, Clock& clock);
// Runs pending events until the seconds have elapsed; 0 or less returns at
// once without running any.
void WaitSeconds(double seconds, Clock& clock);
