#pragma once

#include <QString>

#include <array>
#include <optional>

struct CoreContext;

// The viewer's live OBD panel: fuel-system status of both banks (PID 03) and
// the four fuel trims (PIDs 06 to 09), from block 12, in the OBD page's texts
// (obd_live_view.h) with the viewer's own gates.
namespace ObdLivePanel {

inline const QString NoData = QStringLiteral(" - - ");
inline const QString SectionMarker = QStringLiteral("[Frm_MapObd]");

// Labels in this order: status bank 1, status bank 2, PID 06, 07, 08, 09.
inline constexpr int LabelCount = 6;

struct LabelText {
    QString caption;
    // Set when the tool tip changes: the status text, or empty with no data.
    std::optional<QString> toolTip;
};

// The six labels. With no control unit answering every caption is " - - "
// and no tool tip changes; otherwise a label without OBD on or without its
// PID in the slot reads " - - " with an empty tool tip.
std::array<LabelText, LabelCount> viewerLabels(const CoreContext& state);

} // namespace ObdLivePanel
