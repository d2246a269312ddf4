/*
 * Turns typed amounts, steps and pasted text into new grid texts, then moves the grid into the map
 * and posts request 11. An edit alters the FlexGrid first and commitGrid reads the whole grid
 * back, so the grid is the working copy and the map follows only when the request slot is free.
 * Undo runs the other way: the map is swapped with its snapshot and the grid is redrawn from it.
 * The snapshot must therefore be taken before the map takes over an edit.
 */
#include "pages/map/map_cell_edit.h"

#include "link/map_data.h"
#include "link/operating_point.h"
#include "link/request_gate.h"
#include "pages/map/full_matrix.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/map/adaptivity_warning.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint32 RequestWriteFuelMap = 11;
constexpr int DescriptorUndoBytes = 4;
constexpr int MatrixFactor = 1;

// The amount as typed: a float holds 0.1 only nearly, and the cell should
// not show the difference.
double typedAmount(float value)
{
    return QString::number(value, 'g', 7).toDouble();
}

bool fitsInt32(double v)
{
    // The rounded value is what counts: 2147483647.4 still fits, while 2147483647.5 becomes
    // 2147483648 and does not. NaN fails the comparisons, so it does not fit either.
    const double r = std::nearbyint(v);
    return r >= double(std::numeric_limits<qint32>::min()) && r <= double(std::numeric_limits<qint32>::max());
}

} // namespace

QString freeCellText(const QString& text, qint32 mode, float value, int factor, const QLocale& locale)
{
    const double x = parseGridNumber(text, locale).value_or(0.0);
    const double amount = typedAmount(value);
    switch (mode) {
    case FreeCellAdd: return formatGridNumber(x + amount, locale);
    case FreeCellAbsolute: return formatGridNumber(amount, locale);
    case FreeCellPercent: {
        // The factor is a divisor further down, so a zero leaves the text as it is.
        if (factor == 0)
            return text;
        const double n = roundHalfEven(x);
        // With factor 1, a cell of 50 and 10 percent gives 55. A cell of 5 and 1 percent gives
        // 5.05, which rounds back to 5, so the step below makes it 6; with -1 percent it becomes
        // 4.
        const double y = roundHalfEven(x * factor * (amount / 100.0 + 1.0));
        double shown = y / factor;
        // A change too small to show still moves the cell by one.
        if (shown == n)
            shown = amount >= 0 ? shown + 1 : shown - 1;
        return formatGridNumber(shown, locale);
    }
    default: return text;
    }
}

void ModificaValoriGrigliaLibera(FlexGrid& grid, const GridRange& range, qint32 mode, float value, int factor,
                                 const QLocale& locale)
{
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c)
            grid.setTextMatrix(r, c, freeCellText(grid.TextMatrix(r, c), mode, value, factor, locale));
}

PasteParse ParsePasteText(const QString& text, int row, int col, int rows, int cols, const QLocale& locale)
{
    PasteParse parse;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList items = lines[i].split(QLatin1Char('\t'));
        for (qsizetype j = 0; j < items.size(); ++j) {
            // A skipped item still uses up its column: 5, an empty item and 300 pasted at column 2
            // set column 2 to 5 and column 4 to 255.
            const std::optional<double> number = parseGridNumber(items[j], locale);
            if (!number)
                continue;
            const qint64 r = row + i;
            const qint64 c = col + j;
            if (r >= rows || c >= cols)
                continue;
            // Tested before the conversion to int below, which needs a value in range. An
            // oversized item outside the grid was already passed over and does not stop the paste;
            // the cells collected so far stay in the result.
            if (!fitsInt32(*number)) {
                parse.overflow = true;
                return parse;
            }
            parse.cells.append({int(r), int(c), std::clamp(roundHalfEvenToInt(*number), 0, 255)});
        }
    }
    return parse;
}

// Copies the stored map, not the grid, so it has to run before the edit is committed. A descriptor
// shorter than four bytes is filled up with zeros.
void AggiornaUndo(MapData& map)
{
    map.FuelMapUndoValid = 1;
    map.FuelMapUndo = map.FuelMap;
    map.MapDescriptorUndo.resize(MapDescriptorLength, '\0');
    for (int i = 0; i < DescriptorUndoBytes; ++i)
        map.MapDescriptorUndo[i] = i < map.MapDescriptor.size() ? map.MapDescriptor[i] : char(0);
}

