#pragma once

#include <QString>
#include <QtGlobal>

// What the core calls on the dashboard strip under the pages.
class FRM_VEPDashBoardOps {
public:
    virtual ~FRM_VEPDashBoardOps() = default;
    // Refreshes every panel; the display tick runs it on every tick, shown
    // or not.
    virtual void VisulizzaBarraVariabili() {}
    // Captions and state words from the dictionary, after a language change.
    virtual void CaricaLingua() {}
    // The connection hides the strip while it searches for the ECU.
    virtual void Show() {}
    virtual void Hide() {}
    // The caption of the lower label of panel `index` (element 1 is the gas
    // temperature's, which the sensor page quotes in one of its captions).
    virtual QString LABSXL_Caption(int /*index*/) const { return QString(); }
    // The strip's place in the main window's client area, twips.
    virtual qint32 Left() const { return 0; }
    virtual qint32 Top() const { return 0; }
};
