#pragma once

#include "link/ecu_identity.h"
#include "pages/map/flex_grid.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct CoreContext;

// The axes dialog's rules apart from its widgets. The dialog's grid has 25
// rows and 2 columns: row 0 the headers; column 0 the injection-time axis in
// ms (rows 1..23 = points 0..22, row 24 a spare cell), column 1 the rpm axis
// (rows 1..24 = points 0..23).

inline constexpr int AxisGridRows = 25;
inline constexpr int AxisGridCols = 2;
inline constexpr int AxisInjTimeColumn = 0;
inline constexpr int AxisRpmColumn = 1;
inline constexpr int AxisKeyCount = 12;
inline constexpr int RpmComboCount = 29;     // 500 .. 7500 rpm, step 250
inline constexpr int InjTimeComboCount = 45; // 0.5 .. 22.5 ms, step 0.5
inline constexpr int TopRpmPoint = 126;      // 8064 rpm
inline constexpr int GridTopRpmPoint = 125;  // 8000 rpm

// The axis points the combos choose, in combo order.
inline constexpr std::array<int, AxisKeyCount> RpmKeyPoints {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 23};
inline constexpr std::array<int, AxisKeyCount> InjTimeKeyPoints {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};

// Combo item i as a value (rpm or ms), as an axis byte, and as its text.
int rpmComboValue(int index);
double injTimeComboValue(int index);
quint8 rpmComboPoint(int index);
quint8 injTimeComboPoint(int index);
QStringList rpmComboTexts(const QLocale& locale = QLocale::system());
QStringList injTimeComboTexts(const QLocale& locale = QLocale::system());

// The combo item of an axis byte, -1 for none (an empty combo).
int TrovaValoreRPM(quint8 axisByte);
int TrovaValoreTNJ(quint8 axisByte);

// A typed cell snapped to the axis steps and limits; an empty text counts as
// "0". A text that is no number is left as it is.
QString ControllaValore(const QString& text, int column, const QLocale& locale = QLocale::system());
// One key typed in a cell: the new text, or nothing when the key is ignored.
// Digits append; the decimal mark only in the injection-time column and
// once; Backspace drops the last character ("0" when fewer than two).
std::optional<QString> axisCellKey(const QString& text, int column, int key,
                                   const QLocale& locale = QLocale::system());

// The grid from the axes, and the axes from the grid (point 0 always 0).
void InizializzaDati(FlexGrid& grid, const QByteArray& rpmAxis, const QByteArray& injTimeAxis,
                     const QLocale& locale = QLocale::system());
void GridToAxes(const FlexGrid& grid, QByteArray& rpmAxis, QByteArray& injTimeAxis,
                const QLocale& locale = QLocale::system());
// Fills the points between the key points (midpoints; the last rpm interval
// in thirds), into the grid and then the axes.
void SpianaAssi(FlexGrid& grid, QByteArray& rpmAxis, QByteArray& injTimeAxis,
                const QLocale& locale = QLocale::system());

// The pairs that do not rise by one step: "header: a/b" lines, rpm first.
QStringList ValidateAxisGrid(const FlexGrid& grid, const QString& injTimeHeader, const QString& rpmHeader,
                             const QLocale& locale = QLocale::system());
// The message of a failed check: text 12, a blank line, the lines.
QString axisErrorMessage(const QString& text12, const QStringList& lines);
// Evenly spread snapped values between the column's first and last cells.
void AdattaScala(FlexGrid& grid, int column, const QLocale& locale = QLocale::system());

// Whether choosing item `choice` in combo k is in order with its
// neighbours (-1 = empty).
bool keyChoiceInOrder(const std::array<int, AxisKeyCount>& selections, int k, int choice);

// What the dialog shows: by access level and the descriptor's map mode.
struct AxisDialogVisibility {
    bool grid = false; // with the autoscale buttons
    bool combos = false;
    bool topPointBox = false;
};
AxisDialogVisibility axisDialogVisibility(qint32 accessLevel, quint8 descriptorByte15);

// A preset list of 12 combo indices from the line after its key (last key
// wins); nothing when missing, short, or an index outside 0..44.
using InjTimePreset = std::array<int, AxisKeyCount>;
std::optional<InjTimePreset> ReadInjTimePreset(const QStringList& configLines, const QString& key);
// The preset into the injection-time key cells.
void applyInjTimePreset(FlexGrid& grid, const InjTimePreset& preset, const QLocale& locale = QLocale::system());

// The top point after OK: 126 when the box is checked, 125 instead of 126
// when it is not.
void applyTopPoint(QByteArray& rpmAxis, bool topChecked);

// The dialog's OK after the current cell was snapped.
enum class AxesOkOutcome {
    Busy,        // a request was pending: nothing changed
    GridInvalid, // the check failed: its box was shown, nothing changed
    Posted,      // axes, map and vectors changed, what they were kept; request 23 taken
};
struct AxesDialogTexts {
    QString injTimeHeader;
    QString rpmHeader;
    QString axisError; // text 12
};
// The write is made from the axes the dialog showed (`shownFrom`).
AxesOkOutcome AcceptAxes(CoreContext& state, const FlexGrid& grid, bool topChecked, const QByteArray& oldRpmAxis,
                         const QByteArray& oldInjTimeAxis, const AxesDialogTexts& texts, const ConnectedEcu& shownFrom,
                         const QLocale& locale = QLocale::system());
// Cancel and closing: the axes the dialog opened with.
void restoreAxes(CoreContext& state, const QByteArray& oldRpmAxis, const QByteArray& oldInjTimeAxis);
// The default configuration file of the current fuel.
QString defaultAxesConfigPath(const CoreContext& state);
