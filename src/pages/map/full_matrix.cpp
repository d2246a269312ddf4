/*
 * Moves fuel-map bytes and axis headings between byte arrays and the text grid, and works out what
 * the page's live displays show. Loading divides each byte by a factor and reading back multiplies
 * by it, so both directions need the same factor. The cursor and the correction bar advance tick
 * by tick, with their memory in structs the caller keeps: stepMatrixCursor decides on a move and
 * moveCursorPicture draws it, while stepCorrectionBar yields the value that correctionBarShape
 * turns into twips. The simplified-map box either reads the descriptor or posts a changed copy of
 * it.
 */
#include "pages/map/full_matrix.h"

#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int RequestWriteDescriptor = 58;
constexpr int LiveGasTime = 7;
constexpr int LivePetrolTime = 15;
constexpr int LiveStatus = 37;
constexpr int FuelInUse = 1;

// n / d to the nearest whole number, halves to even, for n >= 0 and d > 0.
qint64 divideHalfEven(qint64 n, qint64 d)
{
    qint64 q = n / d;
    // Comparing twice the rest with d finds the half without fractions: time byte 10 gives 1280 /
    // 100, q = 12 and rest 80, and 160 > 100 makes it 13, shown as 1.3.
    const qint64 twiceRest = 2 * (n % d);
    if (twiceRest > d || (twiceRest == d && (q % 2) != 0))
        ++q;
    return q;
}

} // namespace

QString InjTimeHeading(quint8 axisByte, const QLocale& locale)
{
    // t * 128 / 1000 ms in tenths: t * 128 / 100.
    const qint64 tenths = divideHalfEven(qint64(axisByte) * 128, 100);
    return formatGridNumber(double(tenths) / 10.0, locale);
}

QString RpmHeading(quint8 axisByte, const QLocale& locale)
{
    (void)locale; // a whole number has no separator to localise
    return QString::number(divideHalfEven(qint64(axisByte) * 64, 10));
}

