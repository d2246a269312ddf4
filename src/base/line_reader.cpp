/*
 * Reads files as bytes, decodes them from the ANSI code page and cuts the text into lines.
 * ReadAnsiLines chains these steps: a file that cannot be opened comes through as nullopt, while
 * an empty file gives an empty list.
 */
#include "base/line_reader.h"

#include "base/file_helpers.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr qsizetype LfOnlyFirstLineLimit = 1000;
constexpr const char* AnsiCodecName = "windows-1252";
}

QStringList SplitLinesAtCrOrCrLf(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Each search starts behind the last line end, so "a\r\nb\rc" gives "a", "b" and "c", and two
    // CRs in a row give an empty line.
    for (qsizetype end = text.indexOf(u'\r'); end >= 0; end = text.indexOf(u'\r', start)) {
        lines.append(text.mid(start, end - start));
        start = end + 1;
        if (start < n && text[start] == u'\n')
            ++start;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList SplitLinesAtCrOrCrLfWithLfFallback(const QString& text)
{
    QStringList lines = SplitLinesAtCrOrCrLf(text);
    // A first line of exactly 1000 characters still stays whole.
    if (lines.isEmpty() || lines.first().size() <= LfOnlyFirstLineLimit)
        return lines;
    // The long line is taken out of the list here, so its pieces can go in front of the remaining
    // lines without repeating it.
    QStringList pieces = lines.takeFirst().split(QLatin1Char('\n'));
    // A final LF ends the last line; it does not start an empty one.
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces + lines;
}

QString DecodeAnsiText(const QByteArray& bytes)
{
    QStringDecoder decoder(AnsiCodecName);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray EncodeAnsiText(const QString& text)
{
    QStringEncoder encoder(AnsiCodecName);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!OpenRegularFileForReading(file))
        return std::nullopt;
    return file.readAll();
}

std::optional<QStringList> ReadAnsiLines(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return SplitLinesAtCrOrCrLf(DecodeAnsiText(*bytes));
}
