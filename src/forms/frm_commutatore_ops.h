#pragma once

#include <QString>

// What the core calls on the changeover switch panel.
class FrmCommutatoreOps {
public:
    virtual ~FrmCommutatoreOps() = default;
    // Steps the blink phase when due and redraws the seven LEDs; the display
    // tick runs it on every tick, shown or not.
    virtual void VisualizzaStatoCommutatore() {}
    virtual void CaricaImgCommutatore(const QString& /*path*/) {}
    // The connection hides the panel while it searches for the ECU; the
    // calibration and the firmware update disable it while they run.
    virtual void Show() {}
    virtual void Hide() {}
    virtual void SetEnabled(bool /*enabled*/) {}
};
