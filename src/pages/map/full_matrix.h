#pragma once

#include "pages/map/flex_grid.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>

struct ConnectedEcu;
struct CoreContext;

// The full map page's rules apart from its widgets: the grid of 25 x 24
// cells (row 0 the rpm headings, column 0 the injection-time headings), the
// transfers between grid and map, the live cursor, the correction bar and
// the layout figures. All lengths are twips.

inline constexpr int MatrixGridRows = 24;
inline constexpr int MatrixGridCols = 25;

// Heading of injection-time byte t: t * 0.128 ms to one decimal; of rpm byte
// r: r * 64 rpm in tens of rpm. Halves go to even; the locale's separator.
QString InjTimeHeading(quint8 axisByte, const QLocale& locale = QLocale::system());
QString RpmHeading(quint8 axisByte, const QLocale& locale = QLocale::system());

// A grid text as a number: the locale's form first, then the C form (point
// and no group separators); no number for anything else.
std::optional<double> parseGridNumber(const QString& text, const QLocale& locale = QLocale::system());
// A number as a grid text: up to 15 significant digits, no trailing zeros.
QString formatGridNumber(double value, const QLocale& locale = QLocale::system());

void CaricaAssiInMatrice(FlexGrid& grid, const QByteArray& rpmAxis, const QByteArray& injTimeAxis,
                         const QLocale& locale = QLocale::system());
// Each cell the map byte divided by the factor, rounded.
void CaricaMatriceInGriglia(FlexGrid& grid, const QByteArray& map, int factor);
// Every map byte from its cell: empty or no number 0, else the number times
// the factor rounded down and kept within 0..255.
void CaricaGrigliaInMatrice(const FlexGrid& grid, QByteArray& map, int factor,
                            const QLocale& locale = QLocale::system());
// Headings in the button face with the window text, data cells black on
// white; the current cell goes to (1, 1).
inline constexpr RgbColor ButtonFace {240, 240, 240};
inline constexpr RgbColor WindowText = Rgb::Black;
void ColoraMatriceVuota(FlexGrid& grid);

// The live operating point's cursor: the remembered live indices and the map
// indices of the cell that carries the picture.
struct MatrixCursor {
    qint32 rowIndex = 0;
    qint32 columnIndex = 0;
    int pictureRow = 0;
    int pictureColumn = 0;
};
struct CursorMove {
    int fromRow = 0; // map indices
    int fromColumn = 0;
    int toRow = 0;
    int toColumn = 0;
};
// One tick with block 1 parameters 51 (row) and 50 (column): the move of the
// picture, if it has to move. Unchanged live values do nothing at all.
std::optional<CursorMove> stepMatrixCursor(MatrixCursor& cursor, qint32 liveRow, qint32 liveColumn);
// Moves the grid's picture, keeping the selection, with redrawing off.
void moveCursorPicture(FlexGrid& grid, const CursorMove& move);

// The correction bar's smoothed petrol injection times, -1 = none yet.
struct CorrectionBarFilter {
    qint32 InjTimeOnPetrol = -1;
    qint32 InjTimeOnGas = -1;
};
// One tick: the bar value d, 128 = the time on gas twice the time on petrol.
qint32 stepCorrectionBar(CorrectionBarFilter& filter, bool engineOn, bool onGas, qint32 petrolTime);
// The same from the live blocks.
qint32 stepCorrectionBar(CorrectionBarFilter& filter, const CoreContext& state);

// The bar ShpCorr: top and height within the picture of height H whose zero
// line lies at zeroY; d >= 0 grows down from the zero line, d < 0 up.
struct CorrectionBarShape {
    double top = 0;
    double height = 0;
};
CorrectionBarShape correctionBarShape(int pictureHeight, int zeroY, qint32 d);

// The bar's scale for a picture of height H: five labels -20 .. +20 (the
// outer two hidden) centred at H/4 steps, seven lines every 5 units from -15
// to +15 (line 2 the zero line).
struct CorrectionBarScale {
    std::array<QString, 5> labelText;
    std::array<bool, 5> labelVisible {};
    std::array<int, 5> labelCentre {};
    std::array<int, 7> lineY {};
};
CorrectionBarScale LayoutCorrectionBar(int pictureHeight);

// Layout figures of the grid.
int matrixColumnWidth(int gridWidth);
int matrixGridFontPoints(int columnWidth);
int matrixRowHeight(int gridHeight);

// The simplified-map box (ChkSIM) on a display tick. Without a pending click
// the box follows the descriptor (the returned state); a pending click, once
// the mailbox is free, writes the box into the descriptor's working copy and
// posts request 58 (nothing returned, the mark cleared), made from what the
// page showed at the click (`markedFrom`).
std::optional<bool> serveSimulatedMapBox(CoreContext& state, bool& clickMarked, bool boxChecked,
                                         const ConnectedEcu& markedFrom);
