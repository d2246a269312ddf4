#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct CoreContext;

// Result of LeggiMappeVcmRpmDafileEScarica when the file holds no usable
// result table: nothing was sent.
inline constexpr qint32 ResultTableUnusable = -1;
// Its result when the block-2 write before the table failed.
inline constexpr qint32 ResultTableBlock2Failed = 4;

// Sends a prepared write frame (the production data of block 5), makes the
// ECU store it under the long reply time-out, goes back to the normal one and
// reads block 5 back, after a step that failed too. Link mode 2 meanwhile, the
// saved mode on every path.
bool SendFrameAndStore(CoreContext& state, const QByteArray& frame);

// Reads block 10 once; 0 or the failed transaction's result (the block then
// keeps its image).
qint32 ReadBlock10(CoreContext& state);

// Writes the OBD learned-correction table of a configuration file ("[TRisult]")
// into the ECU: sets bit 0x08 and clears bit 0x20 of block 2 parameter 2,
// resets the OBD gas samples, sends the table and resets the histogram. The
// table must be the whole 127-byte reply of a result-table read; otherwise
// nothing is sent and the result is ResultTableUnusable. 0 on success, else
// the first failing step's result. The first argument is not used.
qint32 LeggiMappeVcmRpmDafileEScarica(CoreContext& state, const QByteArray& table, const QString& path);

// Whether a "[TRisult]" value is the whole reply of a result-table read: hex,
// 127 bytes, head 42 01 7D 20.
bool isUsableResultTable(const QString& hexLine);
