/*
 * Repeats a step while a key is held and commits once after it is let go. release() just clears
 * held_; the next slice() notices, stops the timer and runs the commit.
 */
#include "pages/compensation/compensation_key_hold.h"

CompensationKeyHold::CompensationKeyHold(Clock& clock, QObject* parent) : QObject(parent), timer_(clock)
{
    timer_.setInterval(SliceMs);
    connect(&timer_, &ProgramTimer::timeout, this, &CompensationKeyHold::slice);
}

bool CompensationKeyHold::press(std::function<void()> step, std::function<void()> commit)
{
    // Between a release and the slice that follows, the timer still runs, so a new press is
    // refused and cannot overwrite the pending commit.
    if (held_ || timer_.isActive())
        return false;
    step_ = std::move(step);
    commit_ = std::move(commit);
    held_ = true;
    slices_ = 0;
    if (step_)
        step_();
    timer_.start();
    return true;
}

void CompensationKeyHold::release(bool autoRepeat)
{
    if (!autoRepeat)
        held_ = false;
}

void CompensationKeyHold::slice()
{
    if (!timer_.isActive() && !held_)
        return;
    if (!held_) {
        timer_.stop();
        // Moved out and the members cleared before the call, so a commit that starts a new hold
        // keeps its new callbacks.
        const std::function<void()> commit = std::move(commit_);
        step_ = nullptr;
        commit_ = nullptr;
        if (commit)
            commit();
        return;
    }
    if (++slices_ >= slicesPerStep_) {
        slices_ = 0;
        if (step_)
            step_();
    }
}

void CompensationKeyHold::cancel()
{
    timer_.stop();
    held_ = false;
    step_ = nullptr;
    commit_ = nullptr;
}
