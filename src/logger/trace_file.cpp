#include "logger/trace_file.h"

#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "startup/hex.h"
#include "startup/numbers.h"
#include "startup/text_file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int ObdTrimFields[] = {30, 34, 38, 42};
// The OBD obdSlots 1..7 of a sample: status words, the four trims, parameter 0.
constexpr int ObdSlotFields[] = {26, 27, 30, 34, 38, 42, 0};
constexpr int LiveEventsEvery = 2001;

const QByteArray LiveMarker("CMD_READ_MEM1");
const QByteArray ObdMarker("CMD_READ_OBD_DATA");
const QByteArray LivePrefix("4201630C00");
const QByteArray ObdPrefix("42015C4400");

struct ReplyLine {
    qint32 time = 0;
    QByteArray frame;
};

qint32 timeOf(const QByteArray& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(v);
}

// The reply line of a record: time, a field, then the reply hex, which must
// begin with the block's prefix, convert to bytes and XOR to 0.
bool acceptedReply(const QByteArray& line, const QByteArray& prefix, ReplyLine& out)
{
    const qsizetype first = line.indexOf(' ');
    if (first <= 0)
        return false;
    const qsizetype second = line.indexOf(' ', first + 1);
    if (second < 0 || second == first + 1)
        return false;
    const QByteArray hex = line.mid(second + 1);
    if (hex.isEmpty() || !hex.startsWith(prefix))
        return false;
    const QByteArray frame = HexToBytes(QString::fromLatin1(hex));
    // A frame without bytes would pass an XOR over nothing.
    if (frame.isEmpty() || TraceFrameXor(frame) != 0)
        return false;
    out.time = timeOf(line.left(first));
    out.frame = frame;
    return true;
}

class TraceSampler {
public:
    TraceSampler(const QList<LoggerChannel>& channels, const LinkData& link, float injectionTimeOffset)
        : channels_(channels), link_(link), offset_(injectionTimeOffset)
    {
        if (EcuBlockIndex::ObdData < link.EcuBlocks.size()) {
            live_ = link.EcuBlocks[EcuBlockIndex::LiveData];
            obd_ = link.EcuBlocks[EcuBlockIndex::ObdData];
        }
        out_.TraceSamples.clear();
        out_.TraceObdSamples.clear();
    }

    // True when the page may let events run now.
    bool addLive(const ReplyLine& reply)
    {
        decodeBlockReplyQuietly(reply.frame, live_, link_, offset_);
        std::array<qint32, 8> values {};
        for (int c = 0; c < LoggerChannelCount && c < channels_.size(); ++c)
            values[c] = blockValueOr(live_, channels_[c].VariableId);
        append(reply.time, values, lastObd_);
        lastValues_ = values;
        ++liveCount_;
        return liveCount_ % LiveEventsEvery == 2 % LiveEventsEvery;
    }

    void addObd(const ReplyLine& reply)
    {
        decodeBlockReplyQuietly(reply.frame, obd_, link_, offset_);
        for (const int i : ObdTrimFields) {
            if (hasBlockValue(obd_, i))
                obd_.Values[i] = roundHalfEvenToInt(obd_.Values[i] * 100.0 / 128.0 - 100.0);
        }
        std::array<qint32, 8> obdSlots {};
        for (int s = 0; s < 7; ++s)
            obdSlots[s] = blockValueOr(obd_, ObdSlotFields[s]);
        lastObd_ = obdSlots;
        append(reply.time, lastValues_, lastObd_);
    }

    TraceArrays take()
    {
        if (out_.TraceSamples.isEmpty())
            return TraceArrays {};
        return std::move(out_);
    }

private:
    void append(qint32 time, const std::array<qint32, 8>& values, const std::array<qint32, 8>& obd)
    {
        out_.TraceSamples.append(time);
        out_.TraceObdSamples.append(time);
        for (int s = 0; s < 8; ++s) {
            out_.TraceSamples.append(values[s]);
            out_.TraceObdSamples.append(obd[s]);
        }
    }

    const QList<LoggerChannel>& channels_;
    const LinkData& link_;
    float offset_;
    EcuBlock live_;
    EcuBlock obd_;
    std::array<qint32, 8> lastValues_ {};
    std::array<qint32, 8> lastObd_ {};
    qint64 liveCount_ = 0;
    TraceArrays out_;
};

QList<QByteArray> crlfLines(const QByteArray& content)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (true) {
        const qsizetype end = content.indexOf("\r\n", from);
        if (end < 0) {
            lines.append(content.mid(from));
            return lines;
        }
        lines.append(content.mid(from, end - from));
        from = end + 2;
    }
}

void reportWidth(TraceProgress* progress, float width)
{
    if (progress != nullptr && progress->setWidth)
        progress->setWidth(width);
}

} // namespace

quint8 TraceFrameXor(const QByteArray& frame)
{
    quint8 x = 0;
    for (const char c : frame)
        x ^= static_cast<quint8>(c);
    return x;
}

TraceArrays traceSamplesOf(const QByteArray& content, const QList<LoggerChannel>& channels, const LinkData& link,
                           float injectionTimeOffset, TraceProgress* progress)
{
    const QList<QByteArray> lines = crlfLines(content);
    const qsizetype last = lines.size() - 1;
    const float step = progress != nullptr && last > 0 ? progress->width / float(last) : 0.0f;
    reportWidth(progress, 0.0f);
    TraceSampler sampler(channels, link, injectionTimeOffset);
    ReplyLine reply;
    for (qsizetype i = 0; i + 2 <= last; ++i) {
        const QByteArray& marker = lines[i];
        if (marker == LiveMarker) {
            if (acceptedReply(lines[i + 2], LivePrefix, reply) && sampler.addLive(reply) && progress != nullptr) {
                // The shape is only seen when events run, so it is moved then.
                reportWidth(progress, step * float(i));
                if (progress->pumpEvents)
                    progress->pumpEvents();
            }
        } else if (marker == ObdMarker) {
            if (acceptedReply(lines[i + 2], ObdPrefix, reply))
                sampler.addObd(reply);
        }
    }
    reportWidth(progress, step * float(std::max<qsizetype>(0, last - 2)));
    return sampler.take();
}

bool ReadTraceFile(TraceArrays& arrays, const QString& path, const QList<LoggerChannel>& channels,
                   const LinkData& link, float injectionTimeOffset, bool& readBusy, TraceProgress* progress)
{
    if (readBusy)
        return false;
    readBusy = true;
    QFile file(path);
    TraceArrays read;
    if (file.open(QIODevice::ReadOnly))
        read = traceSamplesOf(file.readAll(), channels, link, injectionTimeOffset, progress);
    arrays = std::move(read);
    readBusy = false;
    return true;
}

bool CopyLoggerFile(const QString& source, const QString& destination, TraceProgress* progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = crlfLines(in.readAll());
    in.close();
    // The last CR LF ends the last line; it starts none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const qsizetype n = std::max<qsizetype>(1, lines.size() - 1);
    const float step = progress != nullptr ? float(qint64(roundHalfEven(progress->width)) / n) : 0.0f;
    reportWidth(progress, step);
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    out.write(text);
    reportWidth(progress, step * float(lines.size()));
    return out.commit();
}
