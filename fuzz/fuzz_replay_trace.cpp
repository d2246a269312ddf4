// Any bytes as a replay trace: a parse gives matching arrays, and playing
// every entry into the block table keeps the table whole.
#include "fuzz_support.h"

#include "editions/edition.h"
#include "pages/logger/replay_player.h"
#include "pages/settings/replay_trace.h"
#include "program/program_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ReplayData> replay = parseReplayTrace(fuzz::bytesOf(data, size));
    if (!replay)
        return 0;
    fuzz::require(replay->ReplayFrames.size() == replay->ReplayTimes.size(), "the arrays differ in length");
    static const Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    const qsizetype blocks = state.link.EcuBlocks.size();
    for (qsizetype i = 0; i < replay->ReplayFrames.size(); ++i)
        playReplayEntry(state, replay->ReplayFrames[i], replay->ReplayTimes[i]);
    fuzz::require(state.link.EcuBlocks.size() == blocks, "playing changed the block table");
    return 0;
}
