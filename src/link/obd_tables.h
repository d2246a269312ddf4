#pragma once

#include <QByteArray>

struct LinkContext;

// The four OBD learned tables, each held as the ECU's whole reply frame
// (EcuTablesData). Results are link results: 0 success, else non-zero. A
// reply counts only when the ECU answered with the command sent and the
// whole 127-byte table frame.

// Link mode 2; reads petrol (0x1B), gas (0x1C), result (0x20) and histogram
// (0x1F); link mode restored on every path. The four outputs change together
// and only when everything succeeded.
int ReadObdTables(LinkContext& state, QByteArray& petrol, QByteArray& gas, QByteArray& result,
                  QByteArray& histogram);

// One frame each, no link-mode switch; on success the table text is emptied.
int ResetObdHistogram(LinkContext& state);      // 0x3F
int ResetObdPetrolSamples(LinkContext& state);  // 0x1D, then the mini-window's bars are blanked
int ResetObdGasSamples(LinkContext& state);     // 0x1E
int ResetObdResultMap(LinkContext& state);      // 0x40 with 120 zero bytes
