// The map and the axis vectors read out of any configuration file: the map
// chunks into the fuel map and its line table, and the four vector halves
// sent to the simulated ECU and read back into the axes, its replies
// changed as the rest of the input says.
#include "fuzz_stand_in.h"
#include "fuzz_support.h"

#include "config/map_file_readers.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    fuzz::sampleSimEcu();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString path = fuzz::writeScratch(QStringLiteral("preset.xmx"), fuzz::consumeBytes(in, 1 << 16));

    fuzz::ProgramOnSimEcu program(in);
    ProgramState& state = program.state;

    MapData& m = state.map;
    QByteArray map = m.FuelMap;
    ReadMapFromFile(state, path, map, m.CorrectionLineTable);
    fuzz::require(map.size() == FuelMapLength, "a map read from a file not of its length");

    SendAxisVectorsFromFile(state, path);
    fuzz::require(m.RpmAxisVector.size() == RpmAxisVectorLength && m.InjTimeAxisVector.size() == InjTimeAxisVectorLength,
                  "a vector not of its length");
    fuzz::require(m.RpmAxis.size() == RpmAxisLength && m.InjTimeAxis.size() == InjTimeAxisLength,
                  "an axis not of its length");
    return 0;
}
