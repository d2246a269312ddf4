#pragma once

#include "base/rgb_color.h"
#include "pages/obd/obd_live_view.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct CoreContext;

// The OBD correction mini-window's rules, apart from its window: 15 load
// bands by three rpm groups of the 8-column OBD tables, split by the OBD
// page's two rpm thresholds.
namespace ObdMobile {

inline constexpr int SogliaRpmL = 3;
inline constexpr int SogliaRpmH = 5;
inline constexpr int Bands = 15;
inline constexpr int Groups = 3;
enum Group { Left = 0, Middle = 1, Right = 2 };

// The group that holds an rpm column.
int groupOfColumn(int column);
// First column and one past the last of a group.
int firstColumn(int group);
int endColumn(int group);

// The range label under a group: ((threshold + 1) x 512 / 100, rounded) x
// 100 and " (RPM)".
QString rpmLabelText(int threshold);

// Which band bars of each group stand black: one is blackened once any of its
// group's columns in that band holds a petrol sample, and stays so until the
// samples are blanked.
struct SampleMarks {
    std::array<std::array<bool, Bands>, Groups> black {};
    void blank() { black = {}; }
};

// Marks the sampled cells of the petrol-sample table; the number of cells
// holding a sample. Nothing (the marks untouched) for a table shorter than
// 127 bytes.
std::optional<int> markSampledCells(const QByteArray& petrolSamples, SampleMarks& marks);
// More than 10 sampled cells: the window asks to be closed.
inline bool asksToClose(int sampledCells) { return sampledCells > 10; }

// The text beside the load cursor at the band: "---" outside the load
// threshold list, the OBD load in per cent when the ECU reports it, else the
// list's item, each followed by "%".
QString loadCursorText(const CoreContext& state, int band, const QStringList& loadThresholds);

// Whether the frame of a group's band blinks: the band of the operating point
// in the group holding its column.
inline bool cellIsCurrent(int group, int band, int operatingRow, int operatingColumn)
{
    return band == operatingRow && group == groupOfColumn(operatingColumn);
}

// The learned-correction bars of a group are the OBD page's chart over the
// group's columns; the caller adds the table, the maximum correction, the
// reference strip and the operating point.
ObdChartInput groupChart(int group);

} // namespace ObdMobile
