// Any bytes as a trace: whole samples in both arrays, or the single 0; and
// the same samples when the page's reader takes the bytes a chunk at a time.
#include "fuzz_support.h"

#include "pages/logger/trace_file.h"

#include <QBuffer>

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

    // Chunk sizes that cut records, CR LF pairs and long lines anywhere (the
    // first byte picks one so the fuzzer can steer the cut), and the page's own.
    constexpr qsizetype PageChunk = 128 * 1024;
    QByteArray content = fuzz::bytesOf(data, size);
    QBuffer device(&content);
    const qsizetype steered = 2 + (size > 0 ? data[0] % 61 : 0);
    for (const qsizetype chunk : {qsizetype(1), steered, PageChunk}) {
        if (chunk == 1 && size > 8192)
            continue;
        device.open(QIODevice::ReadOnly);
        const TraceArrays c = traceSamplesOf(device, defaultLoggerChannels(), link, 0.0f, chunk);
        device.close();
        fuzz::require(c.TraceSamples == t.TraceSamples, "a chunked read gives other samples");
        fuzz::require(c.TraceObdSamples == t.TraceObdSamples, "a chunked read gives other OBD samples");
    }
    return 0;
}
