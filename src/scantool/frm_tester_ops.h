#pragma once

// What the display tick calls on the OBD scan tool while it is open.
class FrmTesterOps {
public:
    virtual ~FrmTesterOps() = default;
    // Live PID values and button states.
    virtual void AggiornaRealTime() {}
    // A marked button becomes its scan-tool request.
    virtual void GestioneRichieste() {}
};
