// Firmware images (S-record lines, plain or in the built-in images' stored
// form) and the flash-region files that lay them out.
#include "fuzz_support.h"

#include "config/firmware_image.h"
#include "base/clock.h"

namespace {

const FirmwareData& sampleRegions(const QString& name)
{
    static FirmwareData hw3;
    static FirmwareData hw5;
    FirmwareData& data = name == QLatin1String("Flash.ini") ? hw3 : hw5;
    if (data.FirmwareImageSize == 0) {
        FakeClock clock(0.0);
        if (!LoadFlashRegions(QStringLiteral(TORVIN_SOURCE_DIR "/install/bin/") + name, data, clock) ||
            data.FirmwareImageSize <= 0)
            fuzz::fail("sample flash regions do not load");
    }
    return data;
}

void loadImage(const QStringList& lines, FirmwareData firmware)
{
    const QByteArray id = LoadFirmwareImageFromLines(lines, firmware);
    if (id == FirmwareLoadFailure()) {
        fuzz::require(firmware.FirmwareImage.isEmpty(), "a failed load kept an image");
        return;
    }
    fuzz::require(id.size() == FirmwareIdLength, "an identity of the wrong length");
    fuzz::require(firmware.FirmwareImage.size() == firmware.FirmwareImageSize + 1, "an image of the wrong size");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QStringList lines = fuzz::linesOf(bytes);
    loadImage(lines, sampleRegions(QStringLiteral("Flash.ini")));
    loadImage(lines, sampleRegions(QStringLiteral("Flash_HW5.ini")));

    // The built-in images' stored form, decoded as far as it goes.
    QStringList decoded;
    for (const QString& line : lines) {
        const std::optional<QString> plain = DecriptaRiga(line);
        if (!plain)
            break;
        decoded.append(*plain);
    }
    if (!decoded.isEmpty())
        loadImage(decoded, sampleRegions(QStringLiteral("Flash_HW5.ini")));

    // The same bytes as a region file, and the image laid out by it.
    FirmwareData regions;
    FakeClock clock(0.0);
    const QString path = fuzz::writeScratch(QStringLiteral("Flash.ini"), bytes);
    if (LoadFlashRegions(path, regions, clock)) {
        for (const FlashRegion& r : regions.FlashRegions)
            IsInFlashRegion(r.start, regions.FlashRegions);
        loadImage(lines, regions);
    }
    return 0;
}
