#pragma once

#include <QString>
#include <QtGlobal>

class ClsLingue;
struct CoreContext;
struct LinkContext;

// The wording of a special ECU command's result code (0xFA..0xFF) from the
// dictionary section "[VEP_Err2]"; Alt3, Alt4 and Alt6 pick the second line
// of codes 0xFD, 0xFC and 0xFA. Empty without the section or for any other code.
QString EcuResultMessage(const ClsLingue& dictionary, quint8 code, bool alt3, bool alt4, bool alt6);

// Block 2 parameter 2 has bit 0x08 or 0x04. True when block 2 cannot be read.
bool IsAdaptiveSourceEnabled(const LinkContext& state);
// Adaptive learning on (block 2 parameter 2 bit 0x20, or parameter 5 bit
// 0x10). True when block 2 cannot be read.
bool IsAdaptivityRunning(const LinkContext& state);

// The map in memory on both map pages' grids (and the simplified page's
// first-cell box).
void ShowFuelMapInGrids(CoreContext& state);
