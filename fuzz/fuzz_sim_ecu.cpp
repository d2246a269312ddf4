// The simulated ECU fed any request frames: whole frames of any command and
// data, with their length and checksum right so they reach the commands,
// and raw bytes on a serial stream. Every answer is one whole reply frame to
// the command asked, and the stream reader takes only whole request frames.
#include "fuzz_stand_in.h"
#include "fuzz_support.h"

#include "frame_stream.h"

#include "link/ecu_frame.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void checkAnswer(const QByteArray& request, const SimAnswer& answer)
{
    if (!answer.answered)
        return;
    const QByteArray& f = answer.frame;
    fuzz::require(f.size() >= 5 && f.size() == quint8(f[2]) + 2, "an answer not of its length");
    fuzz::require(quint8(f[0]) == 0x42 && quint8(f[1]) == 0x01, "an answer without its start");
    fuzz::require(ComputeXorChecksum(f) == 0, "an answer with a wrong checksum");
    fuzz::require(f[3] == request[3], "an answer to another command");
    fuzz::require(answer.delayMs >= 0, "a negative working time");
}

// Raw bytes through the stream server: its replies are whole frames.
void feedStream(SimEcu& ecu, const QByteArray& bytes, qint64 now)
{
    EcuStreamServer stream(ecu);
    QByteArray replies = stream.feed(bytes, now);
    while (!replies.isEmpty()) {
        int dropped = 0;
        const std::optional<QByteArray> frame = takeEcuFrame(replies, 0x42, 0x01, &dropped);
        fuzz::require(frame && dropped == 0, "the stream's replies are no whole frames");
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
    SimEcu ecu = fuzz::sampleSimEcu();
    if (in.ConsumeBool())
        ecu.enterBootLoader();
    qint64 now = 0;
    while (in.remaining_bytes() > 0) {
        now += in.ConsumeIntegralInRange(0, 200);
        if (in.ConsumeIntegralInRange(0, 7) == 0) {
            feedStream(ecu, fuzz::consumeBytes(in, 300), now);
            continue;
        }
        const quint8 command = in.ConsumeIntegral<quint8>();
        const QByteArray request = BuildEcuFrame(0x41, 0x02, command, fuzz::consumeBytes(in, 250));
        checkAnswer(request, ecu.handle(request, now));
    }
    return 0;
}
