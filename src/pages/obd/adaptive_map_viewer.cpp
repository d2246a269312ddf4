/*
 * Turns raw table bytes, a descriptor and a window size into the texts and twip rectangles that a
 * grid window needs, keeping no state of its own. The layout is worked out top down: grid, button
 * row, then two status rows, each placed from the bottom of the one above. The load-region bars
 * are then laid against a grid rectangle and row height passed in by the caller, so those two have
 * to come from the same layout.
 */
#include "pages/obd/adaptive_map_viewer.h"

#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "pages/obd/obd_table_cells.h"
#include "base/numbers.h"
#include "config/core_context.h"

namespace ObdViewer {

namespace {

constexpr int ViewerTableBytes = 128;
constexpr int BarGap = 30;
constexpr int RowGap = 75;

// The product is taken in 64 bits so a large side cannot overflow before the division; 20
// thousandths of 19000 are 380.
int perMille(int side, int k) { return static_cast<int>(truncDiv(static_cast<std::int64_t>(side) * k, 1000)); }

// Twips of one of n equal cells across a side, kept to whole pixels first.
int cellTwips(int sideTwips, int cells)
{
    // A pixel counts as 15 twips here. A side of 17670 is 1178 pixels, and a ninth of it gives
    // 1963 twips, so nine cells cover 17667 and not the full side.
    const int pixels = sideTwips / 15;
    return roundHalfEvenToInt(static_cast<double>(pixels) / cells * 15.0);
}

// A descriptor that is too short reads as 0, which gives bars of no rows instead of an access past
// the end.
int descriptorByte(const QByteArray& d, int i) { return i < d.size() ? static_cast<quint8>(d[i]) : 0; }

QRect rightOf(const QRect& left, int gap, int top, int width, int height)
{
    return QRect(left.x() + left.width() + gap, top, width, height);
}

} // namespace

QStringList gridValueTexts(const QByteArray& table)
{
    const QByteArray bytes = table.left(ViewerTableBytes);
    QStringList texts;
    texts.reserve(ObdTableBands * ObdTableColumns);
    for (int b = 0; b < ObdTableBands; ++b)
        for (int c = 0; c < ObdTableColumns; ++c)
            texts.append(QString::number(obdTableSigned(bytes, b, c)));
    return texts;
}

QString columnHeading(int column) { return QString::number(column * RpmPerColumn); }

std::optional<QString> rowHeading(int row, int loadBandWidth, const EcuBlock& block14)
{
    if (block14.Values.isEmpty())
        return std::nullopt;
    // The product is 64-bit; row 3 with a width of 64 starts with "192", followed by parameter 32.
    return QString::number(static_cast<qint64>(row) * loadBandWidth) + QLatin1Char(' ')
           + QString::number(blockValueOr(block14, 29 + row));
}

int viewerLoadBandWidth(const CoreContext& state)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    if (!(tableValueOr(blocks, EcuBlockIndex::GasParameters, 33) & 0x40))
        return 64;
    const bool euro6Load = (tableValueOr(blocks, EcuBlockIndex::ObdErrors, 0) & 0x04)
                           && state.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    return euro6Load ? 64 : 128;
}

int fontSizeForWidth(int widthTwips)
{
    // The limits themselves belong to the smaller size: exactly 19000 gives 11.
    if (widthTwips > 19000)
        return 12;
    if (widthTwips > 17625)
        return 11;
    if (widthTwips > 15765)
        return 10;
    return 9;
}

