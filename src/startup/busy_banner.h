#pragma once

#include <cstdint>

// The busy banner's 30 ms tick, apart from the window: it blinks while a
// request is pending and hides itself 250 ms after it last saw one.
class BusyBannerTimer {
public:
    struct Tick {
        bool labelOpaque = false; // the blink: the label's background this tick
        bool hide = false;        // hide the window and stop the timer
    };
    // Every tick also makes the window visible and brings it to the front.
    Tick tick(std::int32_t pendingRequest, double nowUs);
    // The label's background when the timer starts (kept from the last blink).
    bool labelOpaque() const { return labelOpaque_; }
    double hideTimeUs() const { return hideTimeUs_; }

private:
    bool labelOpaque_ = true;
    double hideTimeUs_ = 0.0;
};
