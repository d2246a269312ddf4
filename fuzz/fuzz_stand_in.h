#pragma once

// The stand-in's simulated ECU for the fuzz targets, behind the program's
// link channel, with ECU replies the input may change on the way.

#include "ecu_port.h"
#include "link_server.h"
#include "sim_ecu.h"

#include "base/clock.h"
#include "base/user_prompts.h"
#include "program/program_state.h"
#include "instant_reply_channel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace fuzz {

// The sample message dictionary of the install tree.
QString sampleDictionaryPath();

// The simulated ECU as the stand-in builds it from the sample dictionary,
// with its built-in start values; made once, copied for each input.
const SimEcu& sampleSimEcu();

// The reply as the input says: kept as it is (most often), lost, cut
// short, one byte changed, or replaced by bytes of the input.
std::optional<QByteArray> tamperedReply(FuzzedDataProvider& in, std::optional<QByteArray> reply);

// The simulated ECU answering at once on the given clock, each reply
// passed through tamperedReply while the input lasts.
class TamperedSimPort final : public EcuPort {
public:
    TamperedSimPort(SimEcu& ecu, Clock& clock, FuzzedDataProvider& in) : ecu_(ecu), clock_(clock), in_(in) {}
    std::optional<QByteArray> exchange(const QByteArray& frame, int timeoutMs) override;

private:
    SimEcu& ecu_;
    Clock& clock_;
    FuzzedDataProvider& in_;
};

// The stand-in's record loop behind the program's link channel: every
// request is answered before write() returns.
class StandInChannel final : public InstantReplyChannel {
public:
    StandInChannel(SimEcu& ecu, Clock& clock, FuzzedDataProvider& in);
    bool write(const QByteArray& bytes, QString& error) override;

private:
    TamperedSimPort port_;
    LinkServer server_;
};

// A program state on the sample dictionary with a copy of the sample
// simulated ECU (of the given sample identity) behind its link, port 0 open
// as a connection leaves it; waits of seconds pass in a few hundred pumps.
struct ProgramOnSimEcu {
    explicit ProgramOnSimEcu(FuzzedDataProvider& in, const QString& identity = QString());
    SimEcu ecu;
    FakeClock clock {20'000.0};
    SilentPrompts prompts;
    ProgramState state;
};

} // namespace fuzz
