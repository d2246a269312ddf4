#pragma once

// The real main window on in-process simulated ECUs, on the test clock: the
// edition's whole staged install tree, the program's own start routine, no
// link-server process and no real time. Every timer of the program runs on
// the test clock (the session and display ticks, the banner, the pages'):
// tick() runs its time on by one session period, so the test decides when
// time passes and the timers run as in the program, inside a search too.
// Needs linkserver_core.
//
//   FakeClock clock;
//   RecordingPrompts prompts;
//   SimEcuWindow program(clock);
//   ASSERT_TRUE(program.start(makeFirstEdition(), prompts));
//   ASSERT_TRUE(program.tickUntilOnline());          // ECU A behind the link
//   program.swapTo(SimEcuWindow::B);                 // the cable moves to ECU B
//   program.port().tamper = ...;                     // lose, cut or change replies
//   program.ecu(SimEcuWindow::B).fuelMap();          // read back, straight from the ECU
//
// A and B share one firmware and differ in their serial (block 5), their map,
// their emulation table (block 11), their block-15 values and their level
// thresholds (block 3); C has another
// firmware and serial of its own. Each starts from the edition's default LPG
// preset, as the stand-in's ECU does.

#include "support/sim_ecu_fixture.h"
#include "support/sim_ecu_maker.h"
#include "support/stand_in.h"

#include "sim_blocks.h"

#include "program/start_routine.h"
#include "session/session_tick.h"
#include "shell/display_tick.h"
#include "ui/shell/mdi_frm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// Nothing here looks at pixels: the windows are never drawn, which offscreen
// is most of what a tick costs. Their state, sizes and texts are as ever.
class PaintingSkipped final : public QObject {
public:
    PaintingSkipped() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        return event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
    }
};

class SimEcuWindow {
public:
    enum Ecu { A = 0, B = 1, C = 2 };
    static constexpr int EcuCount = 3;
    // The session timer's period; the display timer's is twice that.
    static constexpr double TickUs = 50'000.0;

    explicit SimEcuWindow(FakeClock& clock) : clock_(clock) {}
    SimEcuWindow(const SimEcuWindow&) = delete;
    SimEcuWindow& operator=(const SimEcuWindow&) = delete;
    ~SimEcuWindow() { close(); }

    // Stages the tree, makes the three ECUs (A behind the link), the main
    // window and runs the start routine. `beforeStart` may change the staged
    // files or the ECUs.
    bool start(const Edition& edition, UserPrompts& prompts, const std::function<void(SimEcuWindow&)>& beforeStart = {})
    {
        if (!standIn.stage({.wholeTree = true, .edition = edition}))
            return false;
        if (!makeEcus())
            return false;
        if (beforeStart)
            beforeStart(*this);
        clock_.takeTimers();
        standIn.state = std::make_unique<ProgramState>(standIn.edition(), clock_, prompts);
        standIn.state->session.SerialDevices = &devices_;
        window = CreateMainWindow(*standIn.state);
        StartEnvironment environment;
        environment.programFolder = standIn.bin();
        environment.ownFileName = edition.programName;
        environment.documentsFolder = standIn.root();
        environment.systemFont = [](QString& name, quint8& charset) {
            name = QStringLiteral("DejaVu Sans");
            charset = 0;
            return true;
        };
        environment.linkChannel = [this] {
            auto link = std::make_unique<SimLinkChannel>(*ecus_[A], clock_);
            channel_ = link.get();
            return std::unique_ptr<LinkChannel>(std::move(link));
        };
        return Main(*standIn.state, environment);
    }

    // One period of the session timer: the program's timers that come due
    // in it fire in order, the events after each.
    void tick() { clock_.runFor(TickUs); }

    bool tickUntil(const std::function<bool()>& done, int maxTicks = 2000)
    {
        for (int i = 0; i < maxTicks && !done(); ++i)
            tick();
        return done();
    }

    bool tickUntilOnline(int maxTicks = 2000)
    {
        return tickUntil([&] { return state().session.SessionState == SessionStates::Online; }, maxTicks);
    }

    // Puts another ECU behind the link; the program learns of it only from
    // the answers.
    void swapTo(Ecu which) { port().plugInto(*ecus_[which]); }

