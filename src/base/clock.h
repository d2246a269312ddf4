#pragma once

#include <QElapsedTimer>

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
// long waits cost nothing and still terminate.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double stepPerPumpUs = 1000.0) : step_(stepPerPumpUs) {}
    double microseconds() override { return now_; }
    void pumpEvents(int maxWaitMs = 0) override;
    void advance(double us) { now_ += us; }
    int pumpCount() const { return pumps_; }
    void setStep(double us) { step_ = us; }

private:
    double now_ = 1'000'000.0;
    double step_;
    int pumps_ = 0;
};
