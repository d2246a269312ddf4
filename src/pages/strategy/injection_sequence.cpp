/*
 * Compares the cylinder-to-output map in the ECU blocks with the plain order 0, 1, 2 and so on.
 */
#include "pages/strategy/injection_sequence.h"

#include "link/ecu_block.h"
#include "config/core_context.h"

#include <algorithm>

bool isAdvancedInjectionSequence(const CoreContext& state)
{
    using namespace EcuBlockIndex;
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const qint32 mode = tableValueOr(blocks, ExtendedSettings, 77);
    if (mode == 1 || mode == 2)
        return false;
    // The map has eight channels, whatever count the block holds.
    const qint32 cylinders = std::min(tableValueOr(blocks, GasParameters, 1), 8);
    // With four cylinders, outputs 0, 1, 2, 3 give false, while 0, 2, 1, 3 stop at i = 1 with
    // true.
    for (qint32 i = 0; i < cylinders; ++i) {
        if (tableValueOr(blocks, ExtendedSettings, 6 + i) != i)
            return true;
    }
    return false;
}
