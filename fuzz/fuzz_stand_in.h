#pragma once

// The stand-in's simulated ECU for the fuzz targets, behind the program's
// link channel, with ECU replies the input may change on the way.

#include "ecu_port.h"
#include "link_server.h"
#include "sim_ecu.h"

#include "base/clock.h"
#include "instant_reply_channel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <optional>

struct LinkContext;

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

// Puts the simulated ECU behind the state's link and opens port 0 on it,
// as a connection leaves the link.
void connectSimEcu(LinkContext& state, SimEcu& ecu, FuzzedDataProvider& in);

} // namespace fuzz
