// The ECU's replies that are read outside the block codec, from the
// simulated ECU with each reply kept, lost, cut, changed or replaced as the
// input says (the first byte chooses the transaction): the identification
// and its matching, the full download with its preset fallbacks, the fuel
// map and descriptor, the axis vectors and their conversion, the OBD tables,
// the adaptive tables and lock bits, and an ECU procedure. Each leaves its
// outputs whole or as they were, and the block table keeps its shape.
#include "fuzz_stand_in.h"
#include "fuzz_support.h"

#include "link/adaptive_tables.h"
#include "link/block_reads.h"
#include "link/ecu_procedures.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "link/obd_tables.h"
#include "program/program_state.h"
#include "session/connect_ecu.h"
#include "session/full_download.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const char* const SampleIdentities[] = {"S5", "S8", "S3", "S5N", "S5old", "S5new"};

QString samplePreset(const char* name) { return QStringLiteral(TORVIN_SOURCE_DIR "/install/lng/") + QLatin1String(name); }

void identify(ProgramState& state)
{
    QByteArray reply;
    readBlockReply(state, EcuBlockIndex::Identification, reply);
    // The matching works on the payload kept in the link's server, not on the local reply, so it
    // has to follow the block read directly.
    const int generation = findHardwareGeneration(state.link, state.link.server.LinkReplyPayload);
    // Hw3 is accepted even when the dictionary has no entry for it; any other generation must be
    // one of its firmware kinds.
    fuzz::require(generation == HardwareGenerations::Hw3 || state.link.FirmwareKinds.contains(generation),
                  "a hardware generation the dictionary does not name");
    state.session.HardwareGeneration = generation;
    // Five leading bytes and the last one are cut off: a reply of 20 bytes passes on the 14 at
    // positions 5 to 18. A reply of six bytes or fewer passes on an empty array.
    firmwareNumber(reply.mid(5, reply.size() - 6));
}

void download(ProgramState& state)
{
    state.startup.config.DefaultLpgPresetPath = samplePreset("06 LPG_STL14.xmx");
    state.startup.config.DefaultCngPresetPath = samplePreset("02 CNG_STM14.xmx");
    // Identification comes first so that the session already holds a hardware generation when the
    // download starts.
    identify(state);
    // The result is not looked at, because the lengths checked below must hold whether the
    // download completes or breaks off.
    RunFullDownload(state);
    fuzz::require(state.map.FuelMap.size() == FuelMapLength, "a fuel map not of its length");
    fuzz::require(state.map.RpmAxis.size() == RpmAxisLength && state.map.InjTimeAxis.size() == InjTimeAxisLength,
                  "an axis not of its length");
}

void readMap(ProgramState& state)
{
    // The read gets copies, which leaves the state's own map and descriptor as the values to
    // compare with after a failure.
    QByteArray map = state.map.FuelMap;
    QByteArray descriptor = state.map.MapDescriptor;
    if (ReadFuelMap(state, map, descriptor) == 0)
        fuzz::require(map.size() == FuelMapLength && descriptor.size() == MapDescriptorLength,
                      "a map read of the wrong length");
    else
        fuzz::require(map == state.map.FuelMap && descriptor == state.map.MapDescriptor, "a failed map read changed the map");
}

void readAxes(ProgramState& state)
{
    MapData& m = state.map;
    QByteArray rpm = m.RpmAxisVector;
    QByteArray injTime = m.InjTimeAxisVector;
    // Zero means success. The two vectors are local copies, so a failure can be checked against
    // those in the state.
    if (WriteMapAxes(state, rpm, injTime, 0) != 0) {
        fuzz::require(rpm == m.RpmAxisVector && injTime == m.InjTimeAxisVector, "a failed vector read changed them");
        // The conversion below needs two whole vectors, so a failed read ends the transaction
        // here.
        return;
    }
    fuzz::require(rpm.size() == RpmAxisVectorLength && injTime.size() == InjTimeAxisVectorLength,
                  "a vector read of the wrong length");
    QByteArray rpmAxis = m.RpmAxis;
    QByteArray injTimeAxis = m.InjTimeAxis;
    if (!ConvertAxisVectors(state, rpm, injTime, rpmAxis, injTimeAxis, -1))
        fuzz::require(rpmAxis == m.RpmAxis && injTimeAxis == m.InjTimeAxis, "a failed conversion changed the axes");
    // This check stands outside the condition above, so the axes must have their full length after
    // a failed conversion too.
    fuzz::require(rpmAxis.size() == RpmAxisLength && injTimeAxis.size() == InjTimeAxisLength,
                  "an axis not of its length");
}

