#pragma once

#include "link/ecu_block.h"
#include "link/link_data.h"

#include <QByteArray>

// Settings of the live-data conversions that come from the configuration
// lines and the type tables.
struct LiveDecodeSettings {
    float InjectionTimeOffset = 0.0f; // "[SommaTempoInj_usec]", microseconds
    qint32 LambdaSmoothing = 10;      // "[K_Lambda]", tenths of the newest value
    qint32 PressureSmoothing = 10;    // "[K_Pressure]"
};

// Which decoded reply a logger sample comes from.
enum class LoggerSampleKind { LiveData, ObdData };

// Takes every decoded live and OBD record, with the other of the two as the
// table holds it (either may be missing). The logger implements it and
// samples while it records, so the codec knows nothing of the logger.
class LiveSampleRecorder {
public:
    virtual void recordSample(LoggerSampleKind kind, const EcuBlock* live, const EcuBlock* obd) = 0;

protected:
    ~LiveSampleRecorder() = default;
};

// Everything a decode reads or writes besides the block itself.
struct BlockDecodeContext {
    LinkData& link; // EcuBlocks (blocks 1, 3, 12), FilteredLive, RpmFactor
    LiveSampleRecorder& samples;
    LiveDecodeSettings settings;
};

// A field's type code ("UB", "SB", "UW", "SW", "SL"); any other text is
// Unknown and decodes to nothing.
enum class BlockFieldType : quint8 { Unknown, UB, SB, UW, SW, SL };

BlockFieldType blockFieldTypeOf(const QString& type);

// The type codes of the block's FieldTypes, in order: read once for a block
// decoded many times.
QList<BlockFieldType> blockFieldTypesOf(const EcuBlock& block);

// Fills the block's Values from the reply by its field list and sets its
// SampleTime to 0. The caller stores the reply in LastReply before calling.
// Live data (MessageId 1) also gets its conversions, the smoothed copy
// FilteredLive and, while the logger records, a sample; OBD data (12) a
// sample; production data (5) its cylinder count limited to 4, 6 or 8.
// A field the reply is too short for keeps its previous value.
void DecodeBlockReply(const QByteArray& reply, EcuBlock& block, BlockDecodeContext& context);

// The same field decoding and live-data conversions, without touching
// FilteredLive or the logger: for reading traces back.
void decodeBlockReplyQuietly(const QByteArray& reply, EcuBlock& block, const LinkData& link,
                             float injectionTimeOffset);

// The same with the block's type codes read beforehand by blockFieldTypesOf;
// codes of another length are read again from the block.
void decodeBlockReplyQuietly(const QByteArray& reply, EcuBlock& block, const QList<BlockFieldType>& types,
                             const LinkData& link, float injectionTimeOffset);

// The same for the listed fields only (indices into the block), each with
// its type code; the other fields keep their values. The conversions run
// as after a whole decode.
struct BlockFieldRead {
    qsizetype index = 0;
    BlockFieldType type = BlockFieldType::Unknown;
};
void decodeBlockFieldsQuietly(const QByteArray& reply, EcuBlock& block, const QList<BlockFieldRead>& fields,
                              const LinkData& link, float injectionTimeOffset);

// The data bytes of the block's write frame, the fields in list order.
QByteArray EncodeBlockValues(const EcuBlock& block);

// The values such data bytes carry, read back into the block; a field the
// bytes are too short for keeps its value.
void decodeWrittenValues(const QByteArray& data, EcuBlock& block);

// Whether the field can carry the value as the encoder writes it (after the
// field's scale and rounding), so nothing is wrapped or clamped on the way.
bool fieldHoldsValue(const EcuBlock& block, qsizetype index, qint32 value);

// 15,000,000 x coils / cylinders (block 3 values 0 and 1), or 1 when either
// is above 8 or there are no cylinders. Cylinders come first.
float ComputeRpmFactor(qint32 cylinders, qint32 coils);

// 7,500,000 for injector-signal mode 2 (block 3 value 42), else 15,000,000.
qint32 GetRpmPeriodConstant(qint32 signalMode);