    // The next `frames` requests get no answer; then `then` is behind the
    // link (the one there now by default). A search runs inside one session
    // tick until an ECU answers, so a cable pulled and put back is counted in
    // frames, not ticks. Replaces any other tamper.
    void silentFor(int frames, std::optional<Ecu> then = std::nullopt)
    {
        auto left = std::make_shared<int>(frames);
        port().tamper = [this, left, then](const QByteArray&, const QByteArray& reply) -> std::optional<QByteArray> {
            if (*left > 0 && --*left > 0)
                return std::nullopt;
            if (*left == 0) {
                *left = -1;
                if (then)
                    swapTo(*then);
                return std::nullopt;
            }
            return reply;
        };
    }
    Ecu behindLink() const
    {
        for (int i = 0; i < EcuCount; ++i) {
            if (&channel_->port().ecu() == ecus_[i].get())
                return static_cast<Ecu>(i);
        }
        return A;
    }

    bool online() { return state().session.SessionState == SessionStates::Online; }
    // Online with the mailbox empty.
    bool settled() { return tickUntil([&] { return online() && state().link.PendingRequest == 0; }); }
    // The ECU behind the link falls silent; the search then finds `found`.
    bool reconnectedTo(Ecu found)
    {
        silentFor(20, found);
        return tickUntil([&] { return behindLink() == found && online(); });
    }

    // Runs `act` once while the search for an ECU runs.
    void duringTheSearch(std::function<void()> act)
    {
        search_.setInterval(0);
        QObject::connect(&search_, &QTimer::timeout, [this, act] {
            if (state().session.SessionState != SessionStates::Connecting)
                return;
            search_.stop();
            act();
        });
        search_.start();
    }

    // The ECUs are made by `maker` (kept by the caller) from the next start on.
    void makeEcusWith(SimEcuMaker& maker) { maker_ = &maker; }

    // The user's close; the session tick then unloads the window.
    void close()
    {
        if (!window)
            return;
        window->close();
        tickUntil([&] { return !window->isVisible(); }, 4000);
        EXPECT_FALSE(window->isVisible());
        window.reset();
    }

    ProgramState& state() { return *standIn.state; }
    SimEcu& ecu(Ecu which) { return *ecus_[which]; }
    SimLinkChannel& channel() { return *channel_; }
    ClockedSimPort& port() { return channel_->port(); }
    FakeClock& clock() { return clock_; }

    StandIn standIn;
    std::unique_ptr<MDIFrm> window;

private:
    PaintingSkipped paintingSkipped_;
    bool makeEcus()
    {
        for (auto& ecu : ecus_) {
            QString error;
            ecu = maker_ ? maker_->make(standIn.dictionary(), standIn.preset(), &error)
                         : makeSimulatedEcu(standIn.dictionary(), standIn.preset(), {}, &error);
            if (!ecu) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
        makeOwnEcu(*ecus_[B], 1, 7, 40);
        makeOwnEcu(*ecus_[C], 2, 13, 60);
        moveLevelThresholds(*ecus_[B], 40);
        if (!ecus_[C]->setSampleIdentity(QStringLiteral("S8"))) {
            ADD_FAILURE() << "no second sample identity";
            return false;
        }
        return true;
    }

    // Another serial, every map cell moved by `mapStep`, every emulation
    // cell one up and block 15's parameters 15..22 from `extendedFirst` on.
    static void makeOwnEcu(SimEcu& ecu, int serialStep, int mapStep, int extendedFirst)
    {
        SimBlockStore& blocks = ecu.blocks();
        blocks.setValue(simblk::Production, 0, blocks.value(simblk::Production, 0) + serialStep);
        QByteArray map = ecu.fuelMap();
        for (char& cell : map)
            cell = static_cast<char>((static_cast<quint8>(cell) + mapStep) % 200 + 20);
        ecu.setFuelMap(map);
        for (int f = 0; f < blocks.fieldCount(simblk::Emulation); ++f)
            blocks.setValue(simblk::Emulation, f, blocks.value(simblk::Emulation, f) + 1);
        for (int p = 15; p <= 22; ++p)
            blocks.setValue(simblk::ExtSettings, p, extendedFirst + p - 15);
    }

    // The level sensor's four thresholds (block 3, values 28 to 31), each
    // `step` higher.
    static void moveLevelThresholds(SimEcu& ecu, int step)
    {
        SimBlockStore& blocks = ecu.blocks();
        for (int p = 28; p <= 31; ++p)
            blocks.setValue(simblk::GasParam, p, blocks.value(simblk::GasParam, p) + step);
    }

    FakeClock& clock_;
    NoSerialDevices devices_;
    std::array<std::unique_ptr<SimEcu>, EcuCount> ecus_;
    SimLinkChannel* channel_ = nullptr;
    SimEcuMaker* maker_ = nullptr;
    QTimer search_;
};
