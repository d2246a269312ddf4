#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct EcuBlock;
struct CoreContext;

// The adaptive-map viewer's rules, apart from its window: the grid texts, the
// layout in twips, the load-region bars and the copy text. Grid row r shows
// load band r - 1 and grid column c rpm column c - 1; row 0 and column 0 are
// the headings.
namespace ObdViewer {

inline constexpr int GridRows = 16;
inline constexpr int GridColumns = 9;
inline constexpr int RpmPerColumn = 512;

// The 120 value cells of the table, band-major: the table is taken as exactly
// 128 bytes (missing ones 0, the rest dropped) and each byte read as signed.
QStringList gridValueTexts(const QByteArray& table);

// Column heading c (0..8): c x 512; the corner reads 0.
QString columnHeading(int column);
// Row heading r (1..15): r x the band width, a blank, block 14 parameter
// 29 + r. Empty when block 14 holds no values: the heading is then kept.
std::optional<QString> rowHeading(int row, int loadBandWidth, const EcuBlock& block14);

// 64, or 128 with the turbo bit (block 3 parameter 33, 0x40) unless block 20
// parameter 0 has 0x04 and the ECU offers the Euro-6 feature.
int viewerLoadBandWidth(const CoreContext& state);

// 12 above 19000 twips of width, 11 above 17625, 10 above 15765, else 9.
int fontSizeForWidth(int widthTwips);

// Places of the window's controls for an outer size in twips.
struct Layout {
    QRect grid;               // before it is sized to whole cells
    QRect gridWhole;          // sized to whole cells
    int columnWidth = 0;      // twips
    int rowHeight = 0;        // twips
    std::array<QRect, 4> buttons {}; // open, save, reset, copy
    QRect shortTerm, longTerm;
    QRect statusB1, pid03B1, pid06, pid07;
    QRect statusB2, pid03B2, pid08, pid09;
    int fontSize = 9;
};
// Nothing while both sides are below 300 twips.
std::optional<Layout> layoutFor(int widthTwips, int heightTwips);

// The three load-region bars (green, yellow, red) beside the grid; a bar whose
// height comes out at 0 or below is not shown, and none reaches below the grid.
struct RegionBar {
    QRect place;
    bool visible = false;
};
std::array<RegionBar, 3> regionBars(const QByteArray& mapDescriptor, const QRect& grid, int rowHeight,
                                    int windowHeightTwips);

// Rows the green bar covers, and green plus yellow: byte 2 and byte 3 of the
// descriptor x 16 / 23, truncated.
int greenRows(const QByteArray& mapDescriptor);
int yellowRows(const QByteArray& mapDescriptor);

} // namespace ObdViewer
