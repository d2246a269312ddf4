#pragma once

#include <QByteArray>

// What the core calls on the simplified map page.
class FRM_VEPCarburazioneOps {
public:
    virtual ~FRM_VEPCarburazioneOps() = default;
    // Puts the breakpoint axes into the headings of the page's grid GrdSmall.
    virtual void CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
    {
        (void)rpmAxis;
        (void)injTimeAxis;
    }
    // Enables the page's buttons by the session state.
    virtual void AbilitaTasti() {}
};
