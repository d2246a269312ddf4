/*
 * Collects lambda edits into request 40 and keeps those that could not be posted. Grid commits and
 * level entries first set their mark, then try to post through postLambdaRecords, which adds the
 * records of every mark. A refused post leaves the marks standing, and serveLambdaMarks tries them
 * again later.
 */
#include "pages/compensation/lambda_marks.h"

#include "config/core_context.h"
#include "forms/forms.h"
#include "link/request_gate.h"
#include "pages/compensation/lambda_settings.h"
#include "pages/compensation/lambda_table.h"
#include "session/request_codes.h"

#include <algorithm>
#include <functional>

namespace {

// Reads the grid when called, so a mark that waited sends the texts of the moment of posting, not
// those of the edit.
QList<ParamPatch> gridRecords(const LambdaTableView& view, LambdaGrid grid)
{
    switch (grid) {
    case LambdaGrid::Cells: return emulationTablePatches(view.cells, view.offsets, view.decimalSeparator);
    case LambdaGrid::RpmAxis: return rpmAxisPatches(view.rpm);
    case LambdaGrid::PressureAxis: return pressureAxisPatches(view.pressure);
    }
    return {};
}

} // namespace

// A level is marked by having a count at all, so a waiting count of 0 is still sent.
bool LambdaMarks::any() const
{
    return std::ranges::any_of(grids, std::identity {}) ||
           std::ranges::any_of(levels, [](const std::optional<qint32>& count) { return count.has_value(); });
}

bool postLambdaRecords(CoreContext& state, const LambdaTableView& view, QList<ParamPatch> records,
                       LambdaMarks& marks)
{
    for (int k = 0; k < LambdaGridCount; ++k)
        if (marks.grids[k])
            records << gridRecords(view, LambdaGrid(k));
    for (int k = 0; k < int(marks.levels.size()); ++k)
        if (const std::optional<qint32>& count = marks.levels[k])
            records << ParamPatch {*count, LambdaParam::FrontHigh + k, 0};
    // The records are moved only inside the callback, and the marks are dropped only after the
    // post was taken, so a refusal loses no edit.
    const bool taken = stageAndPost(state.link, *state.forms.FrmUpdate, REQ_WRITE_EMULATION, true,
                                    [&] { state.requests.Block11Patches = std::move(records); }, view.shownFrom);
    if (taken)
        marks = {};
    return taken;
}

void commitOrMarkLambdaGrid(CoreContext& state, const LambdaTableView& view, LambdaGrid grid, LambdaMarks& marks)
{
    // The mark stays when the post is refused; a taken post clears it.
    marks.grids[int(grid)] = true;
    postLambdaRecords(state, view, {}, marks);
}

void writeOrMarkLambdaLevel(CoreContext& state, const LambdaTableView& view, int level, qint32 count,
                            LambdaMarks& marks)
{
    // A later count replaces a waiting one of the same box.
    marks.levels[level] = count;
    postLambdaRecords(state, view, {}, marks);
}

bool serveLambdaMarks(CoreContext& state, const LambdaTableView& view, LambdaMarks& marks)
{
    // Without this check a call with nothing marked would post a request 40 with an empty record
    // list.
    if (!marks.any())
        return false;
    return postLambdaRecords(state, view, {}, marks);
}