void readObdTables(ProgramState& state)
{
    EcuTablesData& t = state.tables;
    QByteArray petrol = t.ObdPetrolSamples, gas = t.ObdGasSamples, result = t.ObdResultMap, histogram = t.ObdHistogram;
    // The four tables count as one unit: on success each must be whole, and on failure a change to
    // just one of them is an error.
    if (ReadObdTables(state, petrol, gas, result, histogram) == 0) {
        for (const QByteArray* table : {&petrol, &gas, &result, &histogram})
            fuzz::require(table->size() == 127, "an OBD table not of a whole table frame");
    } else {
        fuzz::require(petrol == t.ObdPetrolSamples && gas == t.ObdGasSamples && result == t.ObdResultMap
                          && histogram == t.ObdHistogram,
                      "a failed OBD table read changed a table");
    }
}

// A table read either leaves the table as it was or, on success, holds a
// whole one.
void requireTableOrUnchanged(int result, const QByteArray& table, const QByteArray& before, qsizetype length)
{
    // An unchanged table passes whatever the result and its length. A changed one needs both
    // result 0 and the full length, so a table of 240 that comes back with 100 bytes fails even if
    // the read reports success.
    fuzz::require(table == before || (result == 0 && table.size() == length), "an adaptive table read in part");
}

void readAdaptiveTables(ProgramState& state)
{
    EcuTablesData& t = state.tables;
    QByteArray gas = t.AdaptiveGasSamples;
    // The table parameter is a reference, so the check sees what the read left in it, whichever
    // argument is evaluated first.
    requireTableOrUnchanged(ReadAdaptiveGasSamples(state, gas), gas, t.AdaptiveGasSamples, 240);
    QByteArray histogram = t.AdaptiveHistogram;
    requireTableOrUnchanged(ReadAdaptiveHistogram(state, histogram), histogram, t.AdaptiveHistogram, 240);
    QByteArray petrol = t.AdaptivePetrolSamples;
    requireTableOrUnchanged(TransferAdaptivePetrolSamples(state, petrol, 0, 0), petrol, t.AdaptivePetrolSamples, 240);
    QByteArray result = t.AdaptiveResultMap;
    requireTableOrUnchanged(TransferAdaptiveResultMap(state, result, 0, 0), result, t.AdaptiveResultMap, 240);
    QByteArray locks = t.AdaptiveLockBits;
    requireTableOrUnchanged(TransferAdaptiveLockBits(state, locks, 0), locks, t.AdaptiveLockBits, 30);
}

void runProcedure(ProgramState& state, FuzzedDataProvider& in)
{
    // A coin flip favours the run-procedure command, which a random byte would rarely hit; the
    // other half tries arbitrary command bytes.
    const quint8 command = in.ConsumeBool() ? quint8(CMD_RUN_PROCEDURE) : in.ConsumeIntegral<quint8>();
    const quint8 data = in.ConsumeIntegralInRange<quint8>(0, 12);
    QByteArray reply;
    // Neither the result nor the reply is judged here; this transaction is covered by the block
    // table checks at the end of the run.
    RunEcuProcedure(state, command, data, reply);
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
    // The provider takes integers from the end of the input, so the last byte, modulo 8, picks the
    // transaction: 0x0B gives 3, the axes. Both 6 and 7 reach the default case.
    const int transaction = in.ConsumeIntegralInRange(0, 7);
    const QString identity = QLatin1String(in.PickValueInArray(SampleIdentities));
    // The program and runProcedure draw from the same provider, so adding or moving a draw changes
    // what existing inputs do.
    fuzz::ProgramOnSimEcu program(in, identity);
    ProgramState& state = program.state;
    // The shape is recorded before the transaction runs, as the field type counts that the values
    // are compared with afterwards.
    QList<qsizetype> fieldCounts;
    for (const EcuBlock& block : state.link.EcuBlocks)
        fieldCounts.append(block.FieldTypes.size());

    switch (transaction) {
    case 0: identify(state); break;
    case 1: download(state); break;
    case 2: readMap(state); break;
    case 3: readAxes(state); break;
    case 4: readObdTables(state); break;
    case 5: readAdaptiveTables(state); break;
    default: runProcedure(state, in); break;
    }

    // The sizes are compared before the loop, which indexes the block table by the recorded
    // counts.
    fuzz::require(state.link.EcuBlocks.size() == fieldCounts.size(), "the block table changed its size");
    for (qsizetype b = 0; b < fieldCounts.size(); ++b)
        fuzz::require(state.link.EcuBlocks[b].Values.size() == fieldCounts[b], "a block changed its number of fields");
    return 0;
}
