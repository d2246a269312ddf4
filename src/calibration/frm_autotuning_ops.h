#pragma once

// What the display tick calls on the automatic calibration page (page 5).
class FrmAutoTuningOps {
public:
    virtual ~FrmAutoTuningOps() = default;
    // The live gauges from block 1; posts nothing.
    virtual void VisualizzaDatiTune() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
};
