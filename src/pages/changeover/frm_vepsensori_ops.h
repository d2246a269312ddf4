#pragma once

// What the core calls on the sensor page.
class FRM_VEPSensoriOps {
public:
    virtual ~FRM_VEPSensoriOps() = default;
    // Refreshes the page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // Display tick: the live level display.
    virtual void CaricaLivelliAttuale() {}
};
