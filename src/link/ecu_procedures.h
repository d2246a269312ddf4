#pragma once

#include "link/map_data.h"
#include "startup/config_data.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>

struct LinkContext;

// The ECU transactions that are neither plain block writes nor map transfers.
// Every block read counts only when the ECU answered with the block's command
// and every field of the block; a routine that reads before it writes stops
// before writing when that read fails. Results are true on success; none of
// them shows a failure message (the request executor does).

// Reply time-outs of the ECU in whole milliseconds: StoreWaitTime / 1000 and
// that times StoreWaitFactor, rounded halves to even.
std::int64_t normalReplyTimeoutMs(const LinkContext& state);
std::int64_t longReplyTimeoutMs(const LinkContext& state);
// LINK_SET_REPLY_TIMEOUT; a time beyond what its two bytes carry is sent as
// the longest they can carry. The link result.
int sendReplyTimeout(LinkContext& state, std::int64_t milliseconds);

// Reads block 4 into EcuBlocks (link mode 2, given back on every path).
void ReadEcuErrors(LinkContext& state);
// Sends 0x14, waits 250 ms and reads block 4.
bool ClearEcuErrors(LinkContext& state);

// Switches the fuel between petrol and gas with the tool's change flag
// (block 2 parameter 2 bit 0) set for the change and polls until the ECU
// reports the target. Works on private copies of blocks 2 and 3.
bool ToggleSwitchState(LinkContext& state);

// The step-by-step injector or cylinder-count set-up staged in
// CylinderSetupMode, CylinderSetupIndex, CylinderSetupKind and Block3Edit.
// Ends the set-up whatever happens; block 3 reaches EcuBlocks only from the
// final read.
bool ApplyCylinderSetup(LinkContext& state);

// Sends ChangeoverDelayFrame and reads block 6 back.
bool WriteChangeoverDelayTable(LinkContext& state);
// Sends the CompensationFrames that CompensationSelector picks, each followed
// by the read of its block; the MultiAir vector only while NewHw3Firmware.
bool SendCompensationFrames(LinkContext& state);

// Runs an ECU procedure (command and one data byte) under the long reply
// time-out; reply receives the ECU's whole answer, which must carry the
// command byte and a result code. Then reads block 15 and empties its patch
// list. True whatever the result code says: that is the caller's to read.
bool RunEcuProcedure(LinkContext& state, quint8 command, quint8 data, QByteArray& reply);
// Whether a procedure's answer carries result code 0: neither refused nor
// failed in the ECU.
bool ProcedureCarriedOut(const QByteArray& reply);

// t[s[i]] = s[i + 1] and t[s[last]] = s[0]: the injector fired after each.
// False when a value of the sequence is outside 0..last or repeats.
bool BuildSuccessorTable(std::array<qint32, 8>& table, const QList<qint32>& sequence, int last);

// Stages block 15 parameters 6..13 from the acquired firing order (block 15
// parameters 77, 78..). An acquisition the ECU marks impossible shows the
// sequence page's message (impossibleMessage) and keeps the plain order 0..7. False, with
// nothing staged, when the acquired order is no permutation of the cylinders.
bool BuildInjectionSequencePatches(LinkContext& state, const QString& impossibleMessage);

// CompensationFrames entry 3: block 9 with its last value replaced, as a
// write frame (0x3B). Block 9 is not changed. False, with the entry emptied,
// when the value does not fit the field.
bool BuildPressureVectorFrame(LinkContext& state, qint32 value);

// The calibration's map of whole numbers, in fuel-map order.
using CalibrationMap = std::array<qint32, FuelMapLength>;
// Each cell becomes round((cell x m) / d + q / d) with the set's multiplier
// and offset of that cell, halves to even. False, map unchanged, for a zero
// divisor or a product beyond 32 bits.
bool ApplyMapCoefficients(CalibrationMap& map, const CoefficientSet& set);
