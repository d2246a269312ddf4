#pragma once

#include <QObject>
#include <QTimer>

class Clock;
class TimerScheduler;

// A timer of the program, made on the program's clock. On the real clock it
// is Qt's own timer; on a clock that schedules timers (a test's), that clock
// fires it as its own time passes, so no real time decides when it runs.
// Its calls are QTimer's.
class ProgramTimer final : public QObject {
    Q_OBJECT
public:
    explicit ProgramTimer(Clock& clock, QObject* parent = nullptr);
    ~ProgramTimer() override;
    ProgramTimer(const ProgramTimer&) = delete;
    ProgramTimer& operator=(const ProgramTimer&) = delete;

    // Restarts a running timer with the new interval, as QTimer does.
    void setInterval(int ms);
    int interval() const { return intervalMs_; }
    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return singleShot_; }
    void setTimerType(Qt::TimerType type) { qtTimer_.setTimerType(type); }
    void start();
    void start(int ms);
    void stop();
    bool isActive() const;

signals:
    void timeout();

private:
    TimerScheduler* const scheduler_;
    QTimer qtTimer_;
    int intervalMs_ = 0;
    bool singleShot_ = false;
};
