#pragma once

#include "link/ecu_block.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct CoreContext;

// Plays one recorded reply into the program: its first eight hex characters
// (upper case, compared exactly) choose the block or table it fills. An entry
// whose hex does not convert changes nothing. For a short-form block 12 the
// line for the replay log; nothing otherwise.
std::optional<QString> playReplayEntry(CoreContext& state, const QString& entry, qint32 time);

// The replay log's two header lines, each ended by CR LF.
QString replayLogHeader(const QString& caption, const QDateTime& opened);
// "#" and the time, then " #" and each OBD value of the short block 12, ended
// by CR LF.
QString replayLogLine(qint32 time, const EcuBlock& obd);

// The replay's stop leaves every cell of the fuel map at 0, on the full-map
// page too.
void clearReplayFuelMap(CoreContext& state);

// What one step of the replay timer did.
struct ReplayStep {
    std::optional<qint32> shownTime; // the played entry's time, for the caption
    std::optional<QString> logLine;  // for the replay log
    bool stopped = false;            // the end of the data was reached
    bool skipped = false;            // another tick was running: nothing done
};

// Paces the loaded replay on the program's clock. Play waits the recorded
// gap before the next entry, later gaps scaled by the slider (100 = as
// recorded); fast mode plays one entry per step without waiting. Entry 0
// gives the starting time and the last entry is never played.
class ReplayPlayer {
public:
    explicit ReplayPlayer(CoreContext& state) : state_(state) {}

    // False, and nothing starts, with fewer than two entries.
    bool play();
    bool playFast();
    void stop();
    // Ends the replay where it stands and leaves the fuel map as it is: the
    // window was closed, the stop button not pressed.
    void halt();
    ReplayStep step(int slider);

    bool running() const { return running_; }
    bool fast() const { return fast_; }

private:
    qsizetype entryCount() const;
    bool start();

    CoreContext& state_;
    bool running_ = false;
    bool fast_ = false;
    bool stepping_ = false;
    double dueTime_ = 0.0;
};
