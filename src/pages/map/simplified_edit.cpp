/*
 * Runs the edits of the small grid, whose row 0 and column 0 are headers and whose factor is 1, so
 * its cells show map bytes directly. Each edit changes the grid texts, then commitSmallGrid hands
 * all 144 of them to the interpolation that rebuilds the map. Because only even map cells are
 * shown, any commit also recomputes the cells between them. Undo bypasses the grid and swaps the
 * stored maps, then redraws.
 */
#include "pages/map/simplified_edit.h"

#include "link/map_data.h"
#include "link/request_gate.h"
#include "pages/map/map_interpolation.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <utility>

namespace {

constexpr qint32 RequestWriteMap = 11;

SmallGridTexts smallGridTexts(const FlexGrid& grid)
{
    SmallGridTexts texts;
    // The texts count from 0 and the grid's data cells from 1, hence the shift by one.
    for (int r = 0; r < SmallGridSize; ++r)
        for (int c = 0; c < SmallGridSize; ++c)
            texts[r][c] = grid.TextMatrix(r + 1, c + 1);
    return texts;
}

} // namespace

void loadSmallGrid(FlexGrid& grid, const QByteArray& map)
{
    // Starts with empty texts, so grid cells that a short map does not cover are cleared.
    SmallGridTexts texts;
    CaricaMatriceInGriglia(texts, map, 1);
    for (int r = 0; r < SmallGridSize; ++r)
        for (int c = 0; c < SmallGridSize; ++c)
            grid.setTextMatrix(r + 1, c + 1, texts[r][c]);
}

EditOutcome commitSmallGrid(CoreContext& state, const FlexGrid& grid, const ConnectedEcu& shownFrom)
{
    // Read before the request is staged; the callback then works on this copy and not on the grid.
    const SmallGridTexts texts = smallGridTexts(grid);
    const QString title = state.edition.windowTitle + state.edition.versionText;
    const bool taken = stageAndPost(state.link, *state.forms.FrmUpdate, RequestWriteMap, true, [&] {
        CaricaGrigliaInMatrice(texts, state.map.FuelMap, 1, state.prompts, title);
    }, shownFrom);
    return taken ? EditOutcome::Posted : EditOutcome::Busy;
}

EditOutcome smallStepEdit(CoreContext& state, FlexGrid& grid, int amount, bool reloadFirst,
                          const ConnectedEcu& shownFrom)
{
    // The gate comes before the reload and the snapshot, so a refused step changes neither the
    // grid nor the undo copy.
    if (!editGateOpen(state))
        return EditOutcome::Dropped;
    if (reloadFirst)
        loadSmallGrid(grid, state.map.FuelMap);
    // Must come before the commit, which replaces the map the snapshot is taken from.
    AggiornaUndo(state.map);
    ModificaValoriGrigliaLibera(grid, selectedRange(grid), FreeCellAdd, static_cast<float>(amount), 1);
    return commitSmallGrid(state, grid, shownFrom);
}

EditOutcome smallEasyEdit(CoreContext& state, FlexGrid& grid, int amount, const ConnectedEcu& shownFrom)
{
    // Selects the twelve data rows and columns without the headers, since the step works on the
    // selection. The selection stays changed even when the gate then refuses the step.
    grid.setSelection(1, 1, SmallGridSize, SmallGridSize);
    return smallStepEdit(state, grid, amount, amount > 0, shownFrom);
}

EditOutcome smallUndo(CoreContext& state, FlexGrid& grid, const ConnectedEcu& shownFrom)
{
    if (!editGateOpen(state))
        return EditOutcome::Dropped;
    MapData& map = state.map;
    map.FuelMapUndoValid = 1;
    // Both maps get the full length before the swap. The gate has already made sure that no
    // request is pending, so the map can be changed ahead of the post.
    map.FuelMap.resize(FuelMapLength, '\0');
    map.FuelMapUndo.resize(FuelMapLength, '\0');
    std::swap(map.FuelMap, map.FuelMapUndo);
    PostRequest(state.link, *state.forms.FrmUpdate, RequestWriteMap, true, shownFrom);
    loadSmallGrid(grid, map.FuelMap);
    return EditOutcome::Posted;
}

EditOutcome smallEnteredValue(CoreContext& state, FlexGrid& grid, const GridRange& range, qint32 mode,
                              float amount, const ConnectedEcu& shownFrom)
{
    // The amount is applied to what the map holds now, not to texts left from before the dialog.
    loadSmallGrid(grid, state.map.FuelMap);
    // The dialog's wait let other requests in: a busy mailbox keeps the map.
    if (state.link.PendingRequest != 0)
        return EditOutcome::Busy;
    ModificaValoriGrigliaLibera(grid, range, mode, amount, 1);
    const EditOutcome outcome = commitSmallGrid(state, grid, shownFrom);
    // Shows what the map really took: an entered 300 comes back as 255. If the commit was refused,
    // this puts the unchanged map back on the page.
    loadSmallGrid(grid, state.map.FuelMap);
    return outcome;
}

EditOutcome smallPaste(CoreContext& state, FlexGrid& grid, const QString& text, const ConnectedEcu& shownFrom)
{
    if (!valueEntryMayOpen(state))
        return EditOutcome::Busy;
    // The limits include the header row and column, because the current cell is counted in grid
    // positions too.
    const PasteParse parse = ParsePasteText(text, grid.Row(), grid.Col(), SmallGridRows, SmallGridCols);
    for (const PastedCell& cell : parse.cells)
        grid.setTextMatrix(cell.row, cell.col, QString::number(cell.value));
    // Items ahead of the oversized one are already in the grid, but the map is not rebuilt.
    if (parse.overflow)
        return EditOutcome::Stopped;
    return commitSmallGrid(state, grid, shownFrom);
}
