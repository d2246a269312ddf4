#pragma once

#include "link/map_data.h"
#include "link/param_patch.h"

#include <QByteArray>
#include <QList>

struct LinkContext;

// The correction line: one gas correction over the petrol injection time,
// valid for every rpm, stored in the map bytes while descriptor byte 15 has
// bit 0x04. The table holds one correction per petrol-time index j (j x
// 0.128 ms) in 1/128 units; the model is what the line page edits.
inline constexpr int LineLastIndex = 156;         // 19.968 ms
inline constexpr int LineStepEntryLast = 163;     // a map row fills up to here
inline constexpr int LineTailEntryLast = 164;     // the entries past the last breakpoint end here
inline constexpr int LineAlphaEntry = 165;
inline constexpr int LinePositionEntry = 166;     // breakpoint i at 166 + i
inline constexpr int LineSignedEntryFirst = 157;  // 16-bit entries from here
inline constexpr int LineMapBytes = 2 * CorrectionLineTableLength; // 352
inline constexpr qint32 LineMinCorrection = 5;
inline constexpr qint32 LineMaxCorrection = 250;
inline constexpr qint32 LineMaxOffset = 5120;     // microseconds
inline constexpr qint32 LineOffsetParameter = 73; // block 15: the line offset
inline constexpr qint32 LineDefaultCorrection = 128;
inline constexpr double LineIndexMs = 0.128;
inline constexpr double LineEndMs = 19.968;
// The plot's top: a breakpoint's gas time, with a fixed 1 ms allowance, must
// stay below it.
inline constexpr double LineTopGasMs = 31.0;

// --- On explicit data -------------------------------------------------------

// The correction the line gives at petrol-time index j. The segments end at
// the last breakpoint; an entry past it that holds 0 was never written (an
// older preset or ECU), so it continues the line's last value rather than
// cutting the gas off at long petrol times.
float lineCorrectionAt(const CorrectionLineTableArray& table, int index);

// Model from table without clamping; stops at the first value that cannot
// index the table (later fields keep what they held).
void ReadCorrectionLineModel(const CorrectionLineTableArray& table, CorrectionLineModelData& model, qint32 offset);
// Rebuilds the table from the model, clamps alpha and offset, and makes the
// patch list {offset, 73, 0}; an entry past the last breakpoint that holds 0
// takes the line's last value. Returns false when a segment could not be
// built (equal or unusable positions): the segments before it are written,
// alpha, positions, tail, clamps and patch are not.
bool BuildCorrectionLineTable(CorrectionLineTableArray& table, CorrectionLineModelData& model,
                              QList<ParamPatch>& block15Patches);
// All 552 bytes from the table; an entry that does not convert keeps its bytes.
void PackCorrectionLineIntoMap(QByteArray& map, const CorrectionLineTableArray& table);
// UnpackCorrectionLineFromMap (declared with MapData): entries 0..175 from
// the first 352 bytes; a short map leaves the entries it cannot reach.

// The line as an ordinary map: every rpm column of row r gets the line's
// correction at the row's petrol time with the offset folded in, 1..255; a
// row past the last breakpoint whose entry holds 0 takes the line's last value.
void ConvertCorrectionLineToMap(const QByteArray& injTimeAxis, QByteArray& map, const CorrectionLineTableArray& table,
                                qint32 offset);
// A step curve of the map's diagonal cells into table entries 0..163.
void ConvertMapToCorrectionLine(const QByteArray& injTimeAxis, const QByteArray& map, CorrectionLineTableArray& table);

// Column 0..15 of the adaptive map for an engine speed; 0 with the key off.
int adaptiveMapColumn(qint32 rpm, bool keyOn);

// Alpha 128, positions 0, 19, .. 133, 156, corrections 128; offset kept.
void DisponiMatriceModDefault(CorrectionLineModelData& model);
// Model from table with the position and value limits (table positions
// forced into order first); offset is block 15 parameter 73.
void CalcolaPuntiDaTabellaCorrezioni(CorrectionLineTableArray& table, CorrectionLineModelData& model,
                                     qint32 offsetParameter);
// Positions 2 apart and ascending, corrections 5..250 and below the 31 ms top.
void ControllaScavalcamentoPunti(CorrectionLineModelData& model);

// Gas time (ms) of the line at petrol-time index j with correction c, with
// the fixed 1 ms allowance of the fit tests.
double lineFitGasMs(qint32 index, qint32 correction, qint32 offset);
// The line's end gas time for the alpha fit: alpha x 19.968 / 128 + 1 + offset / 1000.
double lineEndGasMs(qint32 alpha, qint32 offset);

// --- On the program state ---------------------------------------------------

qint32 lineOffsetParameter(const LinkContext& state); // block 15 parameter 73
bool ignitionKeyOn(const LinkContext& state);         // block 1 parameter 37 bit 0
void ReadCorrectionLineModel(LinkContext& state);
bool BuildCorrectionLineTable(LinkContext& state);
void CalcolaPuntiDaTabellaCorrezioni(LinkContext& state);
int AdaptiveMapRpmColumn(const LinkContext& state);
