#pragma once

#include <QString>

#include <array>
#include <optional>

struct ProgramState;

// The viewer's live OBD panel: fuel-system status of both banks (PID 03) and
// the four fuel trims (PIDs 06 to 09), from block 12.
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

// The status text of a PID 03 byte: the first set bit of 0x01, 0x02, 0x04,
// 0x08, 0x10 gives entry M + 2 .. M + 6 of the section, none of them M + 7.
int statusTextOffset(int statusByte);

// A trim byte A as A / 128 x 100 - 100, one decimal, halves to even.
QString trimText(int a, const QString& decimalSeparator);

// The six labels. With no control unit answering every caption is " - - "
// and no tool tip changes; otherwise a label without OBD on or without its
// PID in the slot reads " - - " with an empty tool tip.
std::array<LabelText, LabelCount> viewerLabels(const ProgramState& state);

} // namespace ObdLivePanel
