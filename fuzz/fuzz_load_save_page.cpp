// The load/save page's readers of outside text: a saved file's note and the
// vehicle fields split out of a file name, with the name checks.
#include "fuzz_support.h"

#include "config/load_save_page.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = fuzz::bytesOf(data, size);
    const QStringList lines = fuzz::linesOf(content);
    const QString note = ReadArchiveNote(lines);
    fuzz::require(note.size() <= content.size() * 2 + 2 * lines.size(), "the note is longer than the file");
    ReadFirstNoteLine(lines);
    const QString name = QString::fromLatin1(content);
    const std::array<QString, 4> parts = SplitConfigName(name);
    for (const QString& part : parts)
        fuzz::require(!part.contains(QLatin1Char('_')), "a field kept a separator");
    if (IsPlainFileName(name))
        fuzz::require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1String("..")), "a path passed as a name");
    FilterSavedFiles(lines, name.left(8), QStringLiteral("cmx"));
    return 0;
}
