#include "logger/trace_file.h"

#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "startup/numbers.h"
#include "startup/text_file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr int ObdTrimFields[] = {30, 34, 38, 42};
// The OBD obdSlots 1..7 of a sample: status words, the four trims, parameter 0.
constexpr int ObdSlotFields[] = {26, 27, 30, 34, 38, 42, 0};
constexpr int LiveEventsEvery = 2001;
constexpr int LiveStatusField = 37;

constexpr std::string_view LiveMarker("CMD_READ_MEM1");
constexpr std::string_view ObdMarker("CMD_READ_OBD_DATA");
constexpr std::string_view LivePrefix("4201630C00");
constexpr std::string_view ObdPrefix("42015C4400");

// One line of the trace's bytes, without its CR LF.
using TraceLine = std::string_view;

struct ReplyLine {
    qint32 time = 0;
    QByteArray frame; // reused from record to record
};

qint32 timeOf(TraceLine text)
{
    bool ok = false;
    const qlonglong v = QByteArray::fromRawData(text.data(), qsizetype(text.size())).toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(v);
}

// A hex digit's value, or NotHexDigit for any other character.
constexpr quint8 NotHexDigit = 0x10;

constexpr std::array<quint8, 256> hexDigits()
{
    std::array<quint8, 256> d {};
    for (int c = 0; c < 256; ++c)
        d[c] = c >= '0' && c <= '9' ? quint8(c - '0')
             : c >= 'A' && c <= 'F' ? quint8(c - 'A' + 10)
             : c >= 'a' && c <= 'f' ? quint8(c - 'a' + 10)
                                    : NotHexDigit;
    return d;
}
constexpr std::array<quint8, 256> HexDigits = hexDigits();

quint8 hexDigitOf(char c)
{
    return HexDigits[static_cast<quint8>(c)];
}

// The bytes of hex text as HexToBytes gives them (an odd length reads a
// leading 0), into frame, with their XOR; false when a character is not a
// hex digit. The digits are checked once at the end, so the loop has no
// branch per byte.
bool hexFrameInto(TraceLine hex, QByteArray& frame, quint8& xorOfBytes)
{
    quint8 x = 0;
    quint8 notHex = 0;
    const bool odd = hex.size() % 2 != 0;
    frame.resize(qsizetype((hex.size() + 1) / 2));
    char* out = frame.data();
    const char* in = hex.data();
    const char* const end = in + hex.size();
    if (odd) {
        const quint8 lo = hexDigitOf(*in++);
        notHex |= lo;
        *out++ = static_cast<char>(lo);
        x = lo;
    }
    for (; in + 1 < end; in += 2) {
        const quint8 hi = hexDigitOf(in[0]);
        const quint8 lo = hexDigitOf(in[1]);
        notHex |= hi | lo;
        const quint8 byte = quint8((hi << 4) | (lo & 0x0F));
        *out++ = static_cast<char>(byte);
        x ^= byte;
    }
    if (notHex & NotHexDigit)
        return false;
    xorOfBytes = x;
    return true;
}

// The reply line of a record: time, a field, then the reply hex, which must
// begin with the block's prefix, convert to bytes and XOR to 0.
bool acceptedReply(TraceLine line, std::string_view prefix, ReplyLine& out)
{
    const size_t first = line.find(' ');
    if (first == TraceLine::npos || first == 0)
        return false;
    const size_t second = line.find(' ', first + 1);
    if (second == TraceLine::npos || second == first + 1)
        return false;
    const TraceLine hex = line.substr(second + 1);
    if (hex.empty() || !hex.starts_with(prefix))
        return false;
    // A frame without bytes would pass an XOR over nothing.
    quint8 x = 0;
    if (!hexFrameInto(hex, out.frame, x) || out.frame.isEmpty() || x != 0)
        return false;
    out.time = timeOf(line.substr(0, first));
    return true;
}

// The fields of a block in `read`, with their type codes; the other
// fields' values are set to 0, so the decoder's conversions leave
// them at 0. A sample reads nothing else, and no conversion of a field it
// reads depends on a field outside the set, so the samples are those of
// a whole decode.
QList<BlockFieldRead> readOnly(EcuBlock& block, const QList<int>& read)
{
    const QList<BlockFieldType> types = blockFieldTypesOf(block);
    QList<BlockFieldRead> fields;
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (read.contains(int(i)))
            fields.append({i, types[i]});
        else if (hasBlockValue(block, i))
            block.Values[i] = 0;
    }
    return fields;
}

