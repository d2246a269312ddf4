// The "[TRisult]" table of a configuration file that request 38 writes into
// the ECU: nothing may reach the link unless the table is a whole result-table
// reply.
#include "fuzz_support.h"

#include "config/config_file.h"
#include "memory_link_channel.h"
#include "session/stored_frame_requests.h"
#include "program/program_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    const QString path = fuzz::writeScratch(QStringLiteral("viewer.tun"), fuzz::bytesOf(data, size));

    // A link server that never answers: the first request times out.
    FakeClock clock(10'000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    auto owned = std::make_unique<MemoryLinkChannel>(clock);
    MemoryLinkChannel& channel = *owned;
    state.link.server.channel = std::move(owned);

    const qint32 result = LeggiMappeVcmRpmDafileEScarica(state, QByteArray(), path);

    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    const std::optional<QString> table = lines ? firstValueAfterKey(*lines, ConfigKey::TRisult) : std::nullopt;
    const bool usable = table && isUsableResultTable(*table);
    if (usable)
        fuzz::require(result != ResultTableUnusable && !channel.written.isEmpty(), "a usable table was not sent");
    else
        fuzz::require(result == ResultTableUnusable && channel.written.isEmpty(), "an unusable table reached the link");
    return 0;
}
