#pragma once

#include "pages/map/flex_grid.h"

#include <QList>
#include <QLocale>
#include <QString>

struct ConnectedEcu;
struct MapData;
struct CoreContext;

// Cell editing of the map grids: the free-cell operation, the clipboard
// paste, the single-level undo and the commit of the grid into the map
// (request 11). The grid is changed first; the map follows in one transfer.

enum FreeCellMode : qint32 { FreeCellAdd = 1, FreeCellPercent = 2, FreeCellAbsolute = 3 };

// The new text of one cell holding `text` (a cell that is no number counts
// as 0); any other mode leaves it.
QString freeCellText(const QString& text, qint32 mode, float value, int factor,
                     const QLocale& locale = QLocale::system());
// The operation on every cell of the range. No clamping: the transfer does it.
void ModificaValoriGrigliaLibera(FlexGrid& grid, const GridRange& range, qint32 mode, float value, int factor,
                                 const QLocale& locale = QLocale::system());

// The clipboard text read as cells from (row, col) on: lines at CR LF, items
// at TAB. Empty, non-numeric and outside items are skipped but keep their
// place; the others are rounded (halves to even) and kept within 0..255. An
// item too large for 32 bits ends the paste there (overflow).
struct PastedCell {
    int row = 0;
    int col = 0;
    int value = 0;
    constexpr bool operator==(const PastedCell&) const = default;
};
struct PasteParse {
    QList<PastedCell> cells;
    bool overflow = false;
};
PasteParse ParsePasteText(const QString& text, int row, int col, int rows, int cols,
                          const QLocale& locale = QLocale::system());

// The undo copy: the map and descriptor bytes 0..3, marked valid. Every map
// page takes both: the undo puts both back, and a descriptor copy taken by
// another page (or none) would go into the ECU.
void AggiornaUndo(MapData& map);
// Exchanges the map and descriptor bytes 0..3 with the undo copy.
void swapWithUndo(MapData& map);

// What an edit came to.
enum class EditOutcome {
    Posted,    // the map changed and request 11 is posted
    Busy,      // another request was pending: the map did not change
    Stopped,   // a paste item too large: the map did not change
    Dropped,   // the edit gate closed (request pending, adaptivity warning)
};

// The gate of the step keys and undo: no request pending, no connection
// running (its search or its last second) and no adaptivity warning raised.
bool editGateOpen(CoreContext& state);
// Whether the grid's value dialog may open, or a paste be taken: no request
// pending and no connection running (the caller beeps otherwise).
bool valueEntryMayOpen(const CoreContext& state);
// The edits below post request 11 made from the map the grid shows
// (`shownFrom`: the connection the grid was drawn from).
// Transfers the grid into the map and posts request 11, only when the
// mailbox is free.
EditOutcome commitGrid(CoreContext& state, const FlexGrid& grid, const ConnectedEcu& shownFrom);
// Step edit on the selected rectangle after the gate: snapshot, +/- delta.
EditOutcome stepEdit(CoreContext& state, FlexGrid& grid, float delta, const ConnectedEcu& shownFrom);
// Undo after the gate: exchange with the snapshot, post 11, reload the grid.
EditOutcome undoEdit(CoreContext& state, FlexGrid& grid, const ConnectedEcu& shownFrom);
// The answer of the value entry on the cells selected before the dialog.
EditOutcome applyEnteredValue(CoreContext& state, FlexGrid& grid, const GridRange& range, qint32 mode,
                              float amount, const ConnectedEcu& shownFrom);
// Ctrl+V at the current cell; Busy while the value entry may not open.
EditOutcome pasteIntoGrid(CoreContext& state, FlexGrid& grid, const QString& text, const ConnectedEcu& shownFrom);
