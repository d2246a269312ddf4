// Any reply decoded for any block of the sample message dictionary, one after
// the other, so that blocks feeding each other's conversions (block 3 into
// the live data) meet odd values, with and without the logger recording.
#include "fuzz_support.h"

#include "link/block_codec.h"
#include "link/link_records.h"
#include "pages/logger/logger_samples.h"
#include "forms/forms.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>

namespace {

// Blocks whose decode changes values beyond raw x scale.
bool convertsValues(int block)
{
    return block == EcuBlockIndex::LiveData || block == EcuBlockIndex::ProductionData;
}

// The highest byte position any field of the block reads.
qint64 lastFieldByte(const EcuBlock& block)
{
    qint64 last = 0;
    for (qsizetype i = 0; i < block.FieldTypes.size(); ++i) {
        const qint64 width = block.FieldTypes[i] == QLatin1String("UW") || block.FieldTypes[i] == QLatin1String("SW") ? 2
                             : block.FieldTypes[i] == QLatin1String("SL")                                             ? 5
                                                                                                                      : 1;
        last = std::max<qint64>(last, block.FieldPositions[i] + width - 1);
    }
    return last;
}

// Values read from a reply that covers every field encode back to the bytes
// they came from, which the configuration files and block writers rely on.
void checkRoundTrip(const EcuBlock& block, const QByteArray& reply, int index)
{
    if (convertsValues(index) || block.FieldTypes.contains(QStringLiteral("SL")) || reply.size() < lastFieldByte(block))
        return;
    const QByteArray encoded = EncodeBlockValues(block);
    fuzz::require(reply.mid(5, encoded.size()) == encoded, "decoded values do not encode to the reply's bytes");
}

// The logger's rings are large, so one pair serves every run; the slots a
// run filled are emptied after it, so no run leaves memory behind.
LoggerData& recordingLogger()
{
    static LoggerData logger = [] {
        LoggerData l;
        resetLoggerRings(l);
        return l;
    }();
    return logger;
}

void emptyUsedSlots(LoggerData& logger)
{
    // No input holds enough replies to wrap the ring.
    for (qint32 k = 0; k < logger.LoggerRingIndex; ++k) {
        logger.LoggerLiveRing[k] = EcuBlock {};
        logger.LoggerObdRing[k] = EcuBlock {};
    }
    logger.LoggerRingIndex = 0;
    logger.LoggerRingReady = false;
    logger.LoggerState = LoggerIdle;
    logger.LoggerFile.reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    recordingLogger();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LinkData link;
    fuzz::loadSampleDictionary(link);
    FakeClock clock(1000.0);
    Forms forms;
    LoggerData idle;
    LoggerData& recording = recordingLogger();
    FuzzedDataProvider in(data, size);
    const bool record = in.ConsumeBool();
    if (record) {
        auto file = std::make_unique<QBuffer>();
        file->open(QIODevice::WriteOnly);
        recording.LoggerFile = std::move(file);
        recording.LoggerState = LoggerRecording;
    }
    const qint32 page = in.ConsumeIntegralInRange(-1, 20);
    LoggerSampleRecorder samples {record ? recording : idle, clock, forms, page};
    BlockDecodeContext context {link, samples, {}};
    context.settings.InjectionTimeOffset = in.ConsumeFloatingPoint<float>();
    context.settings.LambdaSmoothing = in.ConsumeIntegralInRange(-2, 12);
    context.settings.PressureSmoothing = in.ConsumeIntegralInRange(-2, 12);

    while (in.remaining_bytes() > 0) {
        const int index = in.ConsumeIntegralInRange(0, EcuBlockCount - 1);
        const std::string bytes = in.ConsumeRandomLengthString(LINK_MAX_ECU_FRAME + 8);
        const QByteArray reply(bytes.data(), static_cast<qsizetype>(bytes.size()));
        EcuBlock& block = link.EcuBlocks[index];
        const qsizetype fields = block.FieldTypes.size();
        block.LastReply = reply;
        DecodeBlockReply(reply, block, context);
        fuzz::require(block.Values.size() == fields && block.FieldPositions.size() == fields,
                      "decoding changed the number of fields");
        fuzz::require(block.SampleTime == 0, "decoding left a sample time");
        checkRoundTrip(block, reply, index);
        if (index == EcuBlockIndex::GasParameters)
            link.RpmFactor = ComputeRpmFactor(blockValueOr(block, 0), blockValueOr(block, 1));

        EcuBlock quiet = block;
        decodeBlockReplyQuietly(reply, quiet, link, context.settings.InjectionTimeOffset);
        fuzz::require(quiet.Values.size() == fields, "the quiet decode changed the number of fields");
    }
    fuzz::require(recording.LoggerRingIndex < LoggerRingSlots, "the ring index passed the last slot");
    emptyUsedSlots(recording);
    return 0;
}
