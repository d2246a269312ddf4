#pragma once

#include <QByteArray>

#include <array>
#include <functional>
#include <optional>
#include <utility>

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
// The map travels in this many chunks (fuel_map.h).
inline constexpr int FuelMapChunkCount = 5;

// Byte 14 of the descriptor: one bit per cylinder; byte 15: map-type flags.
inline constexpr int MapDescriptorCylinderMaskByte = 14;
inline constexpr int MapDescriptorFlagsByte = 15;
inline constexpr quint8 MapFlagCorrectionLine = 0x04;
inline constexpr quint8 MapFlagSimplifiedMap = 0x08;

inline int fuelMapIndex(int row, int column) { return column * FuelMapRows + row; }

using CorrectionLineTableArray = std::array<float, CorrectionLineTableLength>;

// The correction line as the installer edits it: nine breakpoints over the
// petrol-time index (0..156, 0.128 ms each), their corrections in 1/128, the
// reference slope alpha and the offset in microseconds.
inline constexpr int CorrectionLinePointCount = 9;
struct CorrectionLinePoint {
    qint32 position = 0;
    qint32 correction = 0;
    bool operator==(const CorrectionLinePoint&) const = default;
};
struct CorrectionLineModelData {
    std::array<CorrectionLinePoint, CorrectionLinePointCount> points {};
    qint32 alpha = 0;
    qint32 offset = 0;
    bool operator==(const CorrectionLineModelData&) const = default;
};

// The map-editing module's unpack (map/correction_line.cpp).
void UnpackCorrectionLineFromMap(const QByteArray& map, CorrectionLineTableArray& table);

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
    // The chunks a failed write sent and nothing read back since: the ECU may
    // hold them or not, so the next write sends them whatever LastEcuMap says.
    std::array<bool, FuelMapChunkCount> EcuMapChunkUnknown {};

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

    // What new axes replace until the ECU has taken them: the axes, vectors
    // and map from before the re-sampling, put back when the axes write fails.
    // Nothing while no axes write is owed.
    struct AxesEditOrigin {
        QByteArray RpmAxis;
        QByteArray InjTimeAxis;
        QByteArray RpmAxisVector;
        QByteArray InjTimeAxisVector;
        QByteArray FuelMap;
        quint8 FuelMapUndoValid = 0;
    };
    std::optional<AxesEditOrigin> AxesBeforeEdit;

    // The correction-line table of the map pages, refilled by a map read.
    CorrectionLineTableArray CorrectionLineTable {};
    CorrectionLineModelData CorrectionLineModel {};

    // Rebuilds the correction-line table from map bytes; a test may put its
    // own routine in or leave it empty.
    std::function<void(const QByteArray& map, CorrectionLineTableArray& table)> UnpackCorrectionLineFromMap =
        ::UnpackCorrectionLineFromMap;
};

// The undo copy belongs to the map it was taken from. Whatever puts another
// map in its place (a download, a file, new axes, a calibration, the switch
// between map and line) calls this, and Undo stays off until the next edit.
inline void InvalidateFuelMapUndo(MapData& map) { map.FuelMapUndoValid = 0; }

// Taken before new axes re-sample the map; oldRpmAxis and oldInjTimeAxis are
// the axes the editing started from.
inline void keepAxesEditOrigin(MapData& map, const QByteArray& oldRpmAxis, const QByteArray& oldInjTimeAxis)
{
    map.AxesBeforeEdit = MapData::AxesEditOrigin {oldRpmAxis,  oldInjTimeAxis, map.RpmAxisVector,
                                                  map.InjTimeAxisVector, map.FuelMap, map.FuelMapUndoValid};
}

// After the axes write: a map re-sampled for axes the ECU did not take must
// never reach it, so a failed write puts back what was kept.
inline void settleAxesEditOrigin(MapData& map, bool written)
{
    const std::optional<MapData::AxesEditOrigin> origin = std::exchange(map.AxesBeforeEdit, std::nullopt);
    if (written || !origin)
        return;
    map.RpmAxis = origin->RpmAxis;
    map.InjTimeAxis = origin->InjTimeAxis;
    map.RpmAxisVector = origin->RpmAxisVector;
    map.InjTimeAxisVector = origin->InjTimeAxisVector;
    map.FuelMap = origin->FuelMap;
    map.FuelMapUndoValid = origin->FuelMapUndoValid;
}
