/*
 * Paces a recurring background request whose due time the caller keeps; a refused post leaves that
 * time as it was.
 */
#include "pages/obd/tables_read_schedule.h"

#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/core_context.h"
#include "base/waits.h"
#include "forms/forms.h"

namespace {
constexpr double TablesReadPeriodUs = 2'000'000.0;
}

bool postTablesReadWhenDue(CoreContext& state, double& nextReadTimeUs)
{
    if (!(GetMicrosecondClock(state.clock) > nextReadTimeUs) || state.link.PendingRequest != 0)
        return false;
    if (!PostRequest(state.link, *state.forms.FrmUpdate, REQ_READ_OBD_TABLES, false, state.link.Connected))
        return false;
    // Read again after the post, so the period counts from here.
    nextReadTimeUs = GetMicrosecondClock(state.clock) + TablesReadPeriodUs;
    return true;
}
