// DecodePidValue with any dictionary entry and any raw bytes: the first four
// bytes are the raw value, the rest an entry's text.
#include "fuzz_support.h"

#include "pages/scantool/pid_decoding.h"
#include "base/line_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QByteArray raw = bytes.left(4).leftJustified(4, '\0');
    const QString entryText = DecodeAnsiText(bytes.mid(4));
    const PidTable table = ReadPidDictionaryText(QStringLiteral("[E]\r\n") + entryText, QLocale::c()).table;
    for (qsizetype i = -1; i <= table.size(); ++i) {
        for (qint32 column : {-1, 0, 1, 4}) {
            DecodePidValue(table, i, raw, column, QLocale::c());
            DecodePidValue(table, i, raw, column, QLocale(QLocale::German));
        }
        PidUnitText(table, i);
    }
    for (qsizetype start = -1; start < 6; ++start)
        FormatPidDtcText(raw, start);
    return 0;
}
