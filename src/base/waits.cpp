#include "base/waits.h"

#include <algorithm>
#include <cmath>

namespace {

// Sleeps in the event loop for the whole milliseconds still to go and polls
// only for the last fraction, so long waits neither spin nor overshoot.
int sleepableMilliseconds(double remainingUs)
{
    if (!(remainingUs >= 1000.0))
        return 0;
    constexpr double kLongestSleepMs = 100.0;
    return static_cast<int>(std::min(std::floor(remainingUs / 1000.0), kLongestSleepMs));
}

} // namespace

double GetMicrosecondClock(Clock& clock) { return clock.microseconds(); }

void WaitMicroseconds(double microseconds, Clock& clock)
{
    const double target = clock.microseconds() + microseconds;
    double now = 0.0;
    do {
        clock.pumpEvents(sleepableMilliseconds(target - clock.microseconds()));
        now = clock.microseconds();
    } while (now <= target);
}

void WaitSeconds(double seconds, Clock& clock)
{
    const double start = clock.microseconds();
    const double amountUs = seconds * 1'000'000.0;
    for (;;) {
        const double elapsed = clock.microseconds() - start;
        if (!(elapsed < amountUs))
            return;
        clock.pumpEvents(sleepableMilliseconds(amountUs - elapsed));
    }
}
