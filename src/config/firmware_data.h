#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// One flash region, both ends inclusive; start or end 0 marks an empty entry.
struct FlashRegion {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

inline constexpr int FlashRegionCount = 14;
using FlashRegionTable = std::array<FlashRegion, FlashRegionCount>;

// The program's own firmware image and the identity read from it.
struct FirmwareData {
    FlashRegionTable FlashRegions {};
    // End of the last region read minus start of the first.
    std::int64_t FirmwareImageSize = 0;
    // Flash contents from the start of region 0; empty after a failed load,
    // so a half-read image can never be flashed.
    QByteArray FirmwareImage;
    // Kept between loads: an image without the key uses the last address given.
    QString FirmwareIdAddress = QStringLiteral("00FFE000");
    // 38 bytes of the image at FirmwareIdAddress, or 36 "0" when no image loads.
    QByteArray ReferenceFirmwareId;
    // The image or region file the last load refused; empty when it loaded
    // or the lines came from the built-in image.
    QString RefusedImagePath;
    // What the page said at the end of the last update, until an image is
    // read sound again: a file damaged since does not hide it.
    QString LastUpdateOutcome;
};
