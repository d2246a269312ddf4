#pragma once

#include <optional>

// The splash window's fade, apart from the window. At load the window is
// made fully opaque; once FADEME is set each 10 ms tick lowers the opacity
// by 25 from 225, and the window closes two ticks after the last step.
class SplashFade {
public:
    struct Tick {
        bool close = false;       // stop the timer and close the window
        bool dropTopmost = false; // first fade tick: off the top-most level
        std::optional<int> opacity; // 0..255 to apply now
    };
    // Opacity given to the window at load.
    static constexpr int LoadOpacity = 255;

    void setFadeMe(bool fade) { fadeMe_ = fade; }
    bool fadeMe() const { return fadeMe_; }
    Tick tick();
    // A click closes at once.
    void click() { closeFlag_ = true; }

private:
    bool fadeMe_ = false;
    bool closeFlag_ = false;
    int opacity_ = 225;
};

inline SplashFade::Tick SplashFade::tick()
{
    Tick t;
    if (closeFlag_) {
        t.close = true;
        return t;
    }
    if (!fadeMe_)
        return t;
    if (opacity_ == 225)
        t.dropTopmost = true;
    if (opacity_ < 26) {
        closeFlag_ = true;
    } else {
        opacity_ -= 25;
        t.opacity = opacity_;
    }
    return t;
}
