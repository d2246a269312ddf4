// The whole firmware update against a link server whose every reply record
// is fuzzed. The run must end and leave no request pending.
#include "fuzz_support.h"

#include "config/firmware_update.h"
#include "link/link_records.h"
#include "memory_link_channel.h"
#include "program/program_state.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The edition is built on the first input and reused, while the state below is made anew so
    // that nothing carries over between inputs.
    static const Edition edition = makeFirstEdition();
    FuzzedDataProvider in(data, size);
    FakeClock clock(20'000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    state.link.PipeTimeout = 100'000;
    state.link.StoreWaitTime = 200'000;
    state.link.StoreWaitFactor = 2;
    state.session.HardwareGeneration = 1;
    state.session.SessionState = 6;
    state.startup.paths.TempConfigPath = fuzz::scratchPath(QStringLiteral("mx.tmp"));
    FirmwareData& fw = state.firmware;
    fw.FlashRegions[0] = {0xFF0000, 0xFFFFFF};
    // The size holds the last index, not the length: 0xFFFF goes with an image of 0x10000 bytes,
    // which exactly covers the region 0xFF0000 to 0xFFFFFF.
    fw.FirmwareImageSize = 0xFFFF;
    fw.FirmwareImage = QByteArray(0x10000, char(0xFF));
    fw.ReferenceFirmwareId = QByteArray(38, 'S');
    // The image carries the reference identity itself. Replacing 38 bytes with 38 leaves the image
    // length as it was.
    fw.FirmwareImage.replace(0xE000, 38, fw.ReferenceFirmwareId);
    auto channel = std::make_unique<MemoryLinkChannel>(clock);
    // The reference is taken before the pointer moves into the state, which owns the channel from
    // then on.
    MemoryLinkChannel& link = *channel;
    state.link.server.channel = std::move(channel);
    int sendFrames = 0;
    // Each pass uses up at least one byte, so the loop ends; the cap limits a long input to 400
    // scripted replies.
    while (in.remaining_bytes() > 0 && sendFrames < 400) {
        LinkReply reply;
        reply.type = in.ConsumeIntegralInRange<int>(0, 17);
        reply.status = in.ConsumeIntegralInRange<quint8>(0, 1);
        reply.mode = 2;
        reply.payload = QByteArray::fromStdString(in.ConsumeRandomLengthString(300));
        link.scriptReply(encodeLinkReply(reply));
        ++sendFrames;
    }
    // Success and failure are both acceptable outcomes.
    const UpdateOutcome outcome = RunFirmwareUpdate(state);
    fuzz::require(state.link.PendingRequest == 0, "a request left pending");
    (void)outcome;
    return 0;
}
