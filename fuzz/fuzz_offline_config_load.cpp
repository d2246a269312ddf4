// A configuration file loaded into the local images without an ECU, for
// each of the three requests that load one.
#include "fuzz_support.h"

#include "link/map_data.h"
#include "session/offline_config_load.h"
#include "program/program_state.h"

namespace {

// Compares the state after a load with the lengths it must keep. The map arrays are held to fixed
// constants, the blocks to the counts the caller took before loading, because their number of
// fields comes from the dictionary.
void checkShapes(const ProgramState& state, const QList<qsizetype>& fieldCounts)
{
    const MapData& map = state.map;
    fuzz::require(map.FuelMap.size() == FuelMapLength && map.RpmAxis.size() == RpmAxisLength &&
                      map.InjTimeAxis.size() == InjTimeAxisLength &&
                      map.RpmAxisVector.size() == RpmAxisVectorLength &&
                      map.InjTimeAxisVector.size() == InjTimeAxisVectorLength &&
                      map.MapDescriptor.size() == MapDescriptorLength,
                  "a map array changed its fixed size");
    // This has to pass before the loop, which uses the index of a recorded count to reach into the
    // block table.
    fuzz::require(state.link.EcuBlocks.size() == fieldCounts.size(), "the block table changed its size");
    for (qsizetype b = 0; b < fieldCounts.size(); ++b) {
        const EcuBlock& block = state.link.EcuBlocks[b];
        // Values and FieldTypes run in parallel, so a load that resized just one of them would
        // leave fields without a type or types without a value.
        fuzz::require(block.Values.size() == fieldCounts[b] && block.FieldTypes.size() == fieldCounts[b],
                      "a block changed its number of fields");
    }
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
    const QString path = fuzz::writeScratch(QStringLiteral("saved.cmx"), fuzz::bytesOf(data, size));
    // The file is written once and read by all three requests, while the clock, prompts and state
    // are rebuilt for each, so what one load leaves behind cannot hide or cause a failure in the
    // next.
    for (const qint32 request : {17, 53, 18}) {
        FakeClock clock(1000.0);
        SilentPrompts prompts;
        ProgramState state(edition, clock, prompts);
        fuzz::loadSampleDictionary(state.link);
        // Must be taken after the dictionary has filled the block table and before the load, or
        // there would be nothing true to compare with.
        QList<qsizetype> fieldCounts;
        for (const EcuBlock& block : state.link.EcuBlocks)
            fieldCounts.append(block.FieldTypes.size());
        LoadConfigurationFileOffline(state, request, path);
        checkShapes(state, fieldCounts);
    }
    return 0;
}
