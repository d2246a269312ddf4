/*
 * Holds the calculations behind the compensation page: interpolation, threshold encoding, item
 * searches, view layout and display texts. The layout is worked out in two steps: compViewInputs()
 * reduces the ECU blocks, access level and firmware features to a few values, and compLayout()
 * derives the frames and controls from those alone. The interpolations write straight into the
 * grid they are given; the other functions return their result and change no state.
 */
#include "pages/compensation/compensation_settings.h"

#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "pages/compensation/compensation_tables.h"
#include "forms/shell_data.h"
#include "base/numbers.h"
#include "config/core_context.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint32 AccessLevelExtended = 4386;
constexpr qint32 MultiAirModeBit = 0x10; // block 3 value 50
constexpr qint32 MultiAirSettingBit = 0x40; // block 15 value 5
constexpr qint32 CngBit = 0x20; // block 3 value 33

int lastColumn(const FlexGrid& grid) { return grid.Cols() - 1; }

} // namespace

void interpolateCompPercentages(FlexGrid& grid, const QString& sep)
{
    const int n = lastColumn(grid);
    // Below two points there is nothing to fill, and n = 1 would divide by zero.
    if (n < 2)
        return;
    const double p1 = compCellNumber(grid.TextMatrix(1, 1), sep);
    const double pn = compCellNumber(grid.TextMatrix(1, n), sep);
    // With five points from 10 to 20 the step is 2.5, and points 2 to 4 become 12, 15 and 17 (from
    // 12.5, 15 and 17.5).
    const double step = (pn - p1) / (n - 1);
    for (int i = 2; i <= n - 1; ++i)
        grid.setTextMatrix(1, i, QString::number(static_cast<qint64>(std::trunc(p1 + (i - 1) * step))));
}

void interpolateCompAccelerationAxis(FlexGrid& grid, const QString& sep)
{
    const int n = lastColumn(grid);
    if (n < 2)
        return;
    const double t1 = compCellNumber(grid.TextMatrix(0, 1), sep);
    const double tn = compCellNumber(grid.TextMatrix(0, n), sep);
    // From 1.0 to 2.0 over four points the step is 333 microseconds, giving 1.333 and 1.666 before
    // the text is cut to one decimal. Each point is computed from the first, so display rounding
    // does not add up.
    const double stepUs = roundHalfEven((tn - t1) / (n - 1) * 1000.0);
    for (int i = 2; i <= n - 1; ++i)
        grid.setTextMatrix(0, i, compNumberText(t1 + stepUs / 1000.0 * (i - 1), 1, sep));
}

qint32 compRpmThreshold(double item)
{
    // An item of 1000 gives 62.5, truncated to 62, hence 992. The clamp comes before the cast and
    // keeps the product within 32 bits.
    return static_cast<qint32>(std::clamp(std::trunc(item / 16.0), -1.0e8, 1.0e8)) * 16;
}

qint32 compVacuumThreshold(double itemInBar)
{
    // Back to the whole mbar the list holds before the division.
    const double mbar = std::round(itemInBar * 1000.0 * 1000.0) / 1000.0;
    // 0.5 bar is 500 mbar, gives 62.5 and ends as 496. Without the rounding above, a 400 that
    // arrives a hair too low would truncate to 392.
    return static_cast<qint32>(std::clamp(std::trunc(mbar / 8.0), -1.0e8, 1.0e8)) * 8;
}

int firstCompItemEqual(const QStringList& items, qint32 value, const QString& sep)
{
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].trimmed().isEmpty() && compCellNumber(items[i], sep) == value)
            return i;
    return -1;
}

int firstCompItemAtLeast(const QStringList& items, double value, double scale, const QString& sep)
{
    // Takes the first match in list order, not the nearest, so the list has to ascend for this to
    // be the smallest one. Rounding to three decimals lets an item just under the value through
    // binary error still count as equal.
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].trimmed().isEmpty() && std::round(compCellNumber(items[i], sep) * scale * 1000.0) / 1000.0 >= value)
            return i;
    return -1;
}

qint32 compEffectiveView(qint32 view, qint32 accessLevel)
{
    return view == 0 && accessLevel < AccessLevelFull ? 1 : view;
}

bool compThresholdListsShown(const CoreContext& state)
{
    const QList<EcuBlock>& b = state.link.EcuBlocks;
    const qint32 generation = state.session.HardwareGeneration;
    // Needs the first bit set and the second clear, whereas compViewInputs() turns the MultiAir
    // mode on when either is set.
    return (tableValueOr(b, EcuBlockIndex::GasParameters, 50) & MultiAirModeBit)
           && !(tableValueOr(b, EcuBlockIndex::ExtendedSettings, 5) & MultiAirSettingBit)
           && state.shell.AccessLevel == AccessLevelFull && generation >= 0 && generation <= 2;
}

