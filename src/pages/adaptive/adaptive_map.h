#pragma once

#include "forms/adaptive_correction_ops.h"
#include "pages/map/flex_grid.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>

struct MapData;
struct CoreContext;

// The adaptive map: 15 load rows by 16 rpm columns, cell = row x 16 + column;
// on the page's grid table cell (r, c) is grid cell (r + 1, c + 1).
inline constexpr int AdaptiveRows = 15;
inline constexpr int AdaptiveColumns = 16;
inline constexpr int AdaptiveCells = AdaptiveRows * AdaptiveColumns;

// One flag a cell: -1 locked, 0 free.
using CellLockFlags = std::array<qint16, AdaptiveCells>;

// A table byte as a signed value; a cell the text does not reach reads 0.
qint32 signedTableByte(const QByteArray& table, int cell);
// The byte of the table at the cell; 0 past its end.
quint8 tableByte(const QByteArray& table, int cell);

// Direction -1 unpacks the first 30 bytes (cell c is bit c mod 8 of byte
// c / 8; a short text sets only the flags it covers); 0 packs the flags into
// the first 30 bytes, keeping what follows them.
void ConvertLockBits(QByteArray& lockText, CellLockFlags& locks, int direction);

// A grid selection, first <= last; -1 in every field: none saved.
struct GridSelection {
    int firstRow = -1;
    int lastRow = -1;
    int firstColumn = -1;
    int lastColumn = -1;
    bool saved() const { return firstRow >= 0 && lastRow >= 0 && firstColumn >= 0 && lastColumn >= 0; }
    bool operator==(const GridSelection&) const = default;
};

// Direction -1 reads the grid's selection; 0 applies it (with the light
// focus rectangle of the page's view mode only the current cell).
void TransferGridSelection(FlexGrid& grid, GridSelection& selection, int direction, bool lightFocusRect = false);
// Locks (-1) or frees (0) the selected cells; the selection is saved.
void SetSelectionLocks(FlexGrid& grid, int lockFlag, CellLockFlags& locks, GridSelection& saved);
// The lock picture in every locked cell, none in the free ones; then the
// saved selection back on the grid.
void ShowLockMarks(const CellLockFlags& locks, FlexGrid& grid, const GridSelection& saved,
                   bool lightFocusRect = false);
// Every selected cell + step, held to lowest .. highest.
void ShiftSelection(FlexGrid& grid, int step, int lowest, int highest);
// The working copy of the descriptor: the last-read image with one byte set.
void StageMapDescriptorByte(MapData& map, int index, int value);

// The learned correction at the engine's working cell (cell 0 with the key off).
qint32 GetCurrentAdaptiveCorrection(const CoreContext& state);

// The dashboard strip's reading of it.
class AdaptiveMapCorrection final : public AdaptiveCorrectionOps {
public:
    explicit AdaptiveMapCorrection(const CoreContext& state) : state_(state) {}
    qint32 GetCurrentAdaptiveCorrection() override { return ::GetCurrentAdaptiveCorrection(state_); }

private:
    const CoreContext& state_;
};
