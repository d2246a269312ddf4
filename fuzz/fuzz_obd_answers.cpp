// The ECU's answers to the OBD initialisation and set-up (0x0B frames and the
// block reads and writes around them), each answer taken from the input, so
// that every reader of those answers meets short, odd and refused frames.
#include "fuzz_support.h"

#include "link/link_records.h"
#include "memory_link_channel.h"
#include "pages/obd/obd_initialisation.h"
#include "pages/obd/obd_setup.h"
#include "program/program_state.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// One link reply per request, in order; the requests after the last one
// stay unanswered.
void scriptAnswers(MemoryLinkChannel& channel, FuzzedDataProvider& in)
{
    while (in.remaining_bytes() > 0) {
        LinkReply reply;
        reply.status = in.ConsumeIntegralInRange(0, 7) == 0 ? 0 : 1;
        reply.mode = 2;
        const std::string frame = in.ConsumeRandomLengthString(LINK_MAX_ECU_FRAME);
        reply.payload = QByteArray(frame.data(), static_cast<qsizetype>(frame.size()));
        channel.scriptReply(encodeLinkReply(reply));
    }
}

void checkBlocks(const ProgramState& state, const QList<qsizetype>& fieldCounts)
{
    fuzz::require(state.link.EcuBlocks.size() == fieldCounts.size(), "the block table changed its size");
    for (qsizetype b = 0; b < fieldCounts.size(); ++b)
        fuzz::require(state.link.EcuBlocks[b].Values.size() == fieldCounts[b], "a block changed its number of fields");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    // Waits of seconds pass in a few hundred pumps.
    FakeClock clock(20'000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    QList<qsizetype> fieldCounts;
    for (const EcuBlock& block : state.link.EcuBlocks)
        fieldCounts.append(block.FieldTypes.size());
    auto owned = std::make_unique<MemoryLinkChannel>(clock);
    MemoryLinkChannel& channel = *owned;
    state.link.server.channel = std::move(owned);

    FuzzedDataProvider in(data, size);
    const bool wholeInitialisation = in.ConsumeBool();
    state.session.HardwareGeneration = in.ConsumeIntegralInRange(0, 2);
    state.link.EcuBlocks[EcuBlockIndex::ObdData].Values[ObdBlock12::Protocol] = in.ConsumeIntegralInRange(0, 12);
    const std::string init = in.ConsumeRandomLengthString(ObdInitReplyLength + 8);
    const QByteArray initReply(init.data(), static_cast<qsizetype>(init.size()));
    scriptAnswers(channel, in);

    fuzz::require(obdUnitsToTry(initReply) <= ObdMaxUnits, "more units than the reply can hold");
    for (int unit = 0; unit < ObdMaxUnits; ++unit)
        fuzz::require(obdUnitAddress(initReply, unit).size() == 4, "a unit address not of four bytes");
    obdInitLayoutLength(initReply);

    if (wholeInitialisation) {
        RunObdInitialisation(state);
    } else {
        EcuBlock copy = state.link.EcuBlocks[EcuBlockIndex::ObdData];
        const ObdSetupResult result = RunObdSetup(state, initReply, copy);
        fuzz::require(result.success || result.outcome == 1 || result.outcome == 3, "a set-up outcome out of range");
        fuzz::require(copy.Values.size() == fieldCounts[EcuBlockIndex::ObdData], "the working copy changed shape");
    }
    checkBlocks(state, fieldCounts);
    return 0;
}
