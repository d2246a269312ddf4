// The family check of a configuration file against a fixed connected ECU.
#include "fuzz_support.h"

#include "config/load_checks.h"
#include "program/program_state.h"

// Writes each input to a scratch file and puts it twice through CanLoadConfigurationFile on one
// ProgramState. The first call has a named ECU in block 0 and may answer either way; the second
// has an all-zero reply and must refuse.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    const QString path = fuzz::writeScratch(QStringLiteral("saved.cmx"), fuzz::bytesOf(data, size));
    FakeClock clock(1000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    state.startup.paths.PresetSuffix = QStringLiteral(".xmx");
    state.startup.paths.TempConfigPath = fuzz::scratchPath(QStringLiteral("mx.tmp"));
    const QByteArray name = QByteArray("KT311 Zn4ObdPerc HW5_INJ ").leftJustified(28, '\0');
    // 6 leading bytes, the 25-character name padded to 28, and 4 zero bytes make a 38-byte reply.
    state.link.EcuBlocks[0].LastReply = QByteArray::fromHex("060509032023") + name + QByteArray(4, '\0');
    CanLoadConfigurationFile(state, path);
    state.link.EcuBlocks[0].LastReply = QByteArray(35, '\0');
    fuzz::require(!CanLoadConfigurationFile(state, path), "a file went into an ECU never identified");
    return 0;
}
