#pragma once

// What the core calls on the installer-log viewer.
class FrmArchivioDatiInstallatoreOps {
public:
    virtual ~FrmArchivioDatiInstallatoreOps() = default;
    // Shows the log again after a record was erased in the ECU.
    virtual void AggiornaInfo() {}
};
