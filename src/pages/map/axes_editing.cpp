/*
 * Converts the two map axes between axis bytes and grid text, and carries an edited axis pair
 * through to a posted request. An axis byte counts steps of 64 rpm or 128 µs, and grid row p + 1
 * holds point p. Typed and evenly spread values are snapped in the grid, SpianaAssi fills the
 * points between the key points, and AcceptAxes checks the grid before it rewrites the axis bytes,
 * recalculates the map and posts. Only AcceptAxes and restoreAxes change the shared map data; the
 * other functions work on their arguments or just read the state.
 */
#include "pages/map/axes_editing.h"

#include "link/fuel_map.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "pages/map/full_matrix.h"
#include "pages/map/map_reinterpolation.h"
#include "config/config_lines.h"
#include "base/numbers.h"
#include "config/presets.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <algorithm>

namespace {

constexpr int RpmStep = 64;
constexpr int InjTimeStepUs = 128;
// Both limits are whole steps (125 * 64 and 178 * 128), so clamping a value that is already
// snapped cannot push it off the step grid.
constexpr int RpmLimit = 8000;
constexpr int InjTimeLimitUs = 22784;
constexpr int RpmLastRow = 24;
constexpr int InjTimeLastRow = 23;
constexpr int SpareRow = 24;

// Clamped before the cast, so that a value above 255 stays at 255 instead of wrapping round to a
// small byte.
quint8 toByte(double v) { return static_cast<quint8>(std::clamp(roundHalfEvenToInt(v), 0, 255)); }

// A cell without a readable number counts as 0. Below row 1 that breaks the rising order, so
// ValidateAxisGrid lists it before AcceptAxes stores anything.
double cellNumber(const FlexGrid& grid, int row, int column, const QLocale& locale)
{
    return parseGridNumber(grid.TextMatrix(row, column), locale).value_or(0.0);
}

QString injTimeText(quint8 point, const QLocale& locale)
{
    return formatGridNumber(point * InjTimeStepUs / 1000.0, locale);
}

QString rpmText(int point, const QLocale& locale) { return formatGridNumber(point * RpmStep, locale); }

// The first item whose snapped value equals the axis value; the item before
// the first that lies more than one step above it; else none.
template <typename Snapped>
int findComboItem(int count, int axisValue, int margin, Snapped snapped)
{
    for (int i = 0; i < count; ++i) {
        const int v = snapped(i);
        if (v == axisValue)
            return i;
        // The items ascend, so the search can stop here. With rpm items at 512, 768 and 1024, axis
        // value 704 is passed over by 768 (not above 704 + 64) and stops at 1024, giving the 768
        // item; 640 stops at 768 and gives the 512 item. An axis value of 0 stops at the first
        // item and gives -1.
        if (v > axisValue + margin)
            return i - 1;
    }
    // An axis value above the last item's snapped value ends here too, even when it is only one
    // step higher.
    return -1;
}

int midpoint(int a, int b) { return a + roundHalfEvenToInt((b - a) / 2.0); }

} // namespace

int rpmComboValue(int index) { return 500 + 250 * index; }
double injTimeComboValue(int index) { return 0.5 * (index + 1); }
// The nominal combo value is rarely a whole step: 500 rpm is 7.8125 steps and becomes byte 8,
// which is 512 rpm on the axis. TrovaValoreRPM therefore compares these snapped values, not the
// nominal ones.
quint8 rpmComboPoint(int index) { return toByte(rpmComboValue(index) / double(RpmStep)); }
quint8 injTimeComboPoint(int index) { return toByte(injTimeComboValue(index) * 1000.0 / InjTimeStepUs); }

QStringList rpmComboTexts(const QLocale& locale)
{
    QStringList texts;
    for (int i = 0; i < RpmComboCount; ++i)
        texts.append(formatGridNumber(rpmComboValue(i), locale));
    return texts;
}

QStringList injTimeComboTexts(const QLocale& locale)
{
    QStringList texts;
    for (int i = 0; i < InjTimeComboCount; ++i)
        texts.append(formatGridNumber(injTimeComboValue(i), locale));
    return texts;
}

int TrovaValoreRPM(quint8 axisByte)
{
    return findComboItem(RpmComboCount, axisByte * RpmStep, RpmStep,
                         [](int i) { return rpmComboPoint(i) * RpmStep; });
}

int TrovaValoreTNJ(quint8 axisByte)
{
    return findComboItem(InjTimeComboCount, axisByte * InjTimeStepUs, InjTimeStepUs,
                         [](int i) { return injTimeComboPoint(i) * InjTimeStepUs; });
}

