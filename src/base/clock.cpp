#include "base/clock.h"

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
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
