#pragma once

// What the display tick calls on the adaptive-map viewer while it is open.
class FrmMappettaOps {
public:
    virtual ~FrmMappettaOps() = default;
    // Shows the viewer without waiting, owned by the main window; the first
    // showing loads it.
    virtual void Show() {}
    // Closes the viewer; the next showing loads it again.
    virtual void Unload() {}
    // The viewer's load regions after the map or the line was written.
    virtual void DisponiRegioniCarico() {}
    // Posts request 33 every 2 s.
    virtual void AggiornaVariabiliMappettaSatellite() {}
    // The viewer's OBD values from the newest block 12.
    virtual void AggiornaParametriObdMappettaSatellite() {}
};