class TraceSampler {
public:
    TraceSampler(const QList<LoggerChannel>& channels, const LinkData& link, float injectionTimeOffset,
                 qsizetype records)
        : channels_(channels), link_(link), offset_(injectionTimeOffset)
    {
        if (EcuBlockIndex::ObdData < link.EcuBlocks.size()) {
            live_ = link.EcuBlocks[EcuBlockIndex::LiveData];
            obd_ = link.EcuBlocks[EcuBlockIndex::ObdData];
        }
        // The rpm and the map point are converted or zeroed by the status flags.
        QList<int> liveRead {LiveStatusField};
        for (int c = 0; c < LoggerChannelCount && c < channels_.size(); ++c)
            liveRead.append(channels_[c].VariableId);
        liveFields_ = readOnly(live_, liveRead);
        obdFields_ = readOnly(obd_, QList<int>(std::begin(ObdSlotFields), std::end(ObdSlotFields)));
        out_.TraceSamples.clear();
        out_.TraceObdSamples.clear();
        out_.TraceSamples.reserve(records * TraceSampleSize);
        out_.TraceObdSamples.reserve(records * TraceSampleSize);
    }

    // True when the page may let events run now.
    bool addLive(const ReplyLine& reply)
    {
        decodeBlockFieldsQuietly(reply.frame, live_, liveFields_, link_, offset_);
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
        decodeBlockFieldsQuietly(reply.frame, obd_, obdFields_, link_, offset_);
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
        appendSample(out_.TraceSamples, time, values);
        appendSample(out_.TraceObdSamples, time, obd);
    }

    static void appendSample(QList<qint32>& samples, qint32 time, const std::array<qint32, 8>& row)
    {
        const qsizetype at = samples.size();
        samples.resize(at + TraceSampleSize);
        qint32* out = samples.data() + at;
        out[0] = time;
        std::copy(row.begin(), row.end(), out + 1);
    }

    const QList<LoggerChannel>& channels_;
    const LinkData& link_;
    float offset_;
    EcuBlock live_;
    EcuBlock obd_;
    QList<BlockFieldRead> liveFields_;
    QList<BlockFieldRead> obdFields_;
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

// The same lines as views into content, which must outlive them.
std::vector<TraceLine> crlfLineViews(const QByteArray& content)
{
    const std::string_view text(content.constData(), size_t(content.size()));
    std::vector<TraceLine> lines;
    size_t from = 0;
    while (true) {
        const size_t end = text.find("\r\n", from);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
}

// The file's bytes in a buffer of exactly its size: readAll would reserve
// room to grow, which for a long trace means fresh pages from the system.
QByteArray wholeFile(QFile& file)
{
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        return file.readAll();
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(content.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    content.truncate(qsizetype(got));
    // A file that grew meanwhile: the rest as readAll gives it.
    if (got == size && !file.atEnd())
        content += file.readAll();
    return content;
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
    const std::vector<TraceLine> lines = crlfLineViews(content);
    const qsizetype last = qsizetype(lines.size()) - 1;
    const float step = progress != nullptr && last > 0 ? progress->width / float(last) : 0.0f;
    reportWidth(progress, 0.0f);
    // At most one sample per marker line: the arrays grow once.
    const qsizetype markers = std::count_if(lines.begin(), lines.end(),
                                            [](TraceLine l) { return l == LiveMarker || l == ObdMarker; });
    TraceSampler sampler(channels, link, injectionTimeOffset, markers);
    ReplyLine reply;
    for (qsizetype i = 0; i + 2 <= last; ++i) {
        const TraceLine marker = lines[size_t(i)];
        if (marker == LiveMarker) {
            if (acceptedReply(lines[size_t(i + 2)], LivePrefix, reply) && sampler.addLive(reply) && progress != nullptr) {
                // The shape is only seen when events run, so it is moved then.
                reportWidth(progress, step * float(i));
                if (progress->pumpEvents)
                    progress->pumpEvents();
            }
        } else if (marker == ObdMarker) {
            if (acceptedReply(lines[size_t(i + 2)], ObdPrefix, reply))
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
        read = traceSamplesOf(wholeFile(file), channels, link, injectionTimeOffset, progress);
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