CompViewInputs compViewInputs(const CoreContext& state, qint32 view)
{
    const QList<EcuBlock>& b = state.link.EcuBlocks;
    CompViewInputs in;
    in.view = view;
    in.accessLevel = state.shell.AccessLevel;
    in.multiAirMode = (tableValueOr(b, EcuBlockIndex::GasParameters, 50) & MultiAirModeBit)
                      || (tableValueOr(b, EcuBlockIndex::ExtendedSettings, 5) & MultiAirSettingBit);
    in.cng = tableValueOr(b, EcuBlockIndex::GasParameters, 33) & CngBit;
    // The Euro 6 firmware feature or full access is enough for the wide panel.
    in.wideFilterPanel = state.tables.FirmwareFeatures[FirmwareFeatureEuro6] || in.accessLevel >= AccessLevelFull;
    return in;
}

CompLayout compLayout(const CompViewInputs& in)
{
    CompLayout l;
    // Fields a case does not set stay hidden or zero, so an unknown view shows nothing. Pressure
    // and MultiAir share one top position and depend on opposite states of multiAirMode, so they
    // never overlap.
    switch (compEffectiveView(in.view, in.accessLevel)) {
    case 0:
        l.gasTemperature = {true, 420};
        l.reducerTemperature = {true, 2220};
        l.pressure = {!in.multiAirMode, 4020};
        l.multiAir = {in.multiAirMode, 4020};
        l.acceleration = {true, 5820};
        l.badBitFilter = {true, 7620};
        l.temperaturePressureGrids = l.accelerationGrid = l.accelerationMarker = true;
        l.allTablesControls = l.firstSlider = true;
        l.widePanelControls = in.wideFilterPanel;
        l.narrowCaption = !in.wideFilterPanel;
        l.outlineExtra = 7820;
        break;
    case 1:
        l.gasTemperature = {true, 2220};
        l.reducerTemperature = {true, 420};
        // CNG or the extended level shows the pressure frame, but MultiAir needs full access; a
        // lower level in MultiAir mode sees neither.
        l.pressure = {(in.cng || in.accessLevel >= AccessLevelExtended) && !in.multiAirMode, 4020};
        l.multiAir = {in.multiAirMode && in.accessLevel >= AccessLevelFull, 4020};
        l.temperaturePressureGrids = true;
        // The outline shrinks to the two temperature frames when neither pressure nor MultiAir is
        // shown.
        l.outlineExtra = l.pressure.shown || l.multiAir.shown ? 4220 : 2420;
        break;
    case 2:
        l.acceleration = {true, 420};
        l.accelerationGrid = l.sliderPanel = true;
        l.outlineExtra = 620;
        break;
    case 3:
        l.badBitFilter = {true, 420};
        l.firstSlider = true;
        l.widePanelControls = in.wideFilterPanel;
        l.narrowCaption = !in.wideFilterPanel;
        l.outlineExtra = 620;
        break;
    default: break;
    }
    return l;
}

// The inner max keeps the upper bound from falling below 0 on an empty grid, where std::clamp
// would be undefined.
int compMarkerColumn(qint32 live, int columns) { return std::clamp<qint32>(live, 0, std::max(0, columns - 1)); }

// Just the low four bits carry the column; the rest of the live value is masked off.
int compAccelerationColumn(qint32 live, int columns) { return compMarkerColumn(live & 0x0F, columns); }

int compMonitorWidth(int outlineWidth, int columns, int column)
{
    if (columns < 2)
        return 0;
    // Integer division comes first, so the width moves in whole column steps: outline 1660 with 9
    // columns gives 200 each, and column 3 yields 785.
    return (outlineWidth - 60) / (columns - 1) * (column + 1) - 15;
}

RgbColor compMonitorColor(bool onGas, int column)
{
    if (onGas)
        return column > 0 ? RgbColor {0, 255, 0} : RgbColor {0, 96, 0};
    return column > 0 ? RgbColor {255, 0, 0} : RgbColor {96, 0, 0};
}

QString compCorrectionText(int value)
{
    // Zero counts as positive and gets the plus sign; a negative number brings its own sign,
    // without a space.
    return (value >= 0 ? QStringLiteral("+ ") : QString()) + QString::number(value) + QStringLiteral(" %");
}

QString compSliderText(int value, const QString& sep) { return compNumberText(value / 10.0, 1, sep); }
