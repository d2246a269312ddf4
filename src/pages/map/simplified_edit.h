#pragma once

#include "pages/map/flex_grid.h"
#include "pages/map/map_cell_edit.h"

#include <QByteArray>
#include <QString>

struct CoreContext;

// Edits of the simplified map's 13 x 13 grid: each one rebuilds the whole
// map from the grid by interpolation and posts request 11.

inline constexpr int SmallGridRows = 13;
inline constexpr int SmallGridCols = 13;

// Data cells (1..12, 1..12) from the map's even cells. The edits below post
// request 11 made from the map the grid shows (`shownFrom`).
void loadSmallGrid(FlexGrid& grid, const QByteArray& map);
// The map rebuilt from the grid, staged only when request 11 is taken.
EditOutcome commitSmallGrid(CoreContext& state, const FlexGrid& grid, const ConnectedEcu& shownFrom);
// Up / down by the amount on the selection after the gate (no request
// pending, no adaptivity warning). Up reloads the grid from the map first.
EditOutcome smallStepEdit(CoreContext& state, FlexGrid& grid, int amount, bool reloadFirst,
                          const ConnectedEcu& shownFrom);
// The whole data area moved by the amount.
EditOutcome smallEasyEdit(CoreContext& state, FlexGrid& grid, int amount, const ConnectedEcu& shownFrom);
// Exchanges the map with its undo copy (no descriptor bytes), posts the write.
EditOutcome smallUndo(CoreContext& state, FlexGrid& grid, const ConnectedEcu& shownFrom);
// The value entry's answer on the selection taken before the dialog.
EditOutcome smallEnteredValue(CoreContext& state, FlexGrid& grid, const GridRange& range, qint32 mode,
                              float amount, const ConnectedEcu& shownFrom);
// Ctrl+V at the current cell; Busy while the value entry may not open.
EditOutcome smallPaste(CoreContext& state, FlexGrid& grid, const QString& text, const ConnectedEcu& shownFrom);
