/*
 * Posts compensation edits to the ECU, or marks those that were not taken so they can be written
 * later. Direct edits and marked ones go through the same write functions.
 * serveCompensationMarks() attempts at most one table per call and stops at the first threshold
 * posted, because the mailbox holds a single request.
 */
#include "pages/compensation/compensation_marks.h"

#include "base/numbers.h"
#include "config/core_context.h"
#include "forms/forms.h"
#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "pages/compensation/compensation_settings.h"
#include "session/request_codes.h"

namespace {

struct ThresholdField {
    qint32 request;
    int block;
    int index;
};

// Indexed by the CompThreshold value, so the rows must stay in the order of that enum.
constexpr ThresholdField ThresholdFields[CompThresholdCount] = {
    {REQ_WRITE_BLK15, EcuBlockIndex::ExtendedSettings, 86},
    {REQ_WRITE_BLK15, EcuBlockIndex::ExtendedSettings, 87},
    {REQ_WRITE_BLK3, EcuBlockIndex::GasParameters, 52},
};

qint32 encodeThreshold(CompThreshold list, double item)
{
    switch (list) {
    case CompThreshold::Rpm: return compRpmThreshold(item);
    case CompThreshold::Vacuum: return compVacuumThreshold(item);
    case CompThreshold::BadBitMap: break;
    }
    return roundHalfEvenToInt(item);
}

bool writeThreshold(CoreContext& state, CompThreshold list, const QString& item, const QString& sep,
                    const ConnectedEcu& shownFrom)
{
    const ThresholdField& field = ThresholdFields[int(list)];
    // Just two blocks occur in the table above; a field on a third block would need its own list
    // here.
    QList<ParamPatch>& patches = field.block == EcuBlockIndex::ExtendedSettings ? state.requests.Block15Patches
                                                                                : state.requests.Block3Patches;
    const qint32 value = encodeThreshold(list, compCellNumber(item, sep));
    // The assignment discards earlier records of that block and leaves this one, with mask 0 for a
    // plain value. It sits in the callback so that a refused post leaves the list untouched.
    return stageAndPost(state.link, *state.forms.FrmUpdate, field.request, true,
                        [&] { patches = {ParamPatch {value, field.index, 0}}; }, shownFrom);
}

} // namespace

void commitOrMarkCompensationTable(CoreContext& state, const CompensationPageInputs& page, CompTable table,
                                   CompensationMarks& marks)
{
    // A commit sends the whole table, so it also carries an earlier marked edit.
    marks.tables[compIndex(table)] = !commitCompensationTable(state, page, compTableInfo(table).selector);
}

// With no item selected an existing mark stays as it is; otherwise the result of the write sets or
// clears it.
void writeOrMarkCompThreshold(CoreContext& state, CompThreshold list, const std::optional<QString>& item,
                              const QString& sep, CompensationMarks& marks, const ConnectedEcu& shownFrom)
{
    if (item)
        marks.thresholds[int(list)] = !writeThreshold(state, list, *item, sep, shownFrom);
}

bool serveCompensationMarks(CoreContext& state, const CompensationPageInputs& page, const CompThresholdItems& items,
                            CompensationMarks& marks)
{
    if (state.link.PendingRequest != 0)
        return false;
    for (CompTable table : AllCompTables) {
        if (!marks.tables[compIndex(table)])
            continue;
        // Sets the mark anew from the result, so a commit that is not taken stays marked for a
        // later call.
        commitOrMarkCompensationTable(state, page, table, marks);
        return true;
    }
    for (int k = 0; k < CompThresholdCount; ++k) {
        if (!marks.thresholds[k])
            continue;
        // Cleared before the item is looked at, so a list with nothing selected drops its mark and
        // the search goes on to the next list.
        marks.thresholds[k] = false;
        if (items[k] && writeThreshold(state, CompThreshold(k), *items[k], page.decimalSeparator, page.shownFrom))
            return true;
    }
    return false;
}
