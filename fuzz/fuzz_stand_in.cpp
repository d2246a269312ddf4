/*
 * Lets the program talk to a simulated ECU inside one process, with the fuzzer's input deciding
 * which replies go wrong. What the program writes enters StandInChannel, whose link server asks
 * TamperedSimPort; the port takes the ECU's answer and passes it through tamperedReply on the way
 * back. ECU, clock and input are held by reference, so they must outlive the channel.
 */
#include "fuzz_stand_in.h"

#include "fuzz_support.h"

#include "stand_in.h"

#include "link/link_client.h"
#include "link/link_records.h"

#include <memory>

namespace fuzz {

QString sampleDictionaryPath() { return QStringLiteral(TORVIN_SOURCE_DIR "/install/bin/SetObd.ini"); }

const SimEcu& sampleSimEcu()
{
    // fail() does not return, so the pointer is set whenever this initialiser finishes.
    static const std::unique_ptr<SimEcu> ecu = [] {
        QString error;
        std::unique_ptr<SimEcu> made = makeSimulatedEcu(sampleDictionaryPath(), QString(), ServerSettings {}, &error);
        if (!made)
            fail("the sample simulated ECU cannot be built");
        return made;
    }();
    return *ecu;
}

std::optional<QByteArray> tamperedReply(FuzzedDataProvider& in, std::optional<QByteArray> reply)
{
    // Without this test a used-up input would lose every later reply, because an empty provider
    // yields the lowest value, 0.
    if (in.remaining_bytes() == 0)
        return reply;
    // Values 4 to 11 keep the reply, so eight draws in twelve change nothing.
    switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0:
        return std::nullopt;
    case 1:
        if (reply)
            reply->truncate(in.ConsumeIntegralInRange<qsizetype>(0, reply->size()));
        return reply;
    case 2:
        if (reply && !reply->isEmpty())
            (*reply)[in.ConsumeIntegralInRange<qsizetype>(0, reply->size() - 1)] = char(in.ConsumeIntegral<quint8>());
        return reply;
    case 3:
        // This also invents a reply where the ECU gave none.
        return consumeBytes(in, LINK_MAX_ECU_FRAME);
    default:
        return reply;
    }
}

std::optional<QByteArray> TamperedSimPort::exchange(const QByteArray& frame, int)
{
    // Microseconds become whole milliseconds, the fraction cut off: 2,500 gives 2.
    const SimAnswer answer = ecu_.handle(frame, qint64(clock_.microseconds() / 1000.0));
    return tamperedReply(in_, answer.answered ? std::optional<QByteArray>(answer.frame) : std::nullopt);
}

// The server receives the address of port_, which is declared before it and so is built first and
// destroyed last. The function for opening other ports gives none.
StandInChannel::StandInChannel(SimEcu& ecu, Clock& clock, FuzzedDataProvider& in)
    : port_(ecu, clock, in),
      server_(ServerSettings {}, &port_, [](const QString&, QString*) { return std::unique_ptr<EcuPort>(); },
              [](const QString&) {})
{
}

bool StandInChannel::write(const QByteArray& bytes, QString&)
{
    for (const LinkOutput::Piece& piece : server_.feed(bytes).pieces)
        arrive(piece.bytes);
    return true;
}

ProgramOnSimEcu::ProgramOnSimEcu(FuzzedDataProvider& in, const QString& identity)
    : ecu(sampleSimEcu()), state(sampleEdition(), clock, prompts)
{
    if (!identity.isEmpty())
        ecu.setSampleIdentity(identity);
    loadSampleDictionary(state.link);
    state.link.server.channel = std::make_unique<StandInChannel>(ecu, state.clock, in);
    // Sent last, because the command travels through the channel set above and its time-out comes
    // from the dictionary.
    SendLinkCommand(state, LINK_OPEN_PORT, linkOpenPortText(0), state.link.PipeTimeout);
}

} // namespace fuzz
