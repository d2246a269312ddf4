// MultiAir compensation presets of the lng folder.
#include "fuzz_support.h"

#include "pages/compensation/multiair_section.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(fuzz::bytesOf(data, size));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qint32 value : {-40000, 0, 135, 40000}) {
        QString line = QStringLiteral("unset");
        if (findMultiAirLine(text, value, line))
            fuzz::require(lines.contains(line), "the found vector is no line of the file");
        else
            fuzz::require(line == QStringLiteral("unset"), "a failed search changed its result");
    }
    return 0;
}
