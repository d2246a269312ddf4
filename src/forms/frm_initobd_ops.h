#pragma once

#include "base/rgb_color.h"

#include <QString>

// What the OBD protocol search drives on its progress dialog. The dialog only
// shows what it is told; its button sets ObdSearchCancel to -1, and a close
// from its own close box is refused.
class FrmInitObdOps {
public:
    virtual ~FrmInitObdOps() = default;
    // Puts the dialog in its design state (caption, icon and font from the
    // program), not yet visible.
    virtual void Load() {}
    // Shows it without waiting, owned by the main window.
    virtual void Show() {}
    // Closes it; only the search does this.
    virtual void Unload() {}
    // The status text.
    virtual void SetLblTitolo(const QString& text) { (void)text; }
    virtual void SetCmdAnnullaCaption(const QString& caption) { (void)caption; }
    // ShpBack is the outer frame, ShpStato the lamp in front of it.
    virtual void SetShapeColours(RgbColor back, RgbColor stato)
    {
        (void)back;
        (void)stato;
    }
    virtual void SetShpStatoVisible(bool visible) { (void)visible; }
    // False while no dialog stands behind these operations: nobody could
    // press its button, so the search does not wait for a press at its end.
    virtual bool Present() const { return false; }
};
