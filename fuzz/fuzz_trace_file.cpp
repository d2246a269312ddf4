// Any bytes as a trace: whole samples in both arrays, or the single 0.
#include "fuzz_support.h"

#include "logger/trace_file.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LinkData link;
    fuzz::loadSampleDictionary(link);
    const QList<EcuBlock> before = link.EcuBlocks;
    const TraceArrays t = traceSamplesOf(fuzz::bytesOf(data, size), defaultLoggerChannels(), link, 0.0f);
    fuzz::require(t.TraceSamples.size() == t.TraceObdSamples.size(), "the arrays differ in length");
    const bool empty = t.TraceSamples == QList<qint32> {0} && t.TraceObdSamples == QList<qint32> {0};
    fuzz::require(empty || (!t.TraceSamples.isEmpty() && t.TraceSamples.size() % TraceSampleSize == 0),
                  "not whole samples");
    fuzz::require(link.EcuBlocks[EcuBlockIndex::LiveData].Values == before[EcuBlockIndex::LiveData].Values,
                  "reading changed the live block");
    return 0;
}
