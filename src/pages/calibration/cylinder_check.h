#pragma once

#include <QtGlobal>

struct CoreContext;

// Whether every cylinder in use still injects at least the ECU's minimum
// time (block 3 value 36) with the offset added to its petrol time and live
// correction. On the first that does not, the offset becomes 0 and ok false;
// otherwise ok is true and the offset stays. No ECU exchange.
void CheckCylinderInjectionTimes(const CoreContext& state, qint32& offset, bool& ok);
