#pragma once

#include "link/ecu_identity.h"

#include <QString>
#include <QStringList>

#include <optional>

struct CoreContext;

// The vacuum prompt's 500 ms tick, apart from its window. Suggestion mode
// (a suggestion caption is shown) blinks the message and shows the threshold
// item that follows the operating point; Stop mode posts the petrol-sample
// reset once the user confirmed it and the mailbox is empty.
namespace VacuumPrompt {

inline const QString OutsideList = QStringLiteral(" --- %");

// Kind 0: item (operating band + 1) of the load thresholds and " %"; any other
// kind: item (operating column + 1) of the rpm thresholds and " Rpm".
QString liveThresholdText(int kind, int operatingRow, int operatingColumn, const QStringList& loadThresholds,
                          const QStringList& rpmThresholds);

// Stop mode: with the mark set and the mailbox empty, posts request 96 with
// the busy banner, made from the values the mark holds (those the prompt
// showed when the stop was confirmed), and clears the mark. True when the
// prompt is to close.
bool serveStop(CoreContext& state, std::optional<ConnectedEcu>& stopMark);

} // namespace VacuumPrompt
