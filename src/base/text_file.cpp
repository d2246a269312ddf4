/*
 * Reads line-based files in plain or scrambled form. The readers share readFileLines, which
 * decodes the bytes and splits them at CR LF; the scrambled form is then decoded line by line with
 * ScrambledForm. ReadDataFileLines tests the header first and hands the path to the matching
 * reader, which reads the file anew.
 */
#include "base/text_file.h"

#include "base/file_helpers.h"
#include "base/line_reader.h"
#include "base/scrambled_form.h"

#include <QFile>

namespace {

const QString kMessageTitle = QStringLiteral("FileExist");

std::optional<QStringList> readFileLines(const QString& path)
{
    if (!FileExists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SplitFileLines(DecodeAnsiText(file.readAll()));
}

void showFileMessage(UserPrompts& prompts, const QString& text)
{
    prompts.showMessage(kMessageTitle, text, UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
}

} // namespace

QStringList SplitFileLines(const QString& content)
{
    // Splitting empty text would give one empty line instead of none.
    if (content.isEmpty())
        return {};
    return content.split(QStringLiteral("\r\n"));
}

bool IsScrambledTextFile(const QString& path, Clock& clock)
{
    const std::optional<QStringList> lines = readFileLines(path);
    if (!lines)
        return false;
    // Events run before the empty check, so an empty file pumps them too; a file that cannot be
    // read returns without doing so.
    clock.pumpEvents();
    if (lines->isEmpty())
        return false;
    const std::optional<QString> header = ScrambledForm::decodeLine(lines->first());
    return header && *header == ScrambledForm::MarkerWord;
}

QStringList ReadScrambledTextFile(const QString& path, Clock& clock, UserPrompts& prompts)
{
    const std::optional<QStringList> lines = readFileLines(path);
    if (!lines)
        return {};
    clock.pumpEvents();
    // An empty file gets an empty header, which differs from the marker word and so leads to the
    // same message as a wrong one.
    const std::optional<QString> header = lines->isEmpty() ? QString() : ScrambledForm::decodeLine(lines->first());
    if (header != ScrambledForm::MarkerWord) {
        showFileMessage(prompts, QStringLiteral("HEADER WRONG "));
        return {};
    }
    QStringList plain;
    // The header matched, so there is at least one line and the size cannot go below 0.
    plain.reserve(lines->size() - 1);
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const std::optional<QString> line = ScrambledForm::decodeLine(lines->at(i));
        if (!line) {
            // A damaged line would turn into characters nobody wrote; keep
            // what came before it and say where the file is damaged.
            showFileMessage(prompts, QStringLiteral("LINE WRONG %1").arg(i + 1));
            break;
        }
        // Each group holds one byte of the plain file, in the same code page.
        plain.append(DecodeAnsiText(line->toLatin1()));
    }
    return plain;
}

QStringList ReadPlainTextFile(const QString& path)
{
    return readFileLines(path).value_or(QStringList());
}

std::optional<QStringList> ReadDataFileLines(const QString& path, Clock& clock, UserPrompts& prompts)
{
    if (!FileExists(path))
        return std::nullopt;
    // The test reads the whole file and runs events; a scrambled file then has both done a second
    // time.
    if (IsScrambledTextFile(path, clock))
        return ReadScrambledTextFile(path, clock, prompts);
    return ReadPlainTextFile(path);
}
