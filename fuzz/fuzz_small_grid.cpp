// Any 12 x 12 grid texts through the simplified map's rebuild: it either
// writes a whole map or leaves the old one with its one message.
#include "fuzz_support.h"

#include "link/map_data.h"
#include "pages/map/map_interpolation.h"
#include "recording_prompts.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList texts = QString::fromLatin1(fuzz::bytesOf(data, size)).split(QLatin1Char('\t'));
    SmallGridTexts grid;
    // Fills the grid row by row: with 12 columns, text 13 lands in row 1, column 1. Missing texts
    // become empty cells and texts past the last cell are ignored, so any input gives a complete
    // grid.
    for (int n = 0; n < SmallGridSize * SmallGridSize; ++n)
        grid[n / SmallGridSize][n % SmallGridSize] = n < texts.size() ? texts[n] : QString();
    // The map starts as a copy of this known pattern, so the refusal check below can compare every
    // byte.
    const QByteArray before(FuelMapLength, '\x5A');
    QByteArray map = before;
    RecordingPrompts prompts;
    const bool written = CaricaGrigliaInMatrice(grid, map, 1, prompts, QStringLiteral("fuzz"));
    fuzz::require(map.size() == FuelMapLength, "the map changed its size");
    if (written) {
        fuzz::require(prompts.shown.isEmpty(), "a written map showed a message");
        for (int t = 0; t < FuelMapRows; ++t)
            fuzz::require(map[fuelMapIndex(t, 23)] == map[fuelMapIndex(t, 22)], "the last column is no copy");
    } else {
        // A refusal has to come before the first write to the map: one cell stored ahead of it
        // would fail here, and so would a second message.
        fuzz::require(map == before && prompts.shown.size() == 1, "a refused grid changed the map");
    }
    return 0;
}
