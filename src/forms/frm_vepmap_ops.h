#pragma once

// What the display tick calls on the adaptive map page (page 6).
class FRM_VEPMapOps {
public:
    virtual ~FRM_VEPMapOps() = default;
    // The page's one-time selections from the blocks.
    virtual void AggiornaSelezioniUnaTantum() {}
    // Serves one marked button and the periodic reads of the adaptive tables.
    virtual void GestioneMAP() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
};
