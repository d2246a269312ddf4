#pragma once

#include "pages/adaptive/adaptive_map.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>

// The software adaptation of the adaptive result map: pivot cells from the
// samples, the row ends anchored on the current map, then steps between
// neighbouring pivots limited to a largest step and the cells between them
// interpolated, by rows and by columns, until no step had to be limited.
// Values are 64-bit and not limited to a byte.

inline constexpr qint64 PivotEmpty = 65535;
using PivotTable = std::array<qint64, AdaptiveCells>;

struct AdaptiveSamples {
    QByteArray petrol;
    QByteArray gas;
    QByteArray result;
};

// Every cell with both samples: the current correction, moved by the gas
// deviation beyond the tolerance band around the target.
void DeterminaPivot(const AdaptiveSamples& samples, PivotTable& pivots, qint64 tolerance, qint64 target);
// The deviation of the gas sample from the petrol sample in whole percent.
qint64 gasDeviationPercent(int petrol, int gas);
void AnchorRowEnds(PivotTable& pivots, int firstRow, int lastRow, const QByteArray& result);
// 1 when a step was limited, else 0. A largest step below 1 counts as 1.
int RegolaDeltaRiga(PivotTable& pivots, int row, qint64 largestStep);
int RegolaDeltaColonna(PivotTable& pivots, int column, qint64 largestStep);
void InterpolaPivotRiga(PivotTable& pivots, int row);
void InterpolaPivotColonna(PivotTable& pivots, int column);
// The table into the grid's data cells; an empty cell shows "" with blank,
// else the current result-map value.
void ShowPivotTable(const PivotTable& pivots, FlexGrid& grid, bool blank, const QByteArray& result);

// The whole adaptation into the grid; the tables are not changed.
void AdaptMapInSoftware(FlexGrid& grid, const AdaptiveSamples& samples, qint64 largestStep, qint64 tolerance,
                        qint64 target);
