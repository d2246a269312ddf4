#pragma once

#include <QString>

// The fuel-supply chooser, shown modally by the pages that load a preset.
class FrmSelezAlimOps {
public:
    virtual ~FrmSelezAlimOps() = default;
    // Returns once the chooser is closed, with the chosen preset's path in
    // configFileToLoad, or "" when nothing was chosen. Without a chooser
    // nothing is chosen, so nothing stale is ever loaded.
    virtual void ShowModal(QString& configFileToLoad) { configFileToLoad.clear(); }
};
