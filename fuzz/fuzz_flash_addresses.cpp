// Any image text: the S2 addresses it lists, the regions they mark and the
// flash write frames of the image read from it. Every frame is whole (137
// bytes, its XOR last) or absent for a blank block.
#include "fuzz_support.h"

#include "config/firmware_image.h"
#include "config/firmware_update.h"
#include "link/ecu_frame.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::linesOf(fuzz::bytesOf(data, size));
    const QStringList addresses = FlashAddressesOfLines(lines);
    fuzz::require(!addresses.isEmpty(), "no address list");
    for (const QString& a : addresses)
        fuzz::require(a.size() <= 6, "an address longer than six characters");
    FirmwareData firmware;
    firmware.FlashRegions[0] = {0xFF0000, 0xFFFFFF};
    firmware.FirmwareImageSize = 0xFFFF;
    MarkFlashRegions(addresses, firmware.FlashRegions);
    LoadFirmwareImageFromLines(lines, firmware);
    if (firmware.FirmwareImage.isEmpty())
        return 0;
    for (std::int64_t offset = 0; offset <= firmware.FirmwareImageSize; offset += 128) {
        const QByteArray frame = BuildFlashWriteFrame(firmware, 0xFF0000 + offset);
        if (frame.isEmpty())
            continue;
        fuzz::require(frame.size() == 137, "a write frame of the wrong length");
        fuzz::require(quint8(frame[136]) == ComputeXorChecksum(frame.left(136)), "a write frame with a wrong XOR");
    }
    return 0;
}
