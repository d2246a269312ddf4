#pragma once

#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "link/param_patch.h"

#include <QList>
#include <QtGlobal>

struct CoreContext;

// How a masked patch record changes its parameter. Standard: a non-zero value
// sets the mask bits, zero clears them. Block 20: the mask bits are cleared
// and the value ORed in, whatever the value.
enum class PatchRule { Standard, Block20 };

// The parameter after one record (the caller skips records with index < 0).
qint32 patchedValue(qint32 current, const ParamPatch& patch, PatchRule rule);

// Applies the records in list order, later records seeing earlier ones.
// Refused (false, block unchanged) when a record names a parameter the block
// does not have or leaves a value its field cannot hold.
bool applyPatchesChecked(EcuBlock& block, const QList<ParamPatch>& patches, PatchRule rule);

// True when a record that applies (index 0 or above) lies in first..last.
bool patchesTouch(const QList<ParamPatch>& patches, qint32 first, qint32 last);

// The patch list of a writable block (2, 3, 11, 12, 14, 15, 17, 19, 20), or
// nullptr for any other block.
QList<ParamPatch>* blockPatchList(CoreContext& state, int block);

// Read-modify-write of one block: link mode 2, read the block, apply its
// patch list, write the whole block, read it back into EcuBlocks, give the
// link mode back. True when all of it succeeded; the patch list is then the
// empty list. A read that failed (no answer, wrong command, too short for
// the block's fields) or a patched value that does not fit its field stops
// the writer before anything is written; a write the ECU refused fails the
// writer; every failure keeps the list.
bool WriteBlock2(CoreContext& state);
// Also recomputes RpmFactor and refreshes the open page.
bool WriteBlock3(CoreContext& state);
// Also reads block 19 when a record touched the PID slots 18..25.
bool WriteBlock12(CoreContext& state);
bool WriteBlock14(CoreContext& state);
bool WriteBlock15(CoreContext& state);
bool WriteBlock17(CoreContext& state);
// Also reads block 12 when a record touched the PID slots 0..7.
bool WriteBlock19(CoreContext& state);
// Masked records by the block-20 rule.
bool WriteBlock20(CoreContext& state);
// The lambda emulation block (11), written with its own command.
bool WriteEmulationBlock(CoreContext& state);
