/*
 * Checks program timers on a simulated clock, where firing order and times are exact. Each timer
 * appends its name and the elapsed milliseconds to one list, and running or waiting on the clock
 * makes due timers fire.
 */
#include "base/clock.h"
#include "base/program_timer.h"
#include "base/waits.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Timers made on a test clock that takes them, each noting its name and the
// clock's millisecond as it fires.
struct Timers {
    FakeClock clock;
    QStringList fired;
    // Owning pointers keep the references handed out by make valid while the vector grows.
    std::vector<std::unique_ptr<ProgramTimer>> made;
    Timers() { clock.takeTimers(); }

    ProgramTimer& make(const QString& name, int intervalMs, bool singleShot = false)
    {
        auto& timer = *made.emplace_back(std::make_unique<ProgramTimer>(clock));
        timer.setInterval(intervalMs);
        timer.setSingleShot(singleShot);
        QObject::connect(&timer, &ProgramTimer::timeout, [this, name] { note(name); });
        return timer;
    }
    void note(const QString& name) { fired << QStringLiteral("%1@%2").arg(name).arg(msNow()); }
    qint64 msNow() { return qRound64((clock.microseconds() - startUs) / 1000.0); }
    double startUs = clock.microseconds();
};

} // namespace

TEST(ProgramTimers, TheTestClockFiresThemInTheOrderTheyComeDueThoseDueTogetherInTheOrderStarted)
{
    Timers t;
    t.make(QStringLiteral("session"), 50).start();
    t.make(QStringLiteral("display"), 100).start();
    t.make(QStringLiteral("banner"), 30, true).start();
    t.clock.runFor(200'000);
    // At 100 and 200 ms both repeating timers are due, and session comes first because it was
    // started first. Ticks due exactly at the end of the run still fire.
    EXPECT_EQ(t.fired.join(u' '), QStringLiteral("banner@30 session@50 session@100 display@100 session@150 "
                                                 "session@200 display@200"));
    EXPECT_EQ(t.msNow(), 200);
}

// A session tick that waits (a search) lets the display tick run inside it,
// never itself; once it returns late, it runs at once and then from then on.
TEST(ProgramTimers, OneRunsInsideAnothersWaitButNeverInsideItsOwn)
{
    Timers t;
    int depth = 0;
    int deepest = 0;
    ProgramTimer& session = t.make(QStringLiteral("session"), 50);
    QObject::connect(&session, &ProgramTimer::timeout, [&] {
        deepest = std::max(deepest, ++depth);
        // The noting handler was connected first, so the list already holds this tick: only the
        // first session tick waits.
        if (t.fired.size() == 1)
            WaitMicroseconds(300'000, t.clock);
        --depth;
    });
    session.start();
    t.make(QStringLiteral("display"), 100).start();
    t.clock.runFor(450'000);
    EXPECT_EQ(deepest, 1);
    // The wait starts at 50 and has to pass 350, so it returns at 351. The overdue session tick
    // fires at once, and its next one is counted from there, at 401.
    EXPECT_EQ(t.fired.join(u' '), QStringLiteral("session@50 display@100 display@200 display@300 session@351 "
                                                 "display@400 session@401"));
}

TEST(ProgramTimers, AStoppedOrDeletedTimerFiresNoMore)
{
    Timers t;
    ProgramTimer& stopped = t.make(QStringLiteral("stopped"), 10);
    stopped.start();
    t.make(QStringLiteral("deleted"), 10).start();
    QObject::connect(&stopped, &ProgramTimer::timeout, [&] {
        stopped.stop();
        // Destroys the last timer made, which is due at the same moment but has not had its turn.
        t.made.pop_back();
    });
    t.clock.runFor(100'000);
    EXPECT_EQ(t.fired.join(u' '), QStringLiteral("stopped@10"));
    EXPECT_FALSE(stopped.isActive());
}
