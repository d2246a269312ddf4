#pragma once

#include "startup/start_values.h"

#include <QByteArray>
#include <QList>

// What the core calls on the settings page.
class FrmMiscOps {
public:
    virtual ~FrmMiscOps() = default;
    // Refreshes the port buttons from the port list (already sorted by
    // ascending port number).
    virtual void ElencaPorteDisponibili(const QList<ComPort>& ports) { (void)ports; }
    // Shows the ECU's identification beside the program's own image's.
    virtual void VisualizzaDatiCentralina(const QByteArray& ecuId, const QByteArray& imageId)
    {
        (void)ecuId;
        (void)imageId;
    }
};
