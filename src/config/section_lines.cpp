/*
 * Judges configuration text by shape alone, before a load uses it. The check of a file reads and
 * splits it, the check of the text walks the lines for section keys, and each hex section's value
 * line goes to the single-line check. That one first asks for hex digits, then for either a bare
 * size or a matching length byte, and last for the section's fixed data size. The first reason
 * found is returned as text, and nothing means no objection.
 */
#include "config/section_lines.h"

#include "config/config_file.h"
#include "base/hex.h"
#include "base/line_reader.h"

#include <QHash>

namespace {

constexpr int HeadBytes = 5;
constexpr int LengthByte = 2;
// The length byte counts every byte of the line but the first two.
constexpr int BytesBesideLength = 2;

// Sections held as bare bytes, used whole.
const QHash<QString, int>& bareSizes()
{
    using namespace ConfigKey;
    static const QHash<QString, int> sizes {
        {TRisultExt, 240}, {TBenzExt, 240}, {TGasExt, 240}, {TIstoExt, 240}, {BitBloccaMappa, 30},
    };
    return sizes;
}

// The data bytes (between the head and the checksum) of the framed sections
// whose shape the ECU's memory fixes.
const QHash<QString, int>& framedDataSizes()
{
    using namespace ConfigKey;
    // Sizes leave out the five head bytes and the checksum: a Map0 line of 110 data bytes is 116
    // bytes long, with 114 in its length byte.
    static const QHash<QString, int> sizes {
        {Map0, 110},    {Map1, 110},    {Map2, 110},     {Map3, 110},    {Map4, 112},
        {VetRpm0, 64},  {VetRpm1, 64},  {VetTinj0, 90},  {VetTinj1, 90}, {ComGas, 32},
        {ComRid, 32},   {RitCom, 32},   {ComPress, 64},  {ComSmag, 64},  {ComMultiAir, 64},
        {Blk5, 16},
    };
    return sizes;
}

bool isHexText(const QString& line)
{
    if (line.size() % 2 != 0)
        return false;
    for (const QChar c : line) {
        const bool digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (!digit)
            return false;
    }
    return true;
}

QString why(const QString& key, const QString& what) { return QStringLiteral("%1 %2").arg(key, what); }

} // namespace

std::optional<QString> UnusableSectionLine(const QString& key, const QString& line)
{
    // Must come before the size checks, which would report an empty line as too short.
    if (line.isEmpty())
        return std::nullopt;
    if (!isHexText(line))
        return why(key, QStringLiteral("is not an even number of hex digits"));
    const QByteArray bytes = HexToBytes(line);
    // Bare sections have no head, so they are settled here; the frame check below would take one
    // of their data bytes for the length.
    const auto bare = bareSizes().constFind(key);
    if (bare != bareSizes().constEnd()) {
        if (bytes.size() != *bare)
            return why(key, QStringLiteral("holds %1 bytes, not %2").arg(bytes.size()).arg(*bare));
        return std::nullopt;
    }
    // Guarantees that the length byte exists and that the data count below cannot be negative.
    if (bytes.size() < HeadBytes + 1)
        return why(key, QStringLiteral("is shorter than a frame's head and checksum"));
    // The cast keeps a length above 127 from reading as negative where char is signed.
    if (quint8(bytes[LengthByte]) + BytesBesideLength != bytes.size())
        return why(key, QStringLiteral("has a length byte that does not match its %1 bytes").arg(bytes.size()));
    const auto fixed = framedDataSizes().constFind(key);
    const int data = int(bytes.size()) - HeadBytes - 1;
    // A framed section without an entry in the table passes with any data size.
    if (fixed != framedDataSizes().constEnd() && data != *fixed)
        return why(key, QStringLiteral("holds %1 data bytes, not %2").arg(data).arg(*fixed));
    return std::nullopt;
}

namespace {

// An empty file has no cut line, so it counts as properly ended.
bool endsWithLineEnd(const QByteArray& bytes)
{
    return bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
}

// Info and Note are known section keys too, but their values need not be hex.
bool isHexSectionKey(const QString& key)
{
    return key != ConfigKey::Info && key != ConfigKey::Note && ConfigFileSectionKeys().contains(key);
}

} // namespace

std::optional<QString> DamagedConfigurationText(const QByteArray& bytes, const QStringList& lines)
{
    if (!endsWithLineEnd(bytes))
        return QStringLiteral("the last line has no line end");
    // A key on the last line is left to the loader, which knows whether it
    // needs the value.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!isHexSectionKey(lines[i]))
            continue;
        if (const std::optional<QString> unusable = UnusableSectionLine(lines[i], lines[i + 1]))
            return unusable;
        ++i; // a value line is never read as a key
    }
    return std::nullopt;
}

std::optional<QString> DamagedConfigurationFile(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes)
        return QStringLiteral("%1 cannot be read").arg(path);
    return DamagedConfigurationText(*bytes, SplitLinesAtCrOrCrLf(DecodeAnsiText(*bytes)));
}
