// Fields of a firmware identification as the ECU sends it or an image holds
// it: version, dates, the name's words, and the date comparison of two ids.
#include "fuzz_support.h"

#include "link/firmware_id.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QByteArray id = QByteArray::fromStdString(in.ConsumeRandomLengthString(80));
    const QString text = QString::fromLatin1(QByteArray::fromStdString(in.ConsumeRandomLengthString(120)));
    const QString reference = QString::fromLatin1(QByteArray::fromStdString(in.ConsumeRemainingBytesAsString()));

    FormatFirmwareVersion(id);
    for (const int v : {FirmwareIdMajor(id), FirmwareIdMinor(id), FirmwareIdDay(id), FirmwareIdMonth(id)})
        fuzz::require(v >= 0 && v <= 255, "an identification byte outside 0..255");
    FirmwareIdYear(id);
    for (const bool trim : {false, true}) {
        FirmwareNameThirdWord(id, trim);
        FirmwareNameFourthWord(id, trim);
    }
    if (const std::optional<int> order = CompareFirmwareDates(text, reference))
        fuzz::require(*order >= 0 && *order <= 2, "a date comparison outside 0..2");
    CompareFirmwareDates(reference, text);
    CompareFirmwareDates(QString::fromLatin1(id.toHex().toUpper()), reference);
    return 0;
}