QString ControllaValore(const QString& text, int column, const QLocale& locale)
{
    const QString source = text.isEmpty() ? QStringLiteral("0") : text;
    const std::optional<double> number = parseGridNumber(source, locale);
    if (!number)
        return text;
    if (column == AxisInjTimeColumn) {
        // Milliseconds become whole microseconds first and are then rounded to the step: 1.3 ms is
        // 1300 µs, 10.16 steps, so 10 steps or 1.28 ms. An entry of 25 ms ends at the limit,
        // 22.784 ms.
        int n = roundHalfEvenToInt(*number * 1000.0);
        n = std::clamp(InjTimeStepUs * roundHalfEvenToInt(n / double(InjTimeStepUs)), 0, InjTimeLimitUs);
        return formatGridNumber(n / 1000.0, locale);
    }
    int n = roundHalfEvenToInt(*number);
    n = std::clamp(RpmStep * roundHalfEvenToInt(n / double(RpmStep)), 0, RpmLimit);
    return formatGridNumber(n, locale);
}

std::optional<QString> axisCellKey(const QString& text, int column, int key, const QLocale& locale)
{
    if (key >= '0' && key <= '9')
        return text + QChar(key);
    if (key == ',' || key == '.') {
        // Comma and point both enter the locale's own mark, so that the text can be parsed with
        // the same locale later.
        const QString mark = locale.decimalPoint();
        if (column != AxisInjTimeColumn || text.contains(mark))
            return std::nullopt;
        return text + mark;
    }
    if (key == '\b')
        return text.size() < 2 ? QStringLiteral("0") : text.chopped(1);
    return std::nullopt;
}

void InizializzaDati(FlexGrid& grid, const QByteArray& rpmAxis, const QByteArray& injTimeAxis,
                     const QLocale& locale)
{
    // The cast to quint8 matters where char is signed: byte 176 would otherwise show as a negative
    // time. Points beyond the end of a short array leave their cells as they were.
    for (int p = 0; p < InjTimeAxisLength && p < injTimeAxis.size(); ++p)
        grid.setTextMatrix(p + 1, AxisInjTimeColumn, injTimeText(static_cast<quint8>(injTimeAxis[p]), locale));
    for (int p = 0; p < RpmAxisLength && p < rpmAxis.size(); ++p)
        grid.setTextMatrix(p + 1, AxisRpmColumn, rpmText(static_cast<quint8>(rpmAxis[p]), locale));
}

// Reads the whole grid, so cells that were never filled become 0 in the axes. Point 0 is set to 0
// whatever row 1 says; a cell of 1024 rpm gives byte 16.
void GridToAxes(const FlexGrid& grid, QByteArray& rpmAxis, QByteArray& injTimeAxis, const QLocale& locale)
{
    rpmAxis.resize(RpmAxisLength);
    injTimeAxis.resize(InjTimeAxisLength);
    rpmAxis[0] = 0;
    injTimeAxis[0] = 0;
    for (int p = 1; p < RpmAxisLength; ++p)
        rpmAxis[p] = static_cast<char>(toByte(cellNumber(grid, p + 1, AxisRpmColumn, locale) / RpmStep));
    for (int p = 1; p < InjTimeAxisLength; ++p)
        injTimeAxis[p] = static_cast<char>(
            toByte(cellNumber(grid, p + 1, AxisInjTimeColumn, locale) * 1000.0 / InjTimeStepUs));
}

// The key points are read from the axis arrays, but the final GridToAxes takes every other point
// back from the grid. Both must therefore hold the same key points before the call, or the
// midpoints will not fit their neighbours.
void SpianaAssi(FlexGrid& grid, QByteArray& rpmAxis, QByteArray& injTimeAxis, const QLocale& locale)
{
    const auto rpm = [&](int p) { return static_cast<int>(static_cast<quint8>(rpmAxis[p])); };
    const auto inj = [&](int p) { return static_cast<int>(static_cast<quint8>(injTimeAxis[p])); };
    grid.setTextMatrix(1, AxisRpmColumn, QStringLiteral("0"));
    grid.setTextMatrix(1, AxisInjTimeColumn, QStringLiteral("0"));
    // Key points i and i + 1 are points 2i and 2i + 2 here, so the gap is point 2i + 1 in row 2i +
    // 2: i = 1 fills point 3, row 4, from points 2 and 4. Points 1 and 2 are adjacent and need no
    // filling.
    for (int i = 1; i <= 9; ++i) {
        const int v = midpoint(rpm(RpmKeyPoints[i]), rpm(RpmKeyPoints[i + 1]));
        grid.setTextMatrix(2 * i + 2, AxisRpmColumn, rpmText(v, locale));
    }
    // The last rpm interval has two gaps, points 21 and 22 in rows 22 and 23. Bytes 100 and 118 at
    // its ends give a third of 6, hence 106 and 112.
    const int a = rpm(20);
    const int third = roundHalfEvenToInt((rpm(23) - a) / 3.0);
    grid.setTextMatrix(22, AxisRpmColumn, rpmText(a + third, locale));
    grid.setTextMatrix(23, AxisRpmColumn, rpmText(a + 2 * third, locale));
    for (int j = 1; j <= 10; ++j) {
        const int v = midpoint(inj(InjTimeKeyPoints[j]), inj(InjTimeKeyPoints[j + 1]));
        grid.setTextMatrix(2 * j + 2, AxisInjTimeColumn, formatGridNumber(v * InjTimeStepUs / 1000.0, locale));
    }
    GridToAxes(grid, rpmAxis, injTimeAxis, locale);
}

