/*
 * Recognises the write requests that carry whole tables, and drops an undeliverable edit by
 * clearing the mailbox before its failure is shown.
 */
#include "session/unsent_edit.h"

#include "config/core_context.h"
#include "session/request_codes.h"
#include "session/request_executor.h"

bool carriesWholeTables(qint32 request)
{
    return request == REQ_WRITE_CHANGEOVER_DELAY || request == REQ_WRITE_COMPENSATION
           || request == REQ_WRITE_BLK3_AND_PRESSURE || request == REQ_WRITE_PRODUCTION_DATA;
}

void failEditNoEcuGets(CoreContext& state)
{
    state.link.PendingRequest = 0;
    state.requests.WaitingChainEnd = 0;
    showRequestFailure(state, RequestFailedEntry);
}
