/*
 * Cylinder i uses gas parameter 16 - i as its in-use mark; the first one below the minimum ends
 * the loop.
 */
#include "pages/calibration/cylinder_check.h"

#include "config/core_context.h"

void CheckCylinderInjectionTimes(const CoreContext& state, qint32& offset, bool& ok)
{
    using namespace EcuBlockIndex;
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const qint32 cylinders = tableValueOr(blocks, GasParameters, 1);
    const qint32 minimum = tableValueOr(blocks, GasParameters, 36);
    for (qint32 i = 0; i < cylinders && i < 8; ++i) {
        if (tableValueOr(blocks, GasParameters, 16 - i) <= 0)
            continue;
        // The sum is taken in 64 bits; 2400 + 100 - 60 gives 2440, which passes a minimum of 2400.
        const qint64 time = qint64(tableValueOr(blocks, LiveData, 15 - i)) + tableValueOr(blocks, LiveData, 31 - i)
                            + offset;
        if (time < minimum) {
            offset = 0;
            ok = false;
            return;
        }
    }
    ok = true;
}
