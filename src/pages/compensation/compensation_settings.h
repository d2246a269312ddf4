#pragma once

#include "base/rgb_color.h"
#include "pages/map/flex_grid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct CoreContext;

// The acceleration table's two interpolations between its first and last
// point: whole percentages truncated toward zero, and the axis through a
// whole-microsecond step. Points 1 and n stay as they are.
void interpolateCompPercentages(FlexGrid& grid, const QString& decimalSeparator);
void interpolateCompAccelerationAxis(FlexGrid& grid, const QString& decimalSeparator);

// Encodings of the threshold lists: rpm down to a multiple of 16, the item
// shown in bar to mbar down to a multiple of 8.
qint32 compRpmThreshold(double item);
qint32 compVacuumThreshold(double itemInBar);

// Whether the MultiAir frame shows its rpm and vacuum threshold lists: the
// MultiAir table on, its setting bit clear, full access and a controller of
// generation 0, 1 or 2.
bool compThresholdListsShown(const CoreContext& state);

// Item searches of the page refresh: -1 when no item qualifies. A number is
// the item text read in the program's notation, times the scale.
int firstCompItemEqual(const QStringList& items, qint32 value, const QString& decimalSeparator);
int firstCompItemAtLeast(const QStringList& items, double value, double scale, const QString& decimalSeparator);

// The view actually shown: 0 becomes 1 below the full access level.
qint32 compEffectiveView(qint32 view, qint32 accessLevel);

struct CompViewInputs {
    qint32 view = 0;
    qint32 accessLevel = 0;
    bool multiAirMode = false;
    bool cng = false;
    bool wideFilterPanel = false;
};
CompViewInputs compViewInputs(const CoreContext& state, qint32 view);

struct CompFrameSlot {
    bool shown = false;
    int top = 0;
};

// What a view shows, with the frame tops and the outline's extra height in
// twips (added to the gas-temperature frame's height).
struct CompLayout {
    CompFrameSlot gasTemperature;
    CompFrameSlot reducerTemperature;
    CompFrameSlot pressure;
    CompFrameSlot multiAir;
    CompFrameSlot acceleration;
    CompFrameSlot badBitFilter;
    bool temperaturePressureGrids = false; // the three grids and their markers
    bool accelerationGrid = false;
    bool accelerationMarker = false;
    bool sliderPanel = false;
    bool allTablesControls = false; // return speed, interpolation, restore
    bool firstSlider = false;
    bool widePanelControls = false; // second slider, MAP threshold, its captions
    bool narrowCaption = false;
    int outlineExtra = 0;
};
CompLayout compLayout(const CompViewInputs& in);

// The live column of a table (negative as 0, at most columns - 1), and the
// acceleration column from its nibble.
int compMarkerColumn(qint32 live, int columns);
int compAccelerationColumn(qint32 live, int columns);
// Twips widths of the monitor bar's fill.
int compMonitorWidth(int outlineWidth, int columns, int column);
// The fill: green while on gas, red on petrol; the dark shades in column 0.
RgbColor compMonitorColor(bool onGas, int column);

// "+ 5 %", "-7 %".
QString compCorrectionText(int value);
// The slider value / 10.
QString compSliderText(int value, const QString& decimalSeparator);
