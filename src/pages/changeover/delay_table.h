#pragma once

#include "link/ecu_block.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// The changeover delay-versus-temperature table (block 6): eight points of a
// temperature (even values) and a delay in ms (odd values), shown in a grid
// of two rows with the delays in whole seconds.

inline constexpr int DelayPoints = 8;

struct DelayGridTexts {
    std::array<QString, DelayPoints> temperatures;
    std::array<QString, DelayPoints> delays; // whole seconds, halves to even
};

// Nothing when block 6 holds fewer than sixteen values.
std::optional<DelayGridTexts> delayGridTexts(const EcuBlock& block6);

// The delay list's selection: when all eight delays are equal, the last item
// not above the common delay, nothing changed when none is; -1 when the
// delays differ.
std::optional<int> commonDelaySelection(const QStringList& items, const DelayGridTexts& grid,
                                        const QString& decimalSeparator);

// A copy of block 6 holding the grid's texts (temperatures unchanged, delays
// x 1000); nothing when a cell is no number or a value does not fit its field.
std::optional<EcuBlock> delayBlockFromGrid(const EcuBlock& block6, const DelayGridTexts& grid,
                                           const QString& decimalSeparator);
// The 0x3D write frame of the block: 41 02 N 3D data XOR.
QByteArray changeoverDelayFrame(const EcuBlock& block6);

// Moves every temperature by the same amount so that the anchor point gets
// the new changeover temperature; no limits. False when the block is short.
bool ShiftDelayTableTemperatures(qint32 temperature, int anchorPoint, EcuBlock& block6);

// Rows of the grid and their limits.
enum class DelayRow { Temperature = 0, Delay = 1 };
qint32 delayRowMinimum(DelayRow row);
qint32 delayRowMaximum(DelayRow row);

// One step of a held plus or minus key: 10 with Shift, else 1, clamped to the
// row's limits.
qint32 stepDelayCell(qint32 value, bool plus, bool shift, DelayRow row);

// The value-entry dialog's result applied to a cell (mode 1 add, 2 percent,
// 3 absolute), clamped to the row's limits; nothing for mode 0.
std::optional<qint32> enteredDelayCell(double cell, qint32 mode, double amount, DelayRow row);

// The grid's font size: from the current size it grows one point at a time
// up to 20 while the next size fits, or, when it does not fit, shrinks one
// point at a time to the first size that fits or to 6.
int fittedGridFontPoints(int currentPoints, const std::function<bool(int points)>& fits);
