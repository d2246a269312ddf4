#pragma once

#include <QElapsedTimer>

#include <cstddef>
#include <vector>

class ProgramTimer;

// Runs the program's timers on a clock's own time instead of Qt's.
class TimerScheduler {
public:
    virtual ~TimerScheduler() = default;
    // (Re)starts the timer: it is due its interval from now.
    virtual void start(ProgramTimer& timer) = 0;
    virtual void stop(ProgramTimer& timer) = 0;
    virtual bool isActive(const ProgramTimer& timer) const = 0;
};

// The microsecond clock and the event pump every wait of the program goes
// through. Everything runs on the one user-interface thread, so a wait must
// keep timers, clicks and redraws running.
class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since an arbitrary origin; never goes backwards.
    virtual double microseconds() = 0;
    // Runs pending events once, sleeping at most maxWaitMs for one to arrive.
    virtual void pumpEvents(int maxWaitMs = 0) = 0;
    // Where the program's timers made on this clock run; none: on Qt's own
    // timers, in real time.
    virtual TimerScheduler* timerScheduler() { return nullptr; }
};

// Steady clock; pumping runs the Qt event loop without busy spinning.
class RealClock final : public Clock {
public:
    RealClock();
    double microseconds() override;
    void pumpEvents(int maxWaitMs = 0) override;

private:
    QElapsedTimer timer_;
};

// Test clock: time moves only when told, or by a fixed step at every pump, so
// long waits cost nothing and still terminate. Once it takes the program's
// timers, every timer made on it afterwards runs on its time: a pump fires
// those that came due, as runFor does, so one sequence of calls gives one
// run every time.
class FakeClock final : public Clock, private TimerScheduler {
public:
    explicit FakeClock(double stepPerPumpUs = 1000.0) : step_(stepPerPumpUs) {}
    double microseconds() override { return now_; }
    void pumpEvents(int maxWaitMs = 0) override;
    // Moves the time only: timers that came due fire at the next pump.
    void advance(double us) { now_ += us; }
    int pumpCount() const { return pumps_; }
    void setStep(double us) { step_ = us; }

    // The timers made on this clock from now on run on its time.
    void takeTimers() { takesTimers_ = true; }
    TimerScheduler* timerScheduler() override { return takesTimers_ ? this : nullptr; }
    // Runs the time forward by `us`: every timer that comes due in it fires
    // in the order of its due time (those due together in the order they
    // were started), the events posted run after each; a timer's handler
    // may pump, and so run time further, as the program's waits do.
    void runFor(double us);

private:
    void start(ProgramTimer& timer) override;
    void stop(ProgramTimer& timer) override;
    bool isActive(const ProgramTimer& timer) const override;
    // One pass as Qt's event loop makes it: each timer due by now fires once.
    void fireDueTimers();
    // Moves to the first timer due by `until`, fires what is due then and
    // runs the events; false when none is due by then.
    bool fireNextDueBy(double until);
    void runPostedEvents();

    struct Due {
        ProgramTimer* timer;
        double atUs;
        unsigned long long order;
    };
    void fire(std::size_t entry);
    static bool earlier(const Due& a, const Due& b);
    bool isFiring(const ProgramTimer* timer) const;
    double now_ = 1'000'000.0;
    double step_;
    int pumps_ = 0;
    bool takesTimers_ = false;
    std::vector<Due> due_;
    // A timer does not fire again inside its own handler, as with Qt's.
    std::vector<const ProgramTimer*> firing_;
    unsigned long long nextOrder_ = 0;
};
