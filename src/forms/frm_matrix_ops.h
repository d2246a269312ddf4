#pragma once

#include "base/rgb_color.h"

#include <QByteArray>

// What the core calls on the full-map page.
class FrmMatrixOps {
public:
    virtual ~FrmMatrixOps() = default;
    // Fills the page's grid from the map, each cell times the factor.
    virtual void CaricaMatriceInGriglia(const QByteArray& map, qint32 factor)
    {
        (void)map;
        (void)factor;
    }
    // Paints every cell of the grid in the two colours (the adaptivity check).
    virtual void ColoraMatriceVuota(RgbColor foreground, RgbColor background)
    {
        (void)foreground;
        (void)background;
    }
    // Puts the breakpoint axes into the headings of the page's grid GrdInj.
    virtual void CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
    {
        (void)rpmAxis;
        (void)injTimeAxis;
    }
    // Enables the page's buttons by the session state.
    virtual void AbilitaTasti() {}
    // Display tick: the cursor to the live cell; a pending click of the
    // simplified-map box becomes request 58.
    virtual void AggiornaCursMappa() {}
    // Marks the live operating point on the grid.
    virtual void VisualizzaPuntoMatrice(qint32 row, qint32 column)
    {
        (void)row;
        (void)column;
    }
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // The grid type (page entry passes 12): plain colours, the grid reloaded
    // from the map, the keys enabled.
    virtual void CambiaTipoGriglia(qint32 gridType) { (void)gridType; }
    // The grid's texts into the map (factor 1).
    virtual void CaricaGrigliaInMatrice() {}
    // The access-level gates of page entry.
    virtual void SetCmdSwictMapVisible(bool visible) { (void)visible; }
    virtual void SetCmdChgAxisVisible(bool visible) { (void)visible; }
    virtual void SetChkSIMVisible(bool visible) { (void)visible; }
    // GrdInj, CmdDw, CmdUp, CmdUndo and CmdTableComp.
    virtual void SetEditingEnabled(bool enabled) { (void)enabled; }
};
