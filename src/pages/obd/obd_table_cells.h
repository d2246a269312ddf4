#pragma once

#include <QByteArray>

// The OBD tables as the ECU sends them: a whole reply frame whose 120 data
// bytes begin at byte 6 (0-based), band-major, 8 rpm columns a band.
inline constexpr int ObdTableBands = 15;
inline constexpr int ObdTableColumns = 8;
inline constexpr int ObdTableFirstData = 6;

// The byte of band b and column c; 0 where the text is short.
inline int obdTableByte(const QByteArray& table, int band, int column)
{
    const int i = ObdTableFirstData + ObdTableColumns * band + column;
    return i >= 0 && i < table.size() ? static_cast<quint8>(table[i]) : 0;
}

// The same byte read as signed.
inline int obdTableSigned(const QByteArray& table, int band, int column)
{
    const int v = obdTableByte(table, band, column);
    return v >= 128 ? v - 256 : v;
}
