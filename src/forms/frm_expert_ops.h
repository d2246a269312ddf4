#pragma once

// What the display tick calls on the expert data window while it is open.
class FrmExpertOps {
public:
    virtual ~FrmExpertOps() = default;
    // Rewrites the window's lines from live block 1 unless its STOP box is ticked.
    virtual void AggiornaValori() {}
    // Modeless, owned by the main window; one window, loaded again after a close.
    virtual void Show() {}
};
