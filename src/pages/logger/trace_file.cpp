#include "pages/logger/trace_file.h"

#include "base/file_helpers.h"
#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "base/numbers.h"
#include "base/text_file.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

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
constexpr int FrameLengthByte = 2; // the bytes after it up to the checksum, plus 1

// One line of the trace's bytes, without its CR LF.
using TraceLine = std::string_view;

struct ReplyLine {
    qint32 time = 0;
    QByteArray frame; // reused from record to record
};

qint32 timeOf(TraceLine text)
{
    // Plain digits, the usual case, without the general conversion.
    if (!text.empty() && text.size() <= 9) {
        qint64 v = 0;
        bool digits = true;
        for (const char c : text) {
            digits = digits && c >= '0' && c <= '9';
            v = v * 10 + (c - '0');
        }
        if (digits)
            return qint32(v);
    }
    bool ok = false;
    const qlonglong v = QByteArray::fromRawData(text.data(), qsizetype(text.size())).toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(v);
}

// A hex digit's value; only meaningful where notHexDigit is 0.
Q_ALWAYS_INLINE quint8 hexValueOf(quint8 c)
{
    return quint8((c & 0x0F) + 9 * (c >> 6));
}

// 1 for any character but 0-9, A-F and a-f.
Q_ALWAYS_INLINE quint8 notHexDigit(quint8 c)
{
    const quint8 digit = quint8(c - '0');
    const quint8 letter = quint8((c | 0x20) - 'a');
    return quint8(digit >= 10) & quint8(letter >= 6);
}

// The bytes of hex text as HexToBytes gives them (an odd length reads a
// leading 0), into frame, with their XOR; false when a character is not a
// hex digit. The digits are checked once at the end and the loop has no
// table and no branch per byte, so the compiler can vectorise it.
bool hexFrameInto(TraceLine hex, QByteArray& frame, quint8& xorOfBytes)
{
    quint8 x = 0;
    quint8 notHex = 0;
    const bool odd = hex.size() % 2 != 0;
    frame.resize(qsizetype((hex.size() + 1) / 2));
    quint8* out = reinterpret_cast<quint8*>(frame.data());
    const auto* in = reinterpret_cast<const quint8*>(hex.data());
    if (odd) {
        notHex |= notHexDigit(*in);
        const quint8 lo = hexValueOf(*in++);
        *out++ = lo;
        x = lo;
    }
    const size_t pairs = hex.size() / 2;
    for (size_t k = 0; k < pairs; ++k) {
        const quint8 hi = in[2 * k];
        const quint8 lo = in[2 * k + 1];
        notHex |= notHexDigit(hi) | notHexDigit(lo);
        const quint8 byte = quint8((hexValueOf(hi) << 4) | (hexValueOf(lo) & 0x0F));
        out[k] = byte;
        x ^= byte;
    }
    if (notHex != 0)
        return false;
    xorOfBytes = x;
    return true;
}

// The reply line of a record: time, a field, then the reply hex, which must
// begin with the block's prefix, convert to bytes, XOR to 0 and be as long as
// its length byte says.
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
    // A cut frame would repeat the previous sample's values as its own.
    if (out.frame.size() != qsizetype(quint8(out.frame[FrameLengthByte])) + 2)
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
    TraceSampler(const QList<LoggerChannel>& channels, const LinkData& link, float injectionTimeOffset)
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

void reportWidth(TraceProgress* progress, float width)
{
    if (progress != nullptr && progress->setWidth)
        progress->setWidth(width);
}

enum class Marker : quint8 { None, Live, Obd };

Marker markerOf(TraceLine line)
{
    return line == LiveMarker ? Marker::Live : line == ObdMarker ? Marker::Obd : Marker::None;
}

// Takes a trace's lines in order; a marker line's record is judged when the
// line two after it arrives, so the lines need not all be held at once.
class TraceLineReader {
public:
    // lineCount is only needed for the progress shape.
    TraceLineReader(TraceSampler& sampler, TraceProgress* progress, qsizetype lineCount)
        : sampler_(sampler), progress_(progress)
    {
        const qsizetype last = lineCount - 1;
        step_ = progress != nullptr && last > 0 ? progress->width / float(last) : 0.0f;
        reportWidth(progress_, 0.0f);
    }

    void take(TraceLine line)
    {
        if (twoBack_ == Marker::Live) {
            if (acceptedReply(line, LivePrefix, reply_) && sampler_.addLive(reply_) && progress_ != nullptr) {
                // The shape is only seen when events run, so it is moved then.
                reportWidth(progress_, step_ * float(index_ - 2));
                if (progress_->pumpEvents)
                    progress_->pumpEvents();
            }
        } else if (twoBack_ == Marker::Obd) {
            if (acceptedReply(line, ObdPrefix, reply_))
                sampler_.addObd(reply_);
        }
        twoBack_ = oneBack_;
        oneBack_ = markerOf(line);
        ++index_;
    }

    void finish() { reportWidth(progress_, step_ * float(std::max<qsizetype>(0, index_ - 3))); }

private:
    TraceSampler& sampler_;
    TraceProgress* progress_;
    float step_ = 0.0f;
    qsizetype index_ = 0;
    Marker oneBack_ = Marker::None;
    Marker twoBack_ = Marker::None;
    ReplyLine reply_;
};

