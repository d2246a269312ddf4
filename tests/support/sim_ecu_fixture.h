#pragma once

// The in-process simulated ECU (the stand-in's record loop and its ECU
// model, no process) and a program state talking to it on a test clock.
// Needs linkserver_core.

#include "link_server.h"
#include "server_settings.h"
#include "sim_ecu.h"

#include "editions/edition.h"
#include "link/link_channel.h"
#include "support/instant_reply_channel.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/no_serial_devices.h"
#include "support/recording_prompts.h"
#include "support/staged_sim_ecu.h"

#include <QDir>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The simulated ECU answering at once, on the test's clock.
class ClockedSimPort final : public EcuPort {
public:
    ClockedSimPort(SimEcu& ecu, Clock& clock) : ecu_(&ecu), clock_(clock) {}
    std::optional<QByteArray> exchange(const QByteArray& frame, int) override
    {
        ++frames;
        if (refuse)
            if (std::optional<QByteArray> refused = refuse(frame))
                return refused;
        const SimAnswer answer = ecu_->handle(frame, static_cast<qint64>(clock_.microseconds() / 1000.0));
        if (!answer.answered)
            return std::nullopt;
        if (tamper)
            return tamper(frame, answer.frame);
        return answer.frame;
    }
    int frames = 0;
    // Answers the request in the ECU's stead, before it sees the frame (as an
    // ECU that refuses it and keeps what it held); nothing: the ECU answers.
    std::function<std::optional<QByteArray>(const QByteArray& request)> refuse;
    // Changes or drops (nothing) the ECU's reply to a request frame.
    std::function<std::optional<QByteArray>(const QByteArray& request, const QByteArray& reply)> tamper;

    // Another ECU behind the same link, as when the cable moves to another car.
    void plugInto(SimEcu& ecu) { ecu_ = &ecu; }
    SimEcu& ecu() const { return *ecu_; }

private:
    SimEcu* ecu_;
    Clock& clock_;
};

// The stand-in's record loop and its simulated ECU inside the test, behind
// the link channel: every request is answered before write() returns.
class SimLinkChannel final : public InstantReplyChannel {
public:
    SimLinkChannel(SimEcu& ecu, Clock& clock, const ServerSettings& settings = {})
        : port_(ecu, clock),
          server_(settings, &port_, [](const QString&, QString*) { return std::unique_ptr<EcuPort>(); },
                  [](const QString&) {})
    {
    }

    bool write(const QByteArray& bytes, QString&) override
    {
        LinkRequest request;
        if (decodeLinkRequest(bytes, request))
            commands.append(request);
        for (const LinkOutput::Piece& piece : server_.feed(bytes).pieces)
            arrive(piece.bytes);
        return true;
    }

    // The ECU frames sent with LINK_SEND_FRAME, in order.
    QList<QByteArray> frames() const
    {
        QList<QByteArray> sent;
        for (const LinkRequest& r : commands) {
            if (r.command == LINK_SEND_FRAME)
                sent.append(r.text);
        }
        return sent;
    }
    int count(int command) const
    {
        int n = 0;
        for (const LinkRequest& r : commands)
            n += r.command == command ? 1 : 0;
        return n;
    }

    ClockedSimPort& port() { return port_; }

    QList<LinkRequest> commands;

private:
    ClockedSimPort port_;
    LinkServer server_;
};

// A program state with the staged dictionary, talking to an in-process
// simulated ECU (built-in start values) on a test clock, with no serial
// devices and its files in a temporary folder.
template <class TestClock = FakeClock>
class SimEcuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<ProgramState>(edition, clock, prompts);
        SilentPrompts quiet;
        ASSERT_TRUE(LoadMessageDictionary(kStagedDictionary, state->link, clock, quiet));
        ecu = makeStagedSimEcu();
        ASSERT_TRUE(ecu);
        auto sim = std::make_unique<SimLinkChannel>(*ecu, clock);
        channel = sim.get();
        state->link.server.channel = std::move(sim);
        state->session.SerialDevices = &devices;
        state->startup.paths.PortComPath = QDir(dir.path()).filePath(QStringLiteral("PortCom.ini"));
        state->startup.values.FaultVersionId = QByteArray::fromHex("420104210066");
        state->startup.paths.MessageDictionaryPath = kStagedDictionary;
        prompts.shown.clear();
    }

    QTemporaryDir dir;
    Edition edition = makeFirstEdition();
    TestClock clock;
    RecordingPrompts prompts;
    NoSerialDevices devices;
    std::unique_ptr<SimEcu> ecu;
    std::unique_ptr<ProgramState> state;
    SimLinkChannel* channel = nullptr;
};
