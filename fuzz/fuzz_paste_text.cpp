// The clipboard text pasted into the full map grid: any bytes, read as UTF-8
// and as Latin-1, at a few current cells. The map stays whole, every cell
// written holds 0..255 inside the grid, and a paste either posts the map or
// leaves it as it was.
#include "fuzz_support.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "pages/map/full_matrix.h"
#include "pages/map/map_cell_edit.h"
#include "pages/map/simplified_edit.h"
#include "program/program_state.h"

namespace {

// Tests the same text twice: first the parser alone, whose cells can be checked one by one, then
// the whole paste into a fresh state, where only the map, the pending request and the outcome are
// looked at. The parse result is not handed on to the paste.
void pasteAt(const QString& text, int row, int col)
{
    const PasteParse parse = ParsePasteText(text, row, col, MatrixGridRows, MatrixGridCols, QLocale::c());
    for (const PastedCell& cell : parse.cells) {
        // The lower bounds are the current cell, not 1, since a paste may only spread down and to
        // the right: pasted at row 22, column 24, no cell may land in row 21 or column 23.
        fuzz::require(cell.row >= row && cell.row < MatrixGridRows && cell.col >= col && cell.col < MatrixGridCols,
                      "a pasted cell outside the grid");
        fuzz::require(cell.value >= 0 && cell.value <= 255, "a pasted value outside 0..255");
    }

    const Edition edition = makeFirstEdition();
    FakeClock clock(1000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    GridModel grid(MatrixGridRows, MatrixGridCols);
    grid.setFixed(1, 1);
    // The grid is filled from the map before the paste, so the two agree at the start and any
    // difference afterwards comes from the paste.
    CaricaMatriceInGriglia(grid, state.map.FuelMap, 1);
    grid.setSelection(row, col, row, col);
    // Copied after the grid is filled and just before the paste, so the comparison below covers
    // the paste alone.
    const QByteArray before = state.map.FuelMap;
    const EditOutcome outcome = pasteIntoGrid(state, grid, text, state.link.Connected);
    fuzz::require(state.map.FuelMap.size() == FuelMapLength, "the map changed its size");
    // Every outcome other than Posted falls in the second branch, so it must leave the map byte
    // for byte as it was and no request pending. A new outcome that changes the map without
    // posting would fail here.
    if (outcome == EditOutcome::Posted)
        fuzz::require(state.link.PendingRequest == 11, "a paste posted nothing");
    else
        fuzz::require(state.map.FuelMap == before && state.link.PendingRequest == 0,
                      "a stopped paste changed the map");
}

// The same text on the simplified map's 13 x 13 grid.
void pasteSmall(const QString& text, int row, int col)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    GridModel grid(SmallGridRows, SmallGridCols);
    grid.setFixed(1, 1);
    loadSmallGrid(grid, state.map.FuelMap);
    grid.setSelection(row, col, row, col);
    const QByteArray before = state.map.FuelMap;
    const EditOutcome outcome = smallPaste(state, grid, text, state.link.Connected);
    fuzz::require(state.map.FuelMap.size() == FuelMapLength, "the map lost its size");
    // Row 0 and column 0 are fixed, so values start at 1. All value cells are checked, not just
    // the pasted ones, and toInt clears ok on an empty or non-numeric text, so a blanked cell
    // fails as well as one holding 256.
    for (int r = 1; r < SmallGridRows; ++r)
        for (int c = 1; c < SmallGridCols; ++c) {
            bool ok = false;
            const int v = grid.TextMatrix(r, c).toInt(&ok);
            fuzz::require(ok && v >= 0 && v <= 255, "a small grid cell outside 0..255");
        }
    // Looser than the full grid's rule: only Stopped promises an untouched map, and the other
    // outcomes are not compared.
    fuzz::require(outcome != EditOutcome::Stopped || state.map.FuelMap == before, "a stopped paste changed the map");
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
    // Bytes that are not valid UTF-8 become replacement characters in the first reading, while
    // Latin-1 maps each byte to the character of the same code, so the two texts can differ in
    // length and content.
    for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)})
        for (const auto& [row, col] : {std::pair {1, 1}, std::pair {22, 24}, std::pair {23, 1}})
            pasteAt(text, row, col);
    // The small grid has 13 rows and columns, so (12, 12) is its last cell, where anything beyond
    // a single value would run off the grid.
    for (const QString& text : {QString::fromUtf8(bytes)})
        for (const auto& [row, col] : {std::pair {1, 1}, std::pair {12, 12}})
            pasteSmall(text, row, col);
    return 0;
}
