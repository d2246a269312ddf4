#pragma once

#include <QtGlobal>

// What the core calls on the splash window.
class FrmPrimaOps {
public:
    virtual ~FrmPrimaOps() = default;
    // Shows the window without waiting for it.
    virtual void Show() {}
    // -1 keeps the window above all others, anything else takes that away;
    // nothing on old systems.
    virtual void MakeTopmostOnNt(qint16 /*flag*/) {}
    // Set by the main window once it has loaded: the splash fades out.
    virtual void SetFADEME(bool /*fade*/) {}
};