QStringList ValidateAxisGrid(const FlexGrid& grid, const QString& injTimeHeader, const QString& rpmHeader,
                             const QLocale& locale)
{
    QStringList lines;
    const auto pair = [&](const QString& header, int row, int column) {
        return header + QStringLiteral(": ") + grid.TextMatrix(row - 1, column) + QLatin1Char('/') +
               grid.TextMatrix(row, column) + QStringLiteral("\r\n");
    };
    for (int r = 2; r <= RpmLastRow; ++r)
        if (cellNumber(grid, r, AxisRpmColumn, locale) - cellNumber(grid, r - 1, AxisRpmColumn, locale) < RpmStep)
            lines.append(pair(rpmHeader, r, AxisRpmColumn));
    for (int r = 2; r <= InjTimeLastRow; ++r) {
        const double rise =
            cellNumber(grid, r, AxisInjTimeColumn, locale) - cellNumber(grid, r - 1, AxisInjTimeColumn, locale);
        // Rounded to whole microseconds because the difference of two decimal fractions may come
        // out just under 0.128 and would fail a direct comparison.
        if (roundHalfEvenToInt(rise * 1000.0) < InjTimeStepUs)
            lines.append(pair(injTimeHeader, r, AxisInjTimeColumn));
    }
    return lines;
}

QString axisErrorMessage(const QString& text12, const QStringList& lines)
{
    return text12 + QStringLiteral("\r\n\r\n") + lines.join(QString());
}

// Changes only the grid. Each value is computed from the unsnapped step, so rounding does not add
// up: 0 to 8000 rpm over 23 intervals is 347.8 per row, and row 2 snaps to 320. If the ends are
// too close, neighbours snap to the same value and ValidateAxisGrid lists them.
void AdattaScala(FlexGrid& grid, int column, const QLocale& locale)
{
    const int last = column == AxisRpmColumn ? RpmLastRow : InjTimeLastRow;
    const double first = cellNumber(grid, 1, column, locale);
    const double step = (cellNumber(grid, last, column, locale) - first) / (last - 1);
    for (int i = 2; i < last; ++i)
        grid.setTextMatrix(i, column, ControllaValore(formatGridNumber(first + (i - 1) * step, locale), column, locale));
}

bool keyChoiceInOrder(const std::array<int, AxisKeyCount>& selections, int k, int choice)
{
    if (choice < 0 || k < 0 || k >= AxisKeyCount)
        return false;
    // The order is strict, so equal neighbours are refused. An empty combo below (-1) permits any
    // choice, while an empty one above permits none.
    const bool belowOk = k == 0 || selections[k - 1] < choice;
    const bool aboveOk = k == AxisKeyCount - 1 || selections[k + 1] > choice;
    return belowOk && aboveOk;
}

AxisDialogVisibility axisDialogVisibility(qint32 accessLevel, quint8 descriptorByte15)
{
    // Full access shows everything; otherwise the descriptor bit picks either the combos or the
    // grid, so one of the two is shown in every case.
    const bool fullAccess = accessLevel >= 4420;
    const bool simplified = (descriptorByte15 & 0x08) != 0;
    return {fullAccess || !simplified, fullAccess || simplified, fullAccess};
}

