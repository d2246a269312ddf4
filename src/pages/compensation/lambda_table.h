#pragma once

#include "link/param_patch.h"
#include "pages/map/flex_grid.h"
#include "base/twips_rect.h"

#include <QList>
#include <QString>

#include <optional>

// The lambda page's emulation table and level boxes without widgets: the
// grids' places, the plus and minus steps, the value dialog's arithmetic,
// the patch lists, the level rules and the live cell.

// The places and cell sizes of the four grids, from the title label's
// rectangle (twips, the frame's coordinates).
struct EmulationGridPlaces {
    TwipsRect title;    // GrdTitolo
    TwipsRect pressure; // GrdBar
    TwipsRect rpm;      // GrdRpm
    TwipsRect cells;    // GrdEmul
    int axisColumnWidth = 0;
    int columnWidth = 0;
    int rowHeight = 0;
};
EmulationGridPlaces PlaceEmulationGrids(const TwipsRect& tableTitle);

// One held key on an axis cell: the limits are taken when the hold starts.
struct AxisHold {
    qint32 value = 0;
    qint32 lower = 0;
    qint32 upper = 0;
    qint32 step = 0;
    qint32 next(int direction);
};
// The engine-speed axis (one row) and the pressure axis (one column).
AxisHold rpmAxisHold(const FlexGrid& rpm, bool shiftOnly);
AxisHold pressureAxisHold(const FlexGrid& pressure, bool shiftOnly);

// The highest and lowest cell value in volts mode for a probe type position.
struct LambdaCellRange {
    qint32 lowestMillivolts = 0;
    qint32 highestMillivolts = 0;
};
LambdaCellRange lambdaCellRange(int typePosition);

// One key step of a cell text.
QString stepEmulationCell(const QString& cell, int direction, bool shiftOnly, bool offsets, int typePosition,
                          const QString& decimalSeparator);
// Every selected cell stepped once.
void stepEmulationCells(FlexGrid& cells, int direction, bool shiftOnly, bool offsets, int typePosition,
                        const QString& decimalSeparator);
// The dialog's result on a cell: mode 1 add, 2 percent, 3 absolute.
QString applyEnteredValue(const QString& cell, float amount, qint32 mode, bool offsets, int typePosition,
                          const QString& decimalSeparator);
void ApplyEnteredValueToCells(FlexGrid& cells, float amount, qint32 mode, bool offsets, int typePosition,
                              const QString& decimalSeparator);

// The request-40 lists: the whole table (48 records), the rpm axis (12), the
// pressure axis (4).
QList<ParamPatch> emulationTablePatches(const FlexGrid& cells, bool offsets, const QString& decimalSeparator);
QList<ParamPatch> rpmAxisPatches(const FlexGrid& rpm);
QList<ParamPatch> pressureAxisPatches(const FlexGrid& pressure);

// The level boxes.
// Every "," or "." turned into the separator ("." or ","; any other leaves the text).
QString normaliseLevelSeparator(const QString& text, const QString& decimalSeparator);
double highestLevelVolts(int typePosition);
// The level text cut to its limits and hundredths; nullopt for an empty or
// non-numeric text.
std::optional<QString> validatedLevelText(const QString& text, int typePosition, const QString& decimalSeparator);
// The text a confirmed box takes from its partner: a high level below its
// low level, or a low level above its high level, takes the partner's text.
QString coupledLevelText(const QString& text, const QString& partnerText, bool highBox,
                         const QString& decimalSeparator);
// The count a confirmed level is stored as; nullopt when it does not fit
// the byte the block keeps it in.
std::optional<qint32> levelCount(const QString& text, const QString& decimalSeparator);

// The live cell: the last axis point the value reaches, the first while it
// is below every point.
int liveAxisIndex(const QList<QString>& axis, qint32 liveValue, const QString& decimalSeparator);