std::optional<Layout> layoutFor(int W, int H)
{
    // One side of 300 or more is enough to get a layout, however small the other is.
    if (W < 300 && H < 300)
        return std::nullopt;
    Layout l;
    const int g = perMille(W, 20);
    l.grid = QRect(g, perMille(H, 20), perMille(W, 930), perMille(H, 640));
    const int B = l.grid.y() + l.grid.height() + RowGap;
    const int bw = perMille(W, 80);
    const int bh = perMille(H, 70);
    l.buttons[0] = QRect(g, B, bw, bh);
    for (int i = 1; i < 4; ++i)
        l.buttons[i] = rightOf(l.buttons[i - 1], g, B, bw, bh);
    const int R1 = B + bh + RowGap;
    const int lh = perMille(H, 70);
    l.statusB1 = QRect(g, R1, perMille(W, 90), lh);
    l.pid03B1 = rightOf(l.statusB1, g, R1, perMille(W, 500), lh);
    l.pid06 = rightOf(l.pid03B1, g, R1, perMille(W, 150), lh);
    l.pid07 = rightOf(l.pid06, g, R1, perMille(W, 150), lh);
    const int R2 = R1 + lh + RowGap;
    l.statusB2 = QRect(g, R2, perMille(W, 90), lh);
    // The second row takes its x positions from the first, so both stay in the same columns.
    l.pid03B2 = QRect(l.pid03B1.x(), R2, perMille(W, 500), lh);
    l.pid08 = QRect(l.pid06.x(), R2, perMille(W, 150), lh);
    l.pid09 = QRect(l.pid07.x(), R2, perMille(W, 150), lh);
    // The trim captions stand on the button row, over their value columns.
    l.shortTerm = QRect(l.pid06.x(), B + RowGap, perMille(W, 150), perMille(H, 50));
    l.longTerm = QRect(l.pid07.x(), B + RowGap, perMille(W, 150), perMille(H, 50));
    l.columnWidth = cellTwips(l.grid.width(), GridColumns);
    l.rowHeight = cellTwips(l.grid.height(), GridRows);
    // Rounded cells rarely add up to the planned rectangle, so this one follows the cells and can
    // differ from it by a few twips.
    l.gridWhole = QRect(l.grid.x(), l.grid.y(), l.columnWidth * GridColumns, l.rowHeight * GridRows);
    l.fontSize = fontSizeForWidth(W);
    return l;
}

int greenRows(const QByteArray& d) { return descriptorByte(d, 2) * 16 / 23; }

// Byte 3 is a limit counted from the first row, so the green rows are taken off: bytes 10 and 20
// give 6 green rows and 13 - 6 = 7 yellow ones. The result is negative when byte 3 lies below byte
// 2.
int yellowRows(const QByteArray& d) { return descriptorByte(d, 3) * 16 / 23 - greenRows(d); }

std::array<RegionBar, 3> regionBars(const QByteArray& mapDescriptor, const QRect& grid, int rowHeight,
                                    int windowHeightTwips)
{
    const int left = grid.x() + grid.width();
    const int width = perMille(windowHeightTwips, 20);
    const int bottom = grid.y() + grid.height();
    std::array<int, 3> tops {};
    std::array<int, 3> heights {};
    // The bars start one row down, beside the first data row. With y 300, rows of 600 and 6 green
    // rows, green runs from 900 for 3570 and yellow starts at 4500.
    tops[0] = grid.y() + rowHeight;
    heights[0] = rowHeight * greenRows(mapDescriptor) - BarGap;
    tops[1] = tops[0] + heights[0] + BarGap;
    // With no yellow rows this is -30, which cancels the gap added next: the bar is hidden and red
    // starts at the same top.
    heights[1] = rowHeight * yellowRows(mapDescriptor) - BarGap;
    tops[2] = tops[1] + heights[1] + BarGap;
    heights[2] = bottom - tops[2];
    std::array<RegionBar, 3> bars;
    for (int i = 0; i < 3; ++i) {
        // Clipping at the grid's bottom can turn the height negative when a bar starts below it,
        // hence the floor of 0 in the rectangle.
        const int clipped = std::min(tops[i] + heights[i], bottom) - tops[i];
        bars[i].visible = clipped > 0;
        bars[i].place = QRect(left, tops[i], width, std::max(clipped, 0));
    }
    return bars;
}

} // namespace ObdViewer
