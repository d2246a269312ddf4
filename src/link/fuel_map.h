#pragma once

#include "link/map_data.h"

#include <QByteArray>

struct LinkContext;

// The fuel map, its descriptor and the axis vectors between the tool and the
// ECU. Maps are 552 bytes in wire order, descriptors 16 bytes, the vectors
// 128 and 180 bytes, the axes 24 and 23 bytes (map_data.h). Every exchange
// is checked as exchangeEcuFrame says, and a write the ECU refused fails
// (writeEcuFrame); the transactions of several frames
// switch to link mode 2 and give the saved mode back on every path.

// The five chunks the map travels in.
struct FuelMapChunk {
    int first;  // first map byte
    int length; // bytes
};
inline constexpr FuelMapChunk FuelMapChunks[FuelMapChunkCount] = {{0, 110}, {110, 110}, {220, 110}, {330, 110}, {440, 112}};

// Reads the five chunks and the descriptor. 0 when every exchange succeeded,
// else the non-zero result of the first failure (the outputs then stay as
// they were). On success also refills CorrectionLineTable from the map bytes
// and remembers the map as LastEcuMap.
int ReadFuelMap(LinkContext& state, QByteArray& map, QByteArray& descriptor);

// Writes the chunks of map that differ from what the ECU holds (LastEcuMap)
// or that an earlier failed write left unknown, or all five when force is not
// 0, and the descriptor when it differs from referenceDescriptor or force is
// not 0; then reads back what it sent and stores it into map and descriptor
// (and LastEcuMap). False on any failed exchange, with map and descriptor
// unchanged and every chunk that went out unknown until it is read again.
// Callers pass FuelMap, MapDescriptor and MapDescriptorUndo.
bool WriteFuelMap(LinkContext& state, QByteArray& map, QByteArray& descriptor, const QByteArray& referenceDescriptor,
                  int force);

// The same, telling how a write that failed ended: NotSent when no frame of
// it went out (the ECU holds what it held), Refused when the ECU refused a
// frame (it keeps what it held of that one, and may hold the chunks it took
// before), MayHoldPart when a frame went unanswered or its read-back failed.
// The chunks that went out stay unknown until read again.
enum class FuelMapWrite { Written, NotSent, Refused, MayHoldPart };
FuelMapWrite WriteFuelMapTelling(LinkContext& state, QByteArray& map, QByteArray& descriptor,
                                 const QByteArray& referenceDescriptor, int force);

// After a failed write: every chunk the ECU is known to hold (none of the
// write went out in it, or it was read since) is put back to what it holds;
// the chunks that went out keep map's version, which the next write sends.
void PutBackKnownChunks(const LinkContext& state, QByteArray& map);

// Copies all 552 cells.
void CopyFuelMap(const QByteArray& source, QByteArray& target);

// Sends the 16 bytes of source, reads the descriptor back into source and
// copies it into target. No link-mode switch. False on a failed exchange;
// after a failed read-back source and target are unchanged.
bool WriteMapDescriptor(LinkContext& state, QByteArray& source, QByteArray& target);

// Clears the bits of MapDescriptor byte 14 that belong to cylinders the ECU
// does not have (block 3 value 1); counts other than 1..7 leave it alone.
void ClipCylinderMask(LinkContext& state);

// Direction -1 writes both vectors and reads them back; any other value only
// reads them. 0 ok, 4 failure (vectors unchanged).
int WriteMapAxes(LinkContext& state, QByteArray& rpmVector, QByteArray& injTimeVector, int direction);

// After an axes write that failed: writes the vectors the ECU held before
// back, every half (one the ECU refuses may never have changed), and reads
// them back. True only when the ECU then holds exactly them. Nothing is sent
// once the link has timed out.
bool PutBackMapAxes(LinkContext& state, const QByteArray& rpmVector, const QByteArray& injTimeVector);

// Why an axis conversion failed; each has its dictionary entry.
enum class AxisConversionError {
    None = 0,
    RpmVector = 1,     // entry 66: not a staircase 0, 1, 2 ... or more than 24 steps
    InjTimeVector = 2, // entry 67: likewise, or more than 23 steps
    RpmAxis = 3,       // entry 68: not starting at 0, not rising, or above 127
    InjTimeAxis = 4,   // entry 69: likewise, or above 179
    Other = 5,         // entry 70: arrays of the wrong size
};
int axisConversionErrorEntry(AxisConversionError error);

// The conversions without a message; the outputs change only on success.
AxisConversionError vectorsToAxes(const QByteArray& rpmVector, const QByteArray& injTimeVector, QByteArray& rpmAxis,
                                  QByteArray& injTimeAxis);
AxisConversionError axesToVectors(const QByteArray& rpmAxis, const QByteArray& injTimeAxis, QByteArray& rpmVector,
                                  QByteArray& injTimeVector);

// Direction -1: vectors to axes; any other value: axes to vectors. On a
// failure shows the error's dictionary entry (current language) in a box
// titled with the main window's caption, returns false and changes nothing.
bool ConvertAxisVectors(LinkContext& state, QByteArray& rpmVector, QByteArray& injTimeVector, QByteArray& rpmAxis,
                        QByteArray& injTimeAxis, int direction);
