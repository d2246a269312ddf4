#pragma once

#include <QtGlobal>

// What the display tick calls on the OBD scan tool while it is open.
class FrmTesterOps {
public:
    virtual ~FrmTesterOps() = default;
    // Shows the window without waiting, owned by the main window; the first
    // showing loads it.
    virtual void Show() {}
    // Closes the window with the page it belongs to; the next showing loads
    // it again.
    virtual void Unload() {}
    // The scan-tool services the executor runs with the window's own
    // message boxes and grid; the window is enabled again afterwards.
    virtual void ReadFreezeFrame() {}
    virtual void MarkSupportedPids() {}
    virtual void FillSupportedPidGrid() {}
    // request: 91 stored codes, 95 pending codes.
    virtual void ReadObdDtcs(qint32 request) { (void)request; }
    virtual void ReadVehicleInfo() {}
    virtual void ClearObdDtcs() {}
    virtual void SetEnabled(bool enabled) { (void)enabled; }
    // Live PID values and button states.
    virtual void AggiornaRealTime() {}
    // A marked button becomes its scan-tool request.
    virtual void GestioneRichieste() {}
};