// Hands every line of [from, end) that a CR LF ends to onLine, without the
// CR LF; returns where the unended rest begins.
template <typename OnLine>
const char* forEachEndedLine(const char* from, const char* end, OnLine&& onLine)
{
    const char* lineStart = from;
    const char* p = from;
    while (p < end) {
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (nl == nullptr)
            break;
        if (nl > lineStart && nl[-1] == '\r') {
            onLine(TraceLine(lineStart, size_t(nl - 1 - lineStart)));
            lineStart = nl + 1;
        }
        p = nl + 1;
    }
    return lineStart;
}

// Judges the records as the reader does, without decoding them.
class RecordFinder {
public:
    void take(TraceLine line)
    {
        if (!found_ && twoBack_ != Marker::None)
            found_ = acceptedReply(line, twoBack_ == Marker::Live ? LivePrefix : ObdPrefix, reply_);
        twoBack_ = oneBack_;
        oneBack_ = markerOf(line);
    }
    bool found() const { return found_; }

private:
    Marker oneBack_ = Marker::None;
    Marker twoBack_ = Marker::None;
    ReplyLine reply_;
    bool found_ = false;
};

qsizetype crlfLineCount(const QByteArray& content)
{
    qsizetype n = 1;
    forEachEndedLine(content.constData(), content.constData() + content.size(), [&n](TraceLine) { ++n; });
    return n;
}

// Bytes read at a time from a trace file: small enough to stay in the cache.
constexpr qsizetype TraceChunkBytes = 128 * 1024;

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
    TraceSampler sampler(channels, link, injectionTimeOffset);
    TraceLineReader reader(sampler, progress, progress != nullptr ? crlfLineCount(content) : 0);
    const char* end = content.constData() + content.size();
    const char* rest = forEachEndedLine(content.constData(), end, [&reader](TraceLine line) { reader.take(line); });
    reader.take(TraceLine(rest, size_t(end - rest)));
    reader.finish();
    return sampler.take();
}

namespace {

// Hands every line of the device's bytes to onLine, read chunkBytes at a
// time into one buffer (a longer line grows it), until done() holds after a
// chunk or the bytes end.
template <typename OnLine, typename Done>
void forEachLineOf(QIODevice& in, qsizetype chunkBytes, OnLine&& onLine, Done&& done)
{
    QByteArray buffer(std::max<qsizetype>(2, chunkBytes), Qt::Uninitialized);
    qsizetype kept = 0; // the unended line at the buffer's start
    while (!done()) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 n = in.read(buffer.data() + kept, buffer.size() - kept);
        if (n <= 0)
            break;
        const char* begin = buffer.constData();
        const char* end = begin + kept + n;
        const char* rest = forEachEndedLine(begin, end, onLine);
        kept = qsizetype(end - rest);
        std::memmove(buffer.data(), rest, size_t(kept));
    }
    onLine(TraceLine(buffer.constData(), size_t(kept)));
}

} // namespace

TraceArrays traceSamplesOf(QIODevice& in, const QList<LoggerChannel>& channels, const LinkData& link,
                           float injectionTimeOffset, qsizetype chunkBytes)
{
    TraceSampler sampler(channels, link, injectionTimeOffset);
    TraceLineReader reader(sampler, nullptr, 0);
    forEachLineOf(in, chunkBytes, [&reader](TraceLine line) { reader.take(line); }, [] { return false; });
    reader.finish();
    return sampler.take();
}

bool holdsTraceRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    RecordFinder finder;
    forEachLineOf(file, TraceChunkBytes, [&finder](TraceLine line) { finder.take(line); },
                  [&finder] { return finder.found(); });
    return finder.found();
}

bool ReadTraceFile(TraceArrays& arrays, const QString& path, const QList<LoggerChannel>& channels,
                   const LinkData& link, float injectionTimeOffset, bool& readBusy, TraceProgress* progress)
{
    if (readBusy)
        return false;
    readBusy = true;
    QFile file(path);
    TraceArrays read;
    // The progress shape needs the line count first, so then the whole file is read at once.
    if (progress != nullptr && file.open(QIODevice::ReadOnly))
        read = traceSamplesOf(wholeFile(file), channels, link, injectionTimeOffset, progress);
    else if (progress == nullptr && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        read = traceSamplesOf(file, channels, link, injectionTimeOffset, TraceChunkBytes);
    arrays = std::move(read);
    readBusy = false;
    return true;
}

bool CopyLoggerFile(const QString& source, const QString& destination, TraceProgress* progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = in.readAll();
    // A read that broke off gives no bytes or some: either would be saved
    // as the whole recording.
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    QList<QByteArray> lines = crlfLines(content);
    // The last CR LF ends the last line; it starts none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const qsizetype n = std::max<qsizetype>(1, lines.size() - 1);
    const float step = progress != nullptr ? float(qint64(roundHalfEven(progress->width)) / n) : 0.0f;
    reportWidth(progress, step);
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    if (!SaveFileBytes(destination, text))
        return false;
    reportWidth(progress, step * float(lines.size()));
    return true;
}
