#pragma once

// What the display tick calls on the adaptive-map viewer while it is open.
class FrmMappettaOps {
public:
    virtual ~FrmMappettaOps() = default;
    // Posts request 33 every 2 s.
    virtual void AggiornaVariabiliMappettaSatellite() {}
};
