#pragma once

#include <QString>

// The modal fuel-supply chooser: it leaves the chosen preset's path in
// ConfigFileToLoad, and "" when it is cancelled or closed.
class FrmSelezAlimOps {
public:
    virtual ~FrmSelezAlimOps() = default;
    virtual void ShowModal() {}
};

// The chooser as its callers run it. The path is emptied first, as the
// chooser's own load does, so without a chooser nothing stale is loaded.
inline void ShowFuelSupplyChooser(QString& ConfigFileToLoad, FrmSelezAlimOps& chooser)
{
    ConfigFileToLoad.clear();
    chooser.ShowModal();
}