void swapWithUndo(MapData& map)
{
    // Both sides get their full length first, so the byte swaps below stay in bounds. A second
    // call restores the first state, which makes an undo of an undo a redo.
    map.FuelMapUndo.resize(FuelMapLength, '\0');
    map.FuelMap.resize(FuelMapLength, '\0');
    std::swap(map.FuelMap, map.FuelMapUndo);
    map.MapDescriptor.resize(MapDescriptorLength, '\0');
    map.MapDescriptorUndo.resize(MapDescriptorLength, '\0');
    for (int i = 0; i < DescriptorUndoBytes; ++i)
        std::swap(map.MapDescriptor[i], map.MapDescriptorUndo[i]);
}

bool editGateOpen(CoreContext& state)
{
    // The cheap test comes first: with a request pending or a search running, the adaptivity check
    // is not even called.
    return valueEntryMayOpen(state) && CheckAdaptivityBeforeEdit(state) == 0;
}

bool valueEntryMayOpen(const CoreContext& state)
{
    return state.link.PendingRequest == 0 && !state.session.SearchingForEcu;
}

EditOutcome commitGrid(CoreContext& state, const FlexGrid& grid, const ConnectedEcu& shownFrom)
{
    const bool taken = stageAndPost(state.link, *state.forms.FrmUpdate, RequestWriteFuelMap, true, [&] {
        CaricaGrigliaInMatrice(grid, state.map.FuelMap, MatrixFactor);
    }, shownFrom);
    return taken ? EditOutcome::Posted : EditOutcome::Busy;
}

EditOutcome stepEdit(CoreContext& state, FlexGrid& grid, float delta, const ConnectedEcu& shownFrom)
{
    // Snapshot before commitGrid, which overwrites the map with the stepped grid.
    AggiornaUndo(state.map);
    ModificaValoriGrigliaLibera(grid, selectedRange(grid), FreeCellAdd, delta, MatrixFactor);
    return commitGrid(state, grid, shownFrom);
}

EditOutcome undoEdit(CoreContext& state, FlexGrid& grid, const ConnectedEcu& shownFrom)
{
    // The swap below changes the map directly and not inside stageAndPost, so the slot has to be
    // tested here first.
    if (state.link.PendingRequest != 0)
        return EditOutcome::Busy;
    state.map.FuelMapUndoValid = 1;
    swapWithUndo(state.map);
    PostRequest(state.link, *state.forms.FrmUpdate, RequestWriteFuelMap, true, shownFrom);
    CaricaMatriceInGriglia(grid, state.map.FuelMap, MatrixFactor);
    return EditOutcome::Posted;
}

EditOutcome applyEnteredValue(CoreContext& state, FlexGrid& grid, const GridRange& range, qint32 mode,
                              float amount, const ConnectedEcu& shownFrom)
{
    // The dialog's wait let other requests in: a busy mailbox keeps the map.
    if (state.link.PendingRequest != 0) {
        // Redraws the grid from the map, so it does not go on showing anything the map does not
        // hold.
        CaricaMatriceInGriglia(grid, state.map.FuelMap, MatrixFactor);
        return EditOutcome::Busy;
    }
    ModificaValoriGrigliaLibera(grid, range, mode, amount, MatrixFactor);
    return commitGrid(state, grid, shownFrom);
}

EditOutcome pasteIntoGrid(CoreContext& state, FlexGrid& grid, const QString& text, const ConnectedEcu& shownFrom)
{
    if (!valueEntryMayOpen(state))
        return EditOutcome::Busy;
    const PasteParse parse = ParsePasteText(text, grid.Row(), grid.Col(), grid.Rows(), grid.Cols());
    for (const PastedCell& cell : parse.cells)
        grid.setTextMatrix(cell.row, cell.col, QString::number(cell.value));
    // The cells before the oversized item are already in the grid at this point; only the transfer
    // to the map is left out.
    if (parse.overflow)
        return EditOutcome::Stopped;
    return commitGrid(state, grid, shownFrom);
}
