#pragma once

#include <QByteArray>
#include <QString>

#include <array>

class UserPrompts;

// The simplified map's 12 x 12 grid: cell (r, c), 0-based here, stands for
// map row 2r and rpm column 2c. Texts are what the grid cells hold.
inline constexpr int SmallGridSize = 12;
using SmallGridTexts = std::array<std::array<QString, SmallGridSize>, SmallGridSize>; // [row][column]

// Plain decimal text of a map byte divided by the factor ("145", "72.5").
QString smallGridText(quint8 value, quint8 factor);
// The grid's texts from the map's even cells.
void CaricaMatriceInGriglia(SmallGridTexts& grid, const QByteArray& map, quint8 factor);
// The easy face's single value: map cell (0, 0) divided by the factor.
QString CaricaMatriceInTextEasy(const QByteArray& map, quint8 factor);

// Why a rebuild was refused.
inline constexpr char SmallGridErrorText[] = "Error on CaricaGrigliaInMatrice Procedure";

// Rebuilds all 552 map bytes from the grid, the cells between grid cells
// interpolated. A text that is not a number, or does not fit 16 bits times
// the factor, shows the error box and leaves the map as it was (false).
bool CaricaGrigliaInMatrice(const SmallGridTexts& grid, QByteArray& map, quint8 factor, UserPrompts& prompts,
                            const QString& title);
