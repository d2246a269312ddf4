// A configuration file's "[COM_PRESS]" section through its reader, then the
// centring of the table it gives onto a mean pressure from the input.
#include "fuzz_support.h"

#include "pages/calibration/calibration_settings_file.h"
#include "link/ecu_block.h"

#include <cstring>

namespace {

// The dictionary is loaded on the first call only and shared by all later inputs. That holds as
// long as callers leave the link unchanged; the test below edits its own copy of one block.
LinkData& sampleLink()
{
    static LinkData link;
    static bool loaded = false;
    if (!loaded) {
        fuzz::loadSampleDictionary(link);
        loaded = true;
    }
    return link;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes, in the machine's own byte order, become the pressure and the rest the
    // file. A shorter input keeps pressure 0 and goes to the file whole. The copy through memcpy
    // avoids a misaligned read.
    qint32 pressure = 0;
    if (size >= sizeof pressure) {
        std::memcpy(&pressure, data, sizeof pressure);
        data += sizeof pressure;
        size -= sizeof pressure;
    }
    const QString path = fuzz::writeScratch(QStringLiteral("preset.xmx"), fuzz::bytesOf(data, size));
    const LinkData& link = sampleLink();
    EcuBlock block = link.EcuBlocks.value(EcuBlockIndex::PressureCompensation);
    const qsizetype fields = block.Values.size();
    LoadDefaultPressureCompensation(path, block, link);
    fuzz::require(block.Values.size() == fields, "the section changed the table's size");

    // Taken after the file is loaded, so the checks compare centring with the loaded table, not
    // with the dictionary's.
    const QList<qint32> before = block.Values;
    if (!centerPressureAxis(block.Values, pressure)) {
        fuzz::require(block.Values == before, "a table that cannot be centred changed");
        return 0;
    }
    // The last value holds the centre column, 1 to 14, and the one before it the enable flag.
    const qint32 column = block.Values.last();
    fuzz::require(column >= 1 && column < 15, "the centre column is outside the table");
    fuzz::require(block.Values[block.Values.size() - 2] == 1, "the centred table is not enabled");
    // The table starts with 15 pairs, axis point then correction: k = 14 reads values 28 and 29.
    // Centring may move the axis points but not the corrections.
    for (int k = 0; k < 15; ++k) {
        fuzz::require(block.Values[2 * k] >= 0, "an axis point below 0");
        fuzz::require(block.Values[2 * k + 1] == before[2 * k + 1], "a correction changed");
    }
    return 0;
}
