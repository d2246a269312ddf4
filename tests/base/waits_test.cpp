/*
 * Checks that waits keep events running and end at the right moment. The simulated clock moves on
 * by a fixed step at each pump, so the number of pumps shows exactly when a wait returned; the
 * last test uses the real clock.
 */
#include "base/waits.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Waits, WaitMicrosecondsRunsEventsUntilTheClockPassesTheTarget)
{
    struct Case {
        double amountUs;
        double stepUs;
        int pumps;
    };
    const Case cases[] = {
        {0, 1, 1},        // runs events once, returns once the clock moved
        {-500, 1, 1},
        {10'000, 1000, 11}, // equal to the target is not past it
        {10'500, 1000, 11},
        {999, 1000, 1},
    };
    for (const Case& c : cases) {
        FakeClock clock(c.stepUs);
        WaitMicroseconds(c.amountUs, clock);
        EXPECT_EQ(clock.pumpCount(), c.pumps) << c.amountUs;
    }
}

TEST(Waits, WaitSecondsRunsNothingForNoTime)
{
    struct Case {
        double seconds;
        int pumps;
    };
    // This wait ends once the target is reached, so 0.01 s takes 10 steps of 1000 µs, where the
    // wait in microseconds needs an eleventh to get past it.
    const Case cases[] = {{0, 0}, {-1, 0}, {0.01, 10}, {0.0105, 11}, {5, 5000}};
    for (const Case& c : cases) {
        FakeClock clock(1000);
        WaitSeconds(c.seconds, clock);
        EXPECT_EQ(clock.pumpCount(), c.pumps) << c.seconds;
    }
}

TEST(Waits, WaitsReturnForAmountsThatAreNoNumber)
{
    FakeClock clock(1000);
    WaitMicroseconds(std::nan(""), clock);
    WaitSeconds(std::nan(""), clock);
    // One pump for both calls together: a NaN amount must not keep either loop going.
    EXPECT_EQ(clock.pumpCount(), 1);
}

TEST(Waits, RealWaitKeepsTimersRunning)
{
    RealClock clock;
    int fired = 0;
    QTimer::singleShot(5, [&] { ++fired; });
    const double start = GetMicrosecondClock(clock);
    WaitMicroseconds(30'000, clock);
    EXPECT_GT(GetMicrosecondClock(clock), start + 30'000);
    EXPECT_EQ(fired, 1);

    QTimer::singleShot(5, [&] { ++fired; });
    WaitSeconds(0.03, clock);
    EXPECT_EQ(fired, 2);
}