std::optional<double> parseGridNumber(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QLocale strict = locale;
    // With group separators accepted, a German locale would read "1.234" as 1234; refused here, it
    // falls through to the C form and becomes 1.234.
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = strict.toDouble(trimmed, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        value = c.toDouble(trimmed, &ok);
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatGridNumber(double value, const QLocale& locale)
{
    QLocale plain = locale;
    // Grouped digits would be refused or misread by parseGridNumber when the text is read back.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

void CaricaAssiInMatrice(FlexGrid& grid, const QByteArray& rpmAxis, const QByteArray& injTimeAxis,
                         const QLocale& locale)
{
    // A short axis fills only the headings it has bytes for and leaves the others as they were.
    for (int r = 1; r <= FuelMapRows && r <= injTimeAxis.size(); ++r)
        grid.setTextMatrix(r, 0, InjTimeHeading(static_cast<quint8>(injTimeAxis[r - 1]), locale));
    for (int c = 1; c <= FuelMapColumns && c <= rpmAxis.size(); ++c)
        grid.setTextMatrix(0, c, RpmHeading(static_cast<quint8>(rpmAxis[c - 1]), locale));
}

void CaricaMatriceInGriglia(FlexGrid& grid, const QByteArray& map, int factor)
{
    // A map that is too short or a zero factor leaves the grid untouched, before redrawing is
    // switched off.
    if (map.size() < FuelMapLength || factor == 0)
        return;
    grid.setRedraw(false);
    for (int r = 1; r <= FuelMapRows; ++r) {
        for (int c = 1; c <= FuelMapColumns; ++c) {
            const int byte = static_cast<quint8>(map[fuelMapIndex(r - 1, c - 1)]);
            grid.setTextMatrix(r, c, QString::number(roundHalfEvenToInt(double(byte) / factor)));
        }
    }
    grid.setRedraw(true);
}

void CaricaGrigliaInMatrice(const FlexGrid& grid, QByteArray& map, int factor, const QLocale& locale)
{
    // A map of the wrong size is replaced by a zeroed one, so the writes below need no size check.
    if (map.size() != FuelMapLength)
        map = QByteArray(FuelMapLength, '\0');
    for (int r = 1; r <= FuelMapRows; ++r) {
        for (int c = 1; c <= FuelMapColumns; ++c) {
            const std::optional<double> number = parseGridNumber(grid.TextMatrix(r, c), locale);
            const double scaled = number ? std::floor(*number * factor) : 0.0;
            // The clamp must come before the cast, because converting a double outside 0..255 to
            // quint8 is undefined. With factor 2, "12.7" gives 25.4 and is stored as 25, while
            // "200" gives 400 and is stored as 255.
            map[fuelMapIndex(r - 1, c - 1)] = char(quint8(std::clamp(scaled, 0.0, 255.0)));
        }
    }
}

void ColoraMatriceVuota(FlexGrid& grid)
{
    grid.setRedraw(false);
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c) {
            const bool heading = r < grid.FixedRows() || c < grid.FixedCols();
            grid.setCellColors(r, c, heading ? WindowText : Rgb::Black, heading ? ButtonFace : Rgb::White);
        }
    }
    grid.setSelection(1, 1, 1, 1);
    grid.setRedraw(true);
}

std::optional<CursorMove> stepMatrixCursor(MatrixCursor& cursor, qint32 liveRow, qint32 liveColumn)
{
    // The remembered indices are the clamped ones, so a live row of 30 is stored as 22 and differs
    // again at the next tick; the picture check further down then stops a needless move.
    if (liveRow == cursor.rowIndex && liveColumn == cursor.columnIndex)
        return std::nullopt;
    const auto clampIndex = [](qint32 v, qint32 last) { return v < 1 ? 0 : std::min(v, last); };
    cursor.columnIndex = clampIndex(liveColumn, MatrixGridCols - 2);
    cursor.rowIndex = clampIndex(liveRow, MatrixGridRows - 2);
    if (cursor.rowIndex == cursor.pictureRow && cursor.columnIndex == cursor.pictureColumn)
        return std::nullopt;
    // Built before the picture's place is updated, since the move needs the old cell to clear.
    const CursorMove move {cursor.pictureRow, cursor.pictureColumn, cursor.rowIndex, cursor.columnIndex};
    cursor.pictureRow = cursor.rowIndex;
    cursor.pictureColumn = cursor.columnIndex;
    return move;
}

void moveCursorPicture(FlexGrid& grid, const CursorMove& move)
{
    const GridRange selection {grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()};
    grid.setRedraw(false);
    // Map indices start at 0 but grid row 0 and column 0 hold headings, hence the + 1.
    grid.setCellPicture(move.fromRow + 1, move.fromColumn + 1, false);
    grid.setCellPicture(move.toRow + 1, move.toColumn + 1, true);
    grid.setSelection(selection.top, selection.left, selection.bottom, selection.right);
    grid.setRedraw(true);
}

qint32 stepCorrectionBar(CorrectionBarFilter& filter, bool engineOn, bool onGas, qint32 petrolTime)
{
    // With the engine off both averages are forgotten, so the next run does not compare against
    // times from the last one.
    if (!engineOn) {
        filter = CorrectionBarFilter {};
        return 0;
    }
    const auto smooth = [petrolTime](qint32 average) {
        // Three quarters old average, one quarter new reading. The starting -1 is averaged in like
        // a real value: a first reading of 4000 gives 999.25, so 999, and the average climbs from
        // there.
        return roundHalfEvenToInt(average * 0.75 + petrolTime * 0.25);
    };
    qint64 diff = 0;
    qint64 divisor = 0;
    if (onGas) {
        filter.InjTimeOnGas = smooth(filter.InjTimeOnGas);
        // The bar stays at zero until the other fuel has an average. On gas the divisor is the
        // petrol average: 5000 against 4000 gives 1000 / 4000 * 128 = 32.
        diff = filter.InjTimeOnPetrol == -1 ? 0 : qint64(filter.InjTimeOnGas) - filter.InjTimeOnPetrol;
        divisor = filter.InjTimeOnPetrol;
    } else {
        filter.InjTimeOnPetrol = smooth(filter.InjTimeOnPetrol);
        diff = filter.InjTimeOnGas == -1 ? 0 : qint64(filter.InjTimeOnGas) - filter.InjTimeOnPetrol;
        // On petrol the same difference is divided by the gas average instead, so 5000 against
        // 4000 gives 25.6, rounded to 26.
        divisor = filter.InjTimeOnGas;
    }
    if (divisor == 0)
        return roundHalfEvenToInt(double(diff));
    return roundHalfEvenToInt(double(diff) / double(divisor) * 128.0);
}

qint32 stepCorrectionBar(CorrectionBarFilter& filter, const CoreContext& state)
{
    const auto& blocks = state.link.EcuBlocks;
    const qint32 status = tableValueOr(blocks, EcuBlockIndex::LiveData, LiveStatus);
    // Either sign is enough: a fuel value other than 0, or a gas injection time above 0.
    const bool onGas = tableValueOr(blocks, EcuBlockIndex::Settings, FuelInUse) != 0
                       || tableValueOr(blocks, EcuBlockIndex::LiveData, LiveGasTime) > 0;
    return stepCorrectionBar(filter, (status & 1) != 0, onGas,
                             tableValueOr(blocks, EcuBlockIndex::LiveData, LivePetrolTime));
}

CorrectionBarShape correctionBarShape(int pictureHeight, int zeroY, qint32 d)
{
    // One unit is a fortieth of the height, so 20 units reach half the picture. d is not limited
    // here, and larger values give a bar beyond it.
    const double unit = pictureHeight / 40.0;
    if (d >= 0)
        return {double(zeroY), unit * d};
    // Upward heights are whole multiples of 15: with H = 1000 and d = -5, 125 becomes 120 and the
    // top zeroY - 105, which puts the lower edge 15 below zeroY.
    const double height = roundHalfEven(unit * -double(d) / 15.0) * 15.0;
    return {zeroY - height + 15.0, height};
}

CorrectionBarScale LayoutCorrectionBar(int pictureHeight)
{
    CorrectionBarScale scale;
    const int x = roundHalfEvenToInt(pictureHeight / 4.0);
    for (int i = 0; i < 5; ++i) {
        const int units = i * 10 - 20;
        scale.labelText[i] = units > 0 ? QStringLiteral("+%1").arg(units) : QString::number(units);
        scale.labelVisible[i] = i != 0 && i != 4;
        scale.labelCentre[i] = x * i;
        scale.lineY[i] = x * i;
    }
    std::array<int, 7>& line = scale.lineY;
    const int y = roundHalfEvenToInt((line[2] - line[1]) / 2.0);
    line[0] = line[1] - y;
    line[4] = line[2] + y;
    line[5] = line[1] + y;
    line[6] = line[3] + y;
    return scale;
}

int matrixColumnWidth(int gridWidth)
{
    // The 25 columns share what is left after 360 twips, but none gets narrower than 360.
    return std::max(roundHalfEvenToInt((gridWidth - 360) / 25.0), 360);
}

int matrixGridFontPoints(int columnWidth)
{
    if (columnWidth >= 571)
        return 14;
    if (columnWidth >= 451)
        return 12;
    if (columnWidth >= 406)
        return 10;
    return 8;
}

int matrixRowHeight(int gridHeight)
{
    return roundHalfEvenToInt((gridHeight - 345) / 24.0);
}

std::optional<bool> serveSimulatedMapBox(CoreContext& state, bool& clickMarked, bool boxChecked,
                                         const ConnectedEcu& markedFrom)
{
    MapData& map = state.map;
    if (!clickMarked) {
        // A descriptor too short to hold the flags byte counts as having no flags, so the box
        // shows unchecked.
        const quint8 flags = map.MapDescriptor.size() > MapDescriptorFlagsByte
                                 ? static_cast<quint8>(map.MapDescriptor[MapDescriptorFlagsByte])
                                 : 0;
        return (flags & MapFlagSimplifiedMap) != 0;
    }
    const bool taken = stageAndPost(state.link, *state.forms.FrmUpdate, RequestWriteDescriptor, true, [&map, boxChecked] {
        map.MapDescriptorEdit = map.MapDescriptor;
        // Padding with zeros makes the flags byte exist even when the descriptor was short; only
        // the working copy changes.
        map.MapDescriptorEdit.resize(MapDescriptorLength, '\0');
        quint8 flags = static_cast<quint8>(map.MapDescriptorEdit[MapDescriptorFlagsByte]);
        flags = boxChecked ? (flags | MapFlagSimplifiedMap) : (flags & ~MapFlagSimplifiedMap);
        map.MapDescriptorEdit[MapDescriptorFlagsByte] = char(flags);
    }, markedFrom);
    // The mark survives a refused request, so the click is tried again at the next call.
    if (taken)
        clickMarked = false;
    return std::nullopt;
}
