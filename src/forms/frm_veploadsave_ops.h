#pragma once

#include <QtGlobal>

// What other parts call on the load/save page.
class FRM_VEPLoadSaveOps {
public:
    virtual ~FRM_VEPLoadSaveOps() = default;
    // Every caption from the dictionary, then the program font.
    virtual void CaricaLingua() {}
    // Switches the mode buttons and frames by the mode code (see the page).
    virtual void AggiornaStatoPulsanti(qint32 PUL) { (void)PUL; }
    // Shows the reset frame and rebuilds the preset list.
    virtual void VisualizzaReset() {}
    // Refills the pressure-sensor filter of the reset list.
    virtual void RiempiCmbSwtchReset() {}
};
