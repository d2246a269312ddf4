#pragma once

#include <QByteArray>

#include <array>
#include <functional>

// Sizes of the map and of the data that describe it. The map's byte k is the
// cell of rpm column k div 23 and injection-time row k mod 23, in memory as
// on the wire and in configuration files.
inline constexpr int FuelMapRows = 23;    // injection-time rows
inline constexpr int FuelMapColumns = 24; // rpm columns
inline constexpr int FuelMapLength = FuelMapRows * FuelMapColumns; // 552
inline constexpr int MapDescriptorLength = 16;
inline constexpr int RpmAxisLength = 24;          // breakpoints, units of 64 rpm
inline constexpr int InjTimeAxisLength = 23;      // breakpoints, units of 0.128 ms
inline constexpr int RpmAxisVectorLength = 128;   // entry x = x * 64 rpm
inline constexpr int InjTimeAxisVectorLength = 180; // entry x = x * 0.128 ms
inline constexpr int CorrectionLineTableLength = 176;

// Byte 14 of the descriptor: one bit per cylinder; byte 15: map-type flags.
inline constexpr int MapDescriptorCylinderMaskByte = 14;
inline constexpr int MapDescriptorFlagsByte = 15;
inline constexpr quint8 MapFlagCorrectionLine = 0x04;
inline constexpr quint8 MapFlagSimplifiedMap = 0x08;

inline int fuelMapIndex(int row, int column) { return column * FuelMapRows + row; }

using CorrectionLineTableArray = std::array<float, CorrectionLineTableLength>;

// The fuel map, its axes and the map descriptor, as last read or edited. All
// arrays keep their fixed sizes and start zero.
struct MapData {
    QByteArray FuelMap = QByteArray(FuelMapLength, '\0');
    // The map page's single-level undo copy, and 1 once an edit has taken it.
    QByteArray FuelMapUndo = QByteArray(FuelMapLength, '\0');
    quint8 FuelMapUndoValid = 0;
    // What the ECU holds as far as we know: the map of the last successful
    // read or read-back. A normal map write sends the chunks that differ from
    // it, so a chunk an earlier failed write left unsent still goes out.
    QByteArray LastEcuMap = QByteArray(FuelMapLength, '\0');

    QByteArray RpmAxis = QByteArray(RpmAxisLength, '\0');
    QByteArray InjTimeAxis = QByteArray(InjTimeAxisLength, '\0');
    QByteArray RpmAxisVector = QByteArray(RpmAxisVectorLength, '\0');
    QByteArray InjTimeAxisVector = QByteArray(InjTimeAxisVectorLength, '\0');

    // As last read from or written to the ECU.
    QByteArray MapDescriptor = QByteArray(MapDescriptorLength, '\0');
    // The pages' working copy, sent by the request that writes the descriptor.
    QByteArray MapDescriptorEdit = QByteArray(MapDescriptorLength, '\0');
    // The undo copy; only bytes 0..3 ever change.
    QByteArray MapDescriptorUndo = QByteArray(MapDescriptorLength, '\0');

    // The correction-line table of the map pages, refilled by a map read.
    CorrectionLineTableArray CorrectionLineTable {};

    // Rebuilds the correction-line table from map bytes. The map-editing
    // subsystem installs its routine; until then nothing is rebuilt.
    std::function<void(const QByteArray& map, CorrectionLineTableArray& table)> UnpackCorrectionLineFromMap;
};
