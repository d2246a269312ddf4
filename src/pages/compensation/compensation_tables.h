#pragma once

#include "link/ecu_identity.h"
#include "pages/map/flex_grid.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

struct CoreContext;

// The five compensation tables in the page's order of selector values.
enum class CompTable { GasTemperature, ReducerTemperature, Pressure, Acceleration, MultiAir };
inline constexpr int CompTableCount = 5;
inline constexpr std::array<CompTable, CompTableCount> AllCompTables {
    CompTable::GasTemperature, CompTable::ReducerTemperature, CompTable::Pressure, CompTable::Acceleration,
    CompTable::MultiAir};

// Values of a table's block: 15 (axis, percent) pairs, the enable, one more.
inline constexpr int CompVectorSize = 32;
inline constexpr int CompEnableIndex = 30;
inline constexpr int CompExtraIndex = 31;
inline constexpr int CompGridColumns = 16;

struct CompTableInfo {
    int block;
    quint8 writeCommand;
    int selector;     // CompensationFrames entry
    bool thousandths; // axis shown in bar or ms, kept in mbar or µs
    int axisDecimals; // decimals of an edited axis text
    qint32 axisMin;
    qint32 axisMax;
    qint32 step;
    qint32 shiftStep;
    qint32 gap; // neighbour gap on the axis
};
const CompTableInfo& compTableInfo(CompTable table);
inline int compIndex(CompTable table) { return static_cast<int>(table); }

// Number texts of the grids, in the program's decimal notation.
// Rounded to the decimals (halves to even), trailing zeros dropped.
QString compNumberText(double value, int decimals, const QString& decimalSeparator);
// A text that is not a number counts as 0.
double compCellNumber(const QString& text, const QString& decimalSeparator);

// What the page holds besides its grids: the enable boxes and the selected
// return-speed item.
struct CompensationPageInputs {
    std::array<FlexGrid*, CompTableCount> grids {};
    std::array<bool, CompTableCount> enabled {};
    QString smagAccText;
    QString decimalSeparator = QStringLiteral(".");
    // The connection the grids were drawn from: what their writes are made from.
    ConnectedEcu shownFrom;
};

// A block's vector from its grid: values as read keep what the grid does
// not set.
QList<qint32> compVectorFromGrid(CompTable table, const FlexGrid& grid, int columns, QList<qint32> values,
                                 bool enabled, const QString& smagAccText, const QString& decimalSeparator);
// The grid's two rows from a block's vector (missing values read as 0).
void compGridFromVector(CompTable table, FlexGrid& grid, int columns, const QList<qint32>& values,
                        const QString& decimalSeparator);

// Grids to working copies of the blocks to CompensationFrames; EcuBlocks stay
// as they are. The MultiAir frame only while NewHw3Firmware.
void AggiornaVettoridaTabelle(CoreContext& state, const CompensationPageInputs& page);
// EcuBlocks to the grids; the enables are returned in `enabled`.
void fillCompensationGrids(const CoreContext& state, CompensationPageInputs& page);

// The commit of an edit: frames and selector are staged only while the
// mailbox is free, so a running request 15 or 16 sends what it was given;
// the page marks a refused one for after that request (compensation_marks.h).
bool commitCompensationTable(CoreContext& state, const CompensationPageInputs& page, int selector);
