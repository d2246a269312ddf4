#include "base/clock.h"

#include "base/program_timer.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

RealClock::RealClock() { timer_.start(); }

double RealClock::microseconds() { return static_cast<double>(timer_.nsecsElapsed()) / 1000.0; }

void RealClock::pumpEvents(int maxWaitMs)
{
    if (QCoreApplication::instance() == nullptr)
        return;
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Sleep until an event arrives or the wake-up timer fires.
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    wake.start(maxWaitMs);
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void FakeClock::pumpEvents(int /*maxWaitMs*/)
{
    ++pumps_;
    now_ += step_;
    fireDueTimers();
    runPostedEvents();
}

void FakeClock::runPostedEvents()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FakeClock::runFor(double us)
{
    const double until = now_ + us;
    while (fireNextDueBy(until)) {
    }
    now_ = std::max(now_, until);
    runPostedEvents();
}

bool FakeClock::fireNextDueBy(double until)
{
    const Due* next = nullptr;
    for (const Due& d : due_)
        if (!isFiring(d.timer) && (!next || earlier(d, *next)))
            next = &d;
    if (!next || next->atUs > until)
        return false;
    now_ = std::max(now_, next->atUs);
    fireDueTimers();
    runPostedEvents();
    return true;
}

void FakeClock::fireDueTimers()
{
    // Those started before the pass, in the order they are due; a timer
    // started inside it waits for the next pass; one that fired is due later.
    const unsigned long long passStart = nextOrder_;
    for (;;) {
        std::size_t first = due_.size();
        for (std::size_t i = 0; i < due_.size(); ++i) {
            const Due& d = due_[i];
            if (d.order < passStart && d.atUs <= now_ && !isFiring(d.timer)
                && (first == due_.size() || earlier(d, due_[first])))
                first = i;
        }
        if (first == due_.size())
            return;
        fire(first);
    }
}

bool FakeClock::earlier(const Due& a, const Due& b) { return a.atUs != b.atUs ? a.atUs < b.atUs : a.order < b.order; }

bool FakeClock::isFiring(const ProgramTimer* timer) const
{
    return std::find(firing_.cbegin(), firing_.cend(), timer) != firing_.cend();
}

void FakeClock::fire(std::size_t entry)
{
    ProgramTimer* const timer = due_[entry].timer;
    if (timer->isSingleShot()) {
        due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(entry));
    } else {
        // Qt's rule: the next time is one interval on, or one interval from
        // now when the handlers fell behind. A zero interval waits one
        // millisecond, so that time moves. It keeps its place among those
        // due with it: timers started one after the other are due in that
        // order, as by the microseconds between their starts.
        const double interval = std::max(timer->interval(), 1) * 1000.0;
        Due& d = due_[entry];
        d.atUs += interval;
        if (d.atUs < now_)
            d.atUs = now_ + interval;
    }
    firing_.push_back(timer);
    emit timer->timeout();
    // The handler may have deleted the timer: only its address is used.
    firing_.erase(std::find(firing_.begin(), firing_.end(), timer));
}

void FakeClock::start(ProgramTimer& timer)
{
    stop(timer);
    due_.push_back({&timer, now_ + std::max(timer.interval(), 0) * 1000.0, nextOrder_++});
}

void FakeClock::stop(ProgramTimer& timer)
{
    std::erase_if(due_, [&](const Due& d) { return d.timer == &timer; });
}

bool FakeClock::isActive(const ProgramTimer& timer) const
{
    return std::any_of(due_.cbegin(), due_.cend(), [&](const Due& d) { return d.timer == &timer; });
}
