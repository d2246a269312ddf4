#pragma once

// What the core calls on the home page (page 0). The display tick runs the
// four refresh operations, in this order, while page 0 is shown.
class FRM_VEPMainOps {
public:
    virtual ~FRM_VEPMainOps() = default;
    virtual void VisualizzazioneBarreTempoInj() {}
    virtual void AggiornaStatoEcu() {}
    // The page's texts: on every entry to page 0 and after a language change.
    virtual void CaricaLingua_Gen() {}
    // The lambda bars' scale from the probe type: on every entry to page 0.
    virtual void AggiornaScalaSonda() {}
    virtual void AggiornaParametriObd() {}
    virtual void AggiornaCorrezioniVarie() {}
    virtual void Show() {}
    virtual void Hide() {}
};
