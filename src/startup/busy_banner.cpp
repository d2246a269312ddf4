/*
 * Works out on each tick the banner's blink state and whether it should hide.
 */
#include "startup/busy_banner.h"

BusyBannerTimer::Tick BusyBannerTimer::tick(std::int32_t pendingRequest, double nowUs)
{
    Tick t;
    labelOpaque_ = !labelOpaque_;
    t.labelOpaque = labelOpaque_;
    // Each tick with a request pending moves the deadline: at 1,000,000 us it becomes 1,250,000.
    if (pendingRequest != 0)
        hideTimeUs_ = nowUs + 250'000.0;
    if (nowUs > hideTimeUs_) {
        t.hide = true;
        hideTimeUs_ = 0.0;
    }
    return t;
}
