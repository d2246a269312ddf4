// The stand-in link server's record loop fed any bytes: whole request
// records of any command and text, broken ones and noise, in pieces, with
// the simulated ECU on port 0 and a serial device on port 1 whose bytes come
// from the input. Every record the program could write is taken, every reply
// is one whole record, and the serial reader takes only whole frames.
#include "fuzz_stand_in.h"
#include "fuzz_support.h"

#include "frame_stream.h"

#include "link/ecu_frame.h"
#include "link/link_records.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace {

// What the serial port's reader makes of the bytes a device sends.
std::optional<QByteArray> takeDeviceReply(QByteArray buffer)
{
    const qsizetype before = buffer.size();
    int dropped = 0;
    const std::optional<QByteArray> frame = takeEcuFrame(buffer, 0x42, 0x01, &dropped);
    if (frame) {
        fuzz::require(frame->size() >= 5 && frame->size() == quint8(frame->at(2)) + 2, "a frame not of its length");
        fuzz::require(quint8(frame->at(0)) == 0x42 && quint8(frame->at(1)) == 0x01, "a frame without its start");
    }
    fuzz::require(dropped >= 0 && dropped + (frame ? frame->size() : 0) + buffer.size() == before,
                  "bytes lost or made up by the frame reader");
    return frame;
}

// A serial device answering each frame with bytes of the input.
class DevicePort final : public EcuPort {
public:
    explicit DevicePort(FuzzedDataProvider& in) : in_(in) {}
    std::optional<QByteArray> exchange(const QByteArray&, int) override
    {
        return takeDeviceReply(fuzz::consumeBytes(in_, 300));
    }

private:
    FuzzedDataProvider& in_;
};

// A request as the program writes it, of any command and text.
QByteArray programRequest(FuzzedDataProvider& in)
{
    LinkRequest request;
    request.command = in.ConsumeIntegralInRange(1, 255);
    request.flags = in.ConsumeIntegral<quint8>();
    if (in.ConsumeBool()) {
        // An ECU frame as the program sends it, so the simulated ECU answers.
        request.command = LINK_SEND_FRAME;
        const quint8 command = in.ConsumeIntegral<quint8>();
        request.text = BuildEcuFrame(0x41, 0x02, command, fuzz::consumeBytes(in, 250));
    } else {
        request.text = fuzz::consumeBytes(in, 300);
    }
    const QByteArray record = encodeLinkRequest(request);
    fuzz::require(LinkServer::plausibleRequestHeader(record), "a request of the program taken for noise");
    return record;
}

LinkFaults faultsFrom(FuzzedDataProvider& in)
{
    LinkFaults f;
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 1: f.statusZeroAfter = in.ConsumeIntegralInRange(0, 3); break;
    case 2: f.corruptChecksumAfter = in.ConsumeIntegralInRange(0, 3); break;
    case 3: f.splitReplyAfter = in.ConsumeIntegralInRange(0, 3); break;
    case 4: f.refuseTimeoutAfterCommand = in.ConsumeIntegral<quint8>(); break;
    default: break;
    }
    return f;
}

void checkReplies(const LinkOutput& out, bool whole)
{
    QByteArray joined;
    for (const LinkOutput::Piece& piece : out.pieces)
        joined += piece.bytes;
    while (!joined.isEmpty()) {
        const LinkRecordFraming f = frameLinkReply(joined);
        fuzz::require(f.state == LinkRecordFraming::State::Complete, "a reply that is no whole record");
        if (whole) {
            LinkReply reply;
            fuzz::require(decodeLinkReply(joined.left(f.length), reply) == LINK_PARSE_OK, "a reply the program refuses");
        }
        joined.remove(0, f.length);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    fuzz::sampleSimEcu();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    FakeClock clock;
    SimEcu ecu = fuzz::sampleSimEcu();
    fuzz::TamperedSimPort simPort(ecu, clock, in);
    ServerSettings settings;
    settings.portDevices.insert(1, QStringLiteral("/dev/fuzz-device"));
    settings.faults = faultsFrom(in);
    const bool whole = settings.faults.corruptChecksumAfter < 0;
    LinkServer server(
        settings, &simPort,
        [&in](const QString&, QString*) -> std::unique_ptr<EcuPort> {
            if (in.ConsumeBool())
                return nullptr;
            return std::make_unique<DevicePort>(in);
        },
        [](const QString&) {});

    while (in.remaining_bytes() > 0) {
        QByteArray bytes;
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: bytes = fuzz::consumeBytes(in, 64); break;
        case 1: server.idle(); continue;
        default: bytes = programRequest(in); break;
        }
        const qsizetype cut = in.ConsumeIntegralInRange<qsizetype>(0, bytes.size());
        LinkOutput out = server.feed(bytes.left(cut));
        if (!out.quit) {
            const LinkOutput rest = server.feed(bytes.mid(cut));
            out.pieces += rest.pieces;
            out.quit = rest.quit;
        }
        checkReplies(out, whole);
        if (out.quit)
            break;
        clock.advance(20'000.0);
    }
    return 0;
}
