#pragma once

#include "link/ecu_block.h"
#include "pages/obd/obd_advanced.h"

#include <QList>
#include <QStringList>

struct CoreContext;

// The ECU's own handling of the car's trouble codes: the three options of
// block 20 parameter 0 (selective erase 0x01, lamp off for good 0x08,
// switch-back 0x20) and the two code lists in its parameters 2 to 26.

// Code slots of block 20. With the Euro-6 feature the slots split into the
// selective-erase list and the switch-back list; without it every slot is
// selective and there is no switch-back list.
struct ObdDtcRange {
    int first = 2;
    int last = 26;
};
ObdDtcRange ObdSelectiveRange(bool euro6);
inline constexpr ObdDtcRange ObdSwitchBackRange {14, 26};

// The entries the two lists show: every code above 0 of their slots, in
// slot order. The switch-back list is empty without the Euro-6 feature.
QStringList ObdSelectiveListEntries(const QList<EcuBlock>& blocks, bool euro6);
QStringList ObdSwitchBackListEntries(const QList<EcuBlock>& blocks);

// Enabled and ticked state of the three option boxes, from the blocks.
ObdErrorOptionBoxes ComputeErrorOptionBoxes(const QList<EcuBlock>& blocks, bool euro6, bool cancErrSel);

// The error-code steps of the panel's tick, in their order: the three
// options, the preset's follow-up of switch-back, then adding and removing
// codes. True when one was served (posted, refused or beeped).
bool ServeObdDtcSteps(CoreContext& state, ObdAdvancedState& panel, const ObdAdvancedControls& controls,
                      ObdAdvancedService& out, bool cancErrSel);
