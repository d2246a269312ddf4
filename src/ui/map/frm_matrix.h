#pragma once

#include "forms/frm_matrix_ops.h"
#include "pages/map/full_matrix.h"
#include "ui/controls/design_form.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/design_table.h"
#include "ui/controls/grid_adapter.h"

#include <memory>

class CorrectionBarPicture;
class LvButton;
class QLabel;
class QTableWidget;
struct ProgramState;

// The full map page (page 12): the whole map in GrdInj with its axes, the
// live operating point's cursor, the correction bar and the editing keys.
// It never talks to the ECU: edits change the map and post request 11, made
// from the map the grid shows.
class FrmMatrix final : public DesignForm, public FrmMatrixOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 15000;
    static constexpr int DesignHeight = 8400;

    explicit FrmMatrix(ProgramState& state, QWidget* parent = nullptr);
    ~FrmMatrix() override;

    void CaricaMatriceInGriglia(const QByteArray& map, qint32 factor) override;
    void ColoraMatriceVuota(RgbColor foreground, RgbColor background) override;
    void CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis) override;
    void AbilitaTasti() override;
    void AggiornaCursMappa() override;
    void VisualizzaPuntoMatrice(qint32 row, qint32 column) override;
    void CaricaLingua() override;
    void CambiaTipoGriglia(qint32 gridType) override;
    void CaricaGrigliaInMatrice() override;
    void SetCmdSwictMapVisible(bool visible) override;
    void SetCmdChgAxisVisible(bool visible) override;
    void SetChkSIMVisible(bool visible) override;
    void SetEditingEnabled(bool enabled) override;
    // The cells and axes of the new connection, the selection kept.
    void showConnection() override;

    QTableWidget* GrdInj = nullptr;
    LvButton* CmdSwictMap = nullptr;
    LvButton* CmdTableComp = nullptr;
    LvButton* CmdUp = nullptr;
    LvButton* CmdDw = nullptr;
    LvButton* CmdUndo = nullptr;
    LvButton* CmdChgAxis = nullptr;
    LvButton* ChkSIM = nullptr;
    CorrectionBarPicture* PctCorr = nullptr;
    QLabel* Lblms = nullptr;
    QLabel* LblRpm = nullptr;

    // 0 until the page is first shown, then 1 (free matrix).
    quint8 TipoMat = 0;
    GridAdapter& grid() { return *grid_; }
    const CorrectionBarFilter& barFilter() const { return bar_; }

protected:
    void afterPlacing() override;
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<DesignRow<FrmMatrix>> designTable();
    void finishControls();
    void loadTexts();
    void placeGridArea();
    void setKeysEnabled(bool enabled);
    void stepEdit(LvButton* pressed, float delta);
    void undo();
    void enterValue();
    void pasteClipboard();

    ProgramState& state_;
    FormSlot<FrmMatrixOps> slot_;
    // The key column keeps its design place and size whatever the page's
    // size: its layout is never scaled.
    DesignLayout keyColumn_ {TwipsSize {DesignWidth, DesignHeight}};
    DesignCaptions captions_;
    std::unique_ptr<GridAdapter> grid_;
    // Not a child of this page (the entry disables the main window): owned here.
    MatrixCursor cursor_;
    CorrectionBarFilter bar_;
    bool simClickMarked_ = false;
    ConnectedEcu simClickFrom_;
    bool placingGrid_ = false;
    // The key that started a write gets the focus back when it is done.
    LvButton* pressedKey_ = nullptr;
};
