#pragma once

#include "pages/adaptive/adaptive_map.h"
#include "base/rgb_color.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The adaptive map page's indicators and colourings, without widgets.

// Colours by the numbers shown: the smallest white, the greatest
// RGB(180, 180, 255); cells without a number keep their colours.
void ColoraMatriceGradiente(FlexGrid& grid);
// Colours by the samples: both green, petrol only yellow, gas only cyan, none white.
void ColoraMatricecCampioni(FlexGrid& grid, const QByteArray& petrol, const QByteArray& gas);

// The grid's 240 data cells as a table, row-major; each cell limited to
// -128..127 before it becomes its byte (the grid keeps its values).
QByteArray CopiaMappaInStringa(const FlexGrid& grid);

// The sampled share of the map: a row counts with 4 or more sampled cells,
// 7 such rows make 100 %.
struct FillBar {
    int sampledCells = 0;
    float percent = 0;
    RgbColor colour;
    QString caption(qint32 accessLevel, const QString& decimalSeparator) const;
};
FillBar RiempiBarra(const QByteArray& samples);

// Places in twips of the target pointer with its tolerance band, and of the
// stability pointer between the snail (highest) and the hare (lowest). A
// largest value of 0, or equal ends, leave the pointer where it is.
struct ScaleBox {
    int left = 0;
    int top = 0;
    int width = 0;
};
struct TargetPlace {
    bool moved = false;
    int pointerLeft = 0;
    int bandLeft = 0;
    int bandWidth = 0;
};
TargetPlace ImpostaBarretta(int pointerWidth, const ScaleBox& scale, qint64 target, qint64 tolerance,
                            qint64 largestValue);
// The pointer's left, or nothing when the ends are equal.
std::optional<int> ImpostaLepreELumaca(int pointerWidth, const ScaleBox& scale, qint64 value, qint64 lowest,
                                       qint64 highest);

// The four condition lamps (white when their bit of block 1 parameter 52 is
// set, else black) and the stability lamp (red, yellow, green).
struct LearningLamps {
    std::array<RgbColor, 4> conditions {};
    RgbColor stability;
};
LearningLamps AggiornaFlag(qint32 parameter52);
