#pragma once

#include "base/program_timer.h"

#include <QObject>

#include <functional>

// A held plus or minus key on a table editor: the first step at once, then
// one more about every 160 ms (16 slices of 10 ms) while the key stays down,
// and one commit when it is released, loses the focus or the window is
// deactivated. Auto-repeated presses and releases of the held key change
// nothing.
class CompensationKeyHold final : public QObject {
    Q_OBJECT
public:
    static constexpr int SliceMs = 10;
    static constexpr int SlicesPerStep = 16;

    explicit CompensationKeyHold(Clock& clock, QObject* parent = nullptr);

    // Starts a hold; false (nothing runs) while one is running.
    bool press(std::function<void()> step, std::function<void()> commit);
    // The key's release; an auto-repeated one is ignored.
    void release(bool autoRepeat = false);
    // Focus lost, window deactivated: the hold ends as on a release.
    void interrupt() { release(false); }
    // Other editors step at other rates; takes effect at the next press.
    void setSlicesPerStep(int slices) { slicesPerStep_ = slices; }
    bool held() const { return held_; }
    bool running() const { return timer_.isActive(); }
    // The slice as the timer runs it; tests drive it directly.
    void slice();
    // Stops without a commit (the page is reset).
    void cancel();

private:
    ProgramTimer timer_;
    std::function<void()> step_;
    std::function<void()> commit_;
    bool held_ = false;
    int slices_ = 0;
    int slicesPerStep_ = SlicesPerStep;
};
