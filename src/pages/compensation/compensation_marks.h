#pragma once

#include "pages/compensation/compensation_tables.h"

#include <QString>

#include <array>
#include <optional>

struct CoreContext;

// The threshold lists: the MultiAir table's rpm and vacuum thresholds
// (block 15 parameters 86 and 87, request 54) and the bad-bit filter's MAP
// threshold (block 3 parameter 52, request 7).
enum class CompThreshold { Rpm, Vacuum, BadBitMap };
inline constexpr int CompThresholdCount = 3;

// The selected item of each list; none when nothing is selected.
using CompThresholdItems = std::array<std::optional<QString>, CompThresholdCount>;

// Edits that came while another request ran. The mailbox takes one request
// at a time, so each waits marked and the page's tick writes it after the
// running request, with what the page shows then: the page never keeps a
// value that the ECU does not hold.
struct CompensationMarks {
    std::array<bool, CompTableCount> tables {};
    std::array<bool, CompThresholdCount> thresholds {};
};

// The table's commit at once while the mailbox is free, else its mark.
void commitOrMarkCompensationTable(CoreContext& state, const CompensationPageInputs& page, CompTable table,
                                   CompensationMarks& marks);

// The list's write at once while the mailbox is free, else its mark. No
// item selected: nothing. Made from what the page shows (`shownFrom`).
void writeOrMarkCompThreshold(CoreContext& state, CompThreshold list, const std::optional<QString>& item,
                              const QString& decimalSeparator, CompensationMarks& marks,
                              const ConnectedEcu& shownFrom);

// The first marked edit, written once the mailbox is free: the tables in
// their order, then the lists. True when one was posted.
bool serveCompensationMarks(CoreContext& state, const CompensationPageInputs& page, const CompThresholdItems& items,
                            CompensationMarks& marks);