std::optional<InjTimePreset> ReadInjTimePreset(const QStringList& configLines, const QString& key)
{
    const qsizetype at = configLines.lastIndexOf(key);
    if (at < 0 || at + 1 >= configLines.size())
        return std::nullopt;
    const QStringList items = configLines[at + 1].split(QLatin1Char('|'));
    if (items.size() < AxisKeyCount)
        return std::nullopt;
    InjTimePreset preset {};
    for (int k = 0; k < AxisKeyCount; ++k) {
        const std::optional<qint32> v = parseWholeNumber(items[k]);
        // One bad index rejects the whole preset. applyInjTimePreset relies on this range, as it
        // does not check the indices itself. Items after the twelfth are ignored.
        if (!v || *v < 0 || *v >= InjTimeComboCount)
            return std::nullopt;
        preset[k] = *v;
    }
    return preset;
}

// Writes the snapped time, so index 1 (1.0 ms) appears as 1.024. The axis arrays stay unchanged,
// so GridToAxes has to run before SpianaAssi can interpolate from the preset.
void applyInjTimePreset(FlexGrid& grid, const InjTimePreset& preset, const QLocale& locale)
{
    for (int k = 0; k < AxisKeyCount; ++k)
        grid.setTextMatrix(InjTimeKeyPoints[k] + 1, AxisInjTimeColumn,
                           formatGridNumber(injTimeComboPoint(preset[k]) * InjTimeStepUs / 1000.0, locale));
}

// Must follow GridToAxes, which rewrites point 23 from the grid. Without the tick only 126 is
// lowered; a smaller top point is kept.
void applyTopPoint(QByteArray& rpmAxis, bool topChecked)
{
    if (rpmAxis.size() < RpmAxisLength)
        return;
    if (topChecked)
        rpmAxis[23] = static_cast<char>(TopRpmPoint);
    else if (static_cast<quint8>(rpmAxis[23]) == TopRpmPoint)
        rpmAxis[23] = static_cast<char>(GridTopRpmPoint);
}

// The old axes must be copies, not references to the arrays in state.map: GridToAxes overwrites
// those, and RicalcolaMappa still needs the old values beside the new ones. Both early returns
// come before the first change to the map data.
AxesOkOutcome AcceptAxes(CoreContext& state, const FlexGrid& grid, bool topChecked, const QByteArray& oldRpmAxis,
                         const QByteArray& oldInjTimeAxis, const AxesDialogTexts& texts, const ConnectedEcu& shownFrom,
                         const QLocale& locale)
{
    if (state.link.PendingRequest != 0)
        return AxesOkOutcome::Busy;
    const QString title = state.edition.windowTitle + state.edition.versionText;
    const QStringList lines = ValidateAxisGrid(grid, texts.injTimeHeader, texts.rpmHeader, locale);
    if (!lines.isEmpty()) {
        state.prompts.showMessage(title, axisErrorMessage(texts.axisError, lines), UserPrompts::Icon::Warning,
                                  UserPrompts::Buttons::Ok);
        return AxesOkOutcome::GridInvalid;
    }
    MapData& map = state.map;
    keepAxesEditOrigin(map, oldRpmAxis, oldInjTimeAxis);
    GridToAxes(grid, map.RpmAxis, map.InjTimeAxis, locale);
    applyTopPoint(map.RpmAxis, topChecked);
    RicalcolaMappa(oldRpmAxis, oldInjTimeAxis, map.RpmAxis, map.InjTimeAxis, map.FuelMap, state.prompts, title);
    InvalidateFuelMapUndo(map);
    CreaFileDebug(map.InjTimeAxis, map.RpmAxis, map.FuelMap, QStringLiteral("dopo.txt"),
                  state.startup.paths.ProgramFolder);
    // Comes after applyTopPoint so that the vectors are made from the final bytes, top point
    // included.
    ConvertAxisVectors(state, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, 1);
    PostRequest(state.link, *state.forms.FrmUpdate, 23, true, shownFrom);
    return AxesOkOutcome::Posted;
}

// Puts back the axis bytes alone. The fuel map and the axis vectors, which AcceptAxes also
// changes, are not undone here.
void restoreAxes(CoreContext& state, const QByteArray& oldRpmAxis, const QByteArray& oldInjTimeAxis)
{
    state.map.RpmAxis = oldRpmAxis;
    state.map.InjTimeAxis = oldInjTimeAxis;
}

QString defaultAxesConfigPath(const CoreContext& state)
{
    const ConfigData& c = state.startup.config;
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    // The sizes are tested before the indexing; when the block or its value is absent, the LPG
    // path is chosen.
    const bool cng = blocks.size() > 3 && blocks[3].Values.size() > 33 && (blocks[3].Values[33] & CngConfigurationBit);
    return cng ? c.DefaultCngPresetPath : c.DefaultLpgPresetPath;
}
