#pragma once

#include <QtGlobal>

// The adaptive map's correction at the engine's present working cell
// (-128..127), which the dashboard strip shows while map adaptivity is on.
// The adaptive-map subsystem installs its own; until then it reads 0.
class AdaptiveCorrectionOps {
public:
    virtual ~AdaptiveCorrectionOps() = default;
    virtual qint32 GetCurrentAdaptiveCorrection() { return 0; }
};
