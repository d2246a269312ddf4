/*
 * Supplies the decisions behind a prompt: which threshold text to show, and whether a confirmed
 * stop has become a posted request.
 */
#include "pages/obd/vacuum_prompt.h"

#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/core_context.h"
#include "forms/forms.h"

namespace VacuumPrompt {

namespace {

QString itemOrOutside(const QStringList& items, int k, const QString& unit)
{
    // The last band has no following item: with 5 items and row 4, k is 5 and OutsideList is
    // returned.
    return k >= 0 && k < items.size() ? items[k] + unit : OutsideList;
}

} // namespace

QString liveThresholdText(int kind, int operatingRow, int operatingColumn, const QStringList& loadThresholds,
                          const QStringList& rpmThresholds)
{
    if (kind == 0)
        return itemOrOutside(loadThresholds, operatingRow + 1, QStringLiteral(" %"));
    return itemOrOutside(rpmThresholds, operatingColumn + 1, QStringLiteral(" Rpm"));
}

bool serveStop(CoreContext& state, std::optional<ConnectedEcu>& stopMark)
{
    if (!stopMark || !PostRequest(state.link, *state.forms.FrmUpdate, REQ_RESET_OBD_PETROL, true, *stopMark))
        return false;
    // Cleared only after an accepted post, so a refused one is tried again.
    stopMark.reset();
    return true;
}

} // namespace VacuumPrompt
