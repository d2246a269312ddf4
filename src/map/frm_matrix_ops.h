#pragma once

#include <QByteArray>

// What the core calls on the full-map page.
class FrmMatrixOps {
public:
    virtual ~FrmMatrixOps() = default;
    // Puts the breakpoint axes into the headings of the page's grid GrdInj.
    virtual void CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
    {
        (void)rpmAxis;
        (void)injTimeAxis;
    }
    // Enables the page's buttons by the session state.
    virtual void AbilitaTasti() {}
};
