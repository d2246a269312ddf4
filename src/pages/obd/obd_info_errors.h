#pragma once

struct CoreContext;

// Request 103: reads block 21, the OBD error information. The new image is
// taken over only when its parameter 0 has bit 0x08; otherwise the previous
// values and last reply stay. True when the ECU answered the read.
bool LeggiOBDInfoError(CoreContext& state);

// Request 88: reads block 18, the PID values, once. The link server's cyclic
// reading is neither used nor changed. True when the block was updated.
bool ReadBlock18(CoreContext& state);
