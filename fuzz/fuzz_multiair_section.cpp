// MultiAir compensation presets of the lng folder, and the reader's fallback
// to the default preset's line when the preset gives none.
#include "fuzz_support.h"

#include "editions/edition.h"
#include "pages/compensation/multiair_section.h"
#include "base/clock.h"
#include "base/line_reader.h"
#include "program/program_state.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromLatin1(bytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qint32 value : {-40000, 0, 135, 40000}) {
        QString line = QStringLiteral("unset");
        if (findMultiAirLine(text, value, line))
            fuzz::require(lines.contains(line), "the found vector is no line of the file");
        else
            fuzz::require(line == QStringLiteral("unset"), "a failed search changed its result");
    }

    // The same bytes as the preset and as the default preset: whatever the
    // reader returns comes from that one file, or is "". The default preset is
    // read as ANSI text, the preset itself byte for byte.
    static const Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    const QString path = fuzz::writeScratch(QStringLiteral("preset.ini"), bytes);
    state.startup.config.DefaultLpgPresetPath = path;
    state.startup.config.DefaultCngPresetPath = path;
    for (qint32 value : {0, 135, 40000}) {
        const QString line = ReadMultiAirSection(state, value, path);
        fuzz::require(line.isEmpty() || text.contains(line) || DecodeAnsiText(bytes).contains(line),
                      "the reader returned a text the file does not hold");
    }
    return 0;
}
