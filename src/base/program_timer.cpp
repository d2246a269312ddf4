/*
 * Runs a timer on the clock's scheduler or, when the clock has none, on a QTimer. The choice is
 * fixed at construction, and starting, stopping and the activity query follow it.
 */
#include "base/program_timer.h"

#include "base/clock.h"

ProgramTimer::ProgramTimer(Clock& clock, QObject* parent) : QObject(parent), scheduler_(clock.timerScheduler())
{
    if (!scheduler_)
        connect(&qtTimer_, &QTimer::timeout, this, &ProgramTimer::timeout);
}

// The scheduler was handed this object by reference, so it is told to stop before the object goes.
ProgramTimer::~ProgramTimer() { stop(); }

void ProgramTimer::setInterval(int ms)
{
    intervalMs_ = ms;
    if (!scheduler_)
        qtTimer_.setInterval(ms);
    else if (isActive())
        scheduler_->start(*this);
}

void ProgramTimer::setSingleShot(bool singleShot)
{
    singleShot_ = singleShot;
    qtTimer_.setSingleShot(singleShot);
}

void ProgramTimer::start()
{
    if (scheduler_)
        scheduler_->start(*this);
    else
        qtTimer_.start();
}

void ProgramTimer::start(int ms)
{
    intervalMs_ = ms;
    qtTimer_.setInterval(ms);
    start();
}

void ProgramTimer::stop()
{
    if (scheduler_)
        scheduler_->stop(*this);
    else
        qtTimer_.stop();
}

bool ProgramTimer::isActive() const { return scheduler_ ? scheduler_->isActive(*this) : qtTimer_.isActive(); }
