#pragma once

#include <QString>

// What the display tick calls on the OBD mini-window.
class Frm_OBD_MobileOps {
public:
    virtual ~Frm_OBD_MobileOps() = default;
    virtual bool Visible() { return false; }
    // Shows the window modeless; whether it opened.
    virtual bool Show() { return false; }
    // Every 2 s when idle posts request 33; 96 after a confirmed stop.
    virtual void AggiornaOBDMobile() {}
    virtual void Unload() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // The title the sampling-mode opener writes (LBL_Corrections).
    virtual void SetLBL_Corrections(const QString& caption) { (void)caption; }
};
