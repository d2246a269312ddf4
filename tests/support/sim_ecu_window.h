#pragma once

// The real main window on in-process simulated ECUs, on the test clock: the
// edition's whole staged install tree, the program's own start routine, no
// link-server process and no real time. The window's own session and display
// timers stay off; tick() runs them, so the test decides when time passes.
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
// thresholds; C has another
// firmware and serial of its own. Each starts from the edition's default LPG
// preset, as the stand-in's ECU does.

#include "support/sim_ecu_fixture.h"
#include "support/stand_in.h"

#include "sim_blocks.h"

#include "program/start_routine.h"
#include "session/session_tick.h"
#include "shell/display_tick.h"
#include "ui/shell/mdi_frm.h"

#include <QCoreApplication>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class SimEcuWindow {
public:
    enum Ecu { A = 0, B = 1, C = 2 };
    static constexpr int EcuCount = 3;
    // The session timer's period; the display timer runs every second tick.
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
        standIn.state = std::make_unique<ProgramState>(standIn.edition(), clock_, prompts);
        standIn.state->session.SerialDevices = &devices_;
        window = CreateMainWindow(*standIn.state);
        window->setTicksRunOnTimers(false);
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

    // One period of the session timer: its tick, every second time the
    // display tick, then the events that came due.
    void tick()
    {
        clock_.advance(TickUs);
        Timer1_Timer(state());
        if (++ticks_ % 2 == 0 && window)
            Timer2_Timer(state());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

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
    bool makeEcus()
    {
        for (auto& ecu : ecus_) {
            QString error;
            ecu = makeSimulatedEcu(standIn.dictionary(), standIn.preset(), {}, &error);
            if (!ecu) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
        makeOwnEcu(*ecus_[B], 1, 7, 40, 40);
        makeOwnEcu(*ecus_[C], 2, 13, 60, 0);
        if (!ecus_[C]->setSampleIdentity(QStringLiteral("S8"))) {
            ADD_FAILURE() << "no second sample identity";
            return false;
        }
        return true;
    }

    // Another serial, every map cell moved by `mapStep`, every emulation
    // cell one up, block 15's parameters 15..22 from `extendedFirst` on and
    // the four level thresholds (block 3, 28..31) `thresholdStep` higher.
    static void makeOwnEcu(SimEcu& ecu, int serialStep, int mapStep, int extendedFirst, int thresholdStep)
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
        for (int p = 28; p <= 31; ++p)
            blocks.setValue(simblk::GasParam, p, blocks.value(simblk::GasParam, p) + thresholdStep);
    }

    FakeClock& clock_;
    NoSerialDevices devices_;
    std::array<std::unique_ptr<SimEcu>, EcuCount> ecus_;
    SimLinkChannel* channel_ = nullptr;
    int ticks_ = 0;
};
