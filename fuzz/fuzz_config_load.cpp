// A configuration file read, adapted and framed for a load into a fixed
// connected ECU, for each request code and as a user file, a preset and the
// temporary file. Nothing is sent; every frame must fit its length byte and
// the block table must keep its shape.
#include "fuzz_support.h"

#include "config/config_load.h"
#include "link/ecu_frame.h"
#include "program/program_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    const QByteArray content = fuzz::bytesOf(data, size);
    const QString paths[] = {fuzz::writeScratch(QStringLiteral("saved.cmx"), content),
                             fuzz::writeScratch(QStringLiteral("preset.xmx"), content),
                             fuzz::writeScratch(QStringLiteral("mx.tmp"), content)};
    for (const QString& path : paths) {
        for (const qint32 request : {LoadMapRequest, LoadWholeRequest, LoadCompensationRequest}) {
            FakeClock clock(1000.0);
            SilentPrompts prompts;
            ProgramState state(edition, clock, prompts);
            fuzz::loadSampleDictionary(state.link);
            state.startup.paths.PresetSuffix = QStringLiteral(".xmx");
            state.startup.paths.TempConfigPath = paths[2];
            state.session.HardwareGeneration = request == LoadMapRequest ? 0 : 1;
            state.link.EcuBlocks[0].LastReply = QByteArray(38, '\x21');
            state.link.EcuBlocks[5].Values[6] = 6;
            const qsizetype blocks = state.link.EcuBlocks.size();
            const std::optional<PreparedLoad> load = PrepareConfigurationLoad(state, path, request, true);
            fuzz::require(state.link.EcuBlocks.size() == blocks, "the block table changed its size");
            if (!load)
                continue;
            for (const LoadStep& step : load->steps)
                fuzz::require(step.reset || step.data.size() <= EcuFrameMaxData, "a frame does not fit");
            fuzz::require(load->adapted.block2Data.size() >= 8, "block 2 shorter than the bytes the load sets");
        }
    }
    return 0;
}
