#pragma once

#include <QString>

// What the connection calls on the port-search banner.
class FRM_VEPPortSearchOps {
public:
    virtual ~FRM_VEPPortSearchOps() = default;
    virtual void Show() {}
    virtual void Hide() {}
    // The banner's 100 ms timer that sweeps the progress bar.
    virtual void SetTmrEnabled(bool enabled) { (void)enabled; }
    // Caption of LAB_MSG.
    virtual void SetLabMsg(const QString& text) { (void)text; }
    // PRG(0).Value = PRG(0).Max: the bar shows full.
    virtual void FillPrg() {}
    virtual bool PrgVisible() { return true; }
    virtual void SetPrgVisible(bool visible) { (void)visible; }
};
