#pragma once

// What the display tick calls on the adaptive map page (page 6).
class FRM_VEPMapOps {
public:
    virtual ~FRM_VEPMapOps() = default;
    // Serves one marked button and the periodic reads of the adaptive tables.
    virtual void GestioneMAP() {}
};
