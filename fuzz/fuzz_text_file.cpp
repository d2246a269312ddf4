// The data-file readers: plain and scrambled text, and the line splits the
// configuration-file and dictionary readers use.
#include "fuzz_support.h"

#include "base/line_reader.h"
#include "base/scrambled_form.h"
#include "base/text_file.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The readers take a path, so the same scratch file is rewritten for every input.
    const QString path = fuzz::writeScratch(QStringLiteral("data.ini"), bytes);
    FakeClock clock(1000.0);
    SilentPrompts prompts;

    const QStringList plain = ReadPlainTextFile(path);
    // The expected lines come from the bytes in memory, independent of the file reading.
    fuzz::require(plain == SplitFileLines(DecodeAnsiText(bytes)), "the plain reader lost or changed lines");

    const bool scrambled = IsScrambledTextFile(path, clock);
    const QStringList decoded = ReadScrambledTextFile(path, clock, prompts);
    if (!scrambled)
        fuzz::require(decoded.isEmpty(), "lines decoded from a file without the scrambled header");
    // The decoded form must be at least one line shorter than the stored one: 5 stored lines allow
    // at most 4. The lower bound of 1 lets an empty file pass with no lines.
    fuzz::require(decoded.size() < std::max<qsizetype>(plain.size(), 1), "more decoded lines than stored ones");

    const std::optional<QStringList> lines = ReadDataFileLines(path, clock, prompts);
    fuzz::require(lines.has_value(), "an existing file read as missing");
    fuzz::require(*lines == (scrambled ? decoded : plain), "the data-file reader chose the wrong form");

    // Lines are decoded one by one whether or not the file has the scrambled header, so the
    // decoder also meets lines the whole-file reader would turn away. A line that does not decode
    // is skipped, and the limit of 64 bounds the work per input.
    for (qsizetype i = 0; i < std::min<qsizetype>(plain.size(), 64); ++i) {
        if (const std::optional<QString> line = ScrambledForm::decodeLine(plain[i]))
            for (const QChar c : *line)
                fuzz::require(c.unicode() <= ScrambledForm::HighestCode, "decoded a character above the highest code");
    }

    const QString text = DecodeAnsiText(bytes);
    SplitLinesAtCrOrCrLf(text);
    // Only has to return; its result is not compared, unlike the plain split's below.
    SplitLinesAtCrOrCrLfWithLfFallback(text);
    const std::optional<QStringList> ansi = ReadAnsiLines(path);
    fuzz::require(ansi.has_value() && *ansi == SplitLinesAtCrOrCrLf(text), "the ANSI reader disagrees with its split");
    return 0;
}
