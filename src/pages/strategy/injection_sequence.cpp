#include "pages/strategy/injection_sequence.h"

#include "link/ecu_block.h"
#include "startup/program_state.h"

bool isAdvancedInjectionSequence(const ProgramState& state)
{
    using namespace EcuBlockIndex;
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const qint32 mode = tableValueOr(blocks, ExtendedSettings, 77);
    if (mode == 1 || mode == 2)
        return false;
    const qint32 cylinders = tableValueOr(blocks, GasParameters, 1);
    for (qint32 i = 0; i < cylinders; ++i) {
        if (tableValueOr(blocks, ExtendedSettings, 6 + i) != i)
            return true;
    }
    return false;
}
