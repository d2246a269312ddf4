#pragma once

#include "link/ecu_identity.h"
#include "link/param_patch.h"
#include "pages/map/flex_grid.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

struct CoreContext;

// The emulation table's grids; request 40 writes each one whole.
enum class LambdaGrid { Cells, RpmAxis, PressureAxis };
inline constexpr int LambdaGridCount = 3;

// The grids as the page shows them, and how the cells read.
struct LambdaTableView {
    const FlexGrid& cells;
    const FlexGrid& rpm;
    const FlexGrid& pressure;
    bool offsets = false;
    QString decimalSeparator;
    // The connection the grids were drawn from: what their writes are made from.
    ConnectedEcu shownFrom {};
};

// Edits that came while another request ran. The mailbox takes one request
// at a time, so the edit waits marked and goes with the next request 40: a
// grid with what it shows then, a level box with the count its Enter
// confirmed. The page never keeps a value that the ECU does not hold.
struct LambdaMarks {
    std::array<bool, LambdaGridCount> grids {};
    std::array<std::optional<qint32>, 4> levels {}; // front high, front low, rear high, rear low
    bool any() const;
};

// Request 40 with the records and those of every marked edit, whose marks
// it clears. False, nothing staged, while another request runs.
bool postLambdaRecords(CoreContext& state, const LambdaTableView& view, QList<ParamPatch> records,
                       LambdaMarks& marks);

// The grid's records at once while the mailbox is free, else its mark.
void commitOrMarkLambdaGrid(CoreContext& state, const LambdaTableView& view, LambdaGrid grid, LambdaMarks& marks);

// The level's count at once while the mailbox is free, else its mark.
void writeOrMarkLambdaLevel(CoreContext& state, const LambdaTableView& view, int level, qint32 count,
                            LambdaMarks& marks);

// The marked edits, once the mailbox is free. True when posted.
bool serveLambdaMarks(CoreContext& state, const LambdaTableView& view, LambdaMarks& marks);
