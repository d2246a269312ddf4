#pragma once

#include <QByteArray>

struct LinkContext;

// The adaptive map tables (240 bytes, in two halves of 120) and the 30 lock
// bytes between the ECU and memory. Results: 0 ok, else non-zero. Callers
// pass the matching texts of EcuTablesData. Every routine but the resets runs
// in link mode 2 and gives the saved mode back on every path.

// Half reads of the gas samples (0x64) and the histogram (0x66). The table
// changes only when both halves came back as 127-byte frames; a good answer
// of another length leaves it unchanged with result 0.
int ReadAdaptiveGasSamples(LinkContext& state, QByteArray& table);
int ReadAdaptiveHistogram(LinkContext& state, QByteArray& table);

// Read (write flag 0), write and read back (write flag -1), or zero write
// (both flags -1: the table is set to 240 zero bytes before anything is sent).
// A table to write that is not 240 bytes is refused before anything is sent
// (non-zero result, table unchanged). After a half write that failed the
// table is read back, so it holds what the ECU holds (the zero write keeps
// its zeros). Petrol samples 0x65 / 0x89, result map 0x67 / 0x68.
int TransferAdaptivePetrolSamples(LinkContext& state, QByteArray& table, int writeFlag, int zeroFlag);
int TransferAdaptiveResultMap(LinkContext& state, QByteArray& table, int writeFlag, int zeroFlag);

// One frame each, no link-mode switch; on success the program-wide table is
// emptied.
int ResetAdaptivePetrolSamples(LinkContext& state); // 0x87
int ResetAdaptiveGasSamples(LinkContext& state);    // 0x86
int ResetAdaptiveHistogram(LinkContext& state);     // 0x88

// Write flag -1 sends the 30 lock bytes (0x84; any other length is refused
// before anything is sent); then reads them back (0x85) into lockBits.
// 0 ok, 4 failure.
int TransferAdaptiveLockBits(LinkContext& state, QByteArray& lockBits, int writeFlag);
