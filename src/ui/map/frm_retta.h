#pragma once

#include "forms/frm_retta_ops.h"
#include "pages/map/line_page.h"
#include "pages/map/line_plot_geometry.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"
#include "ui/controls/ecu_values_view.h"

#include <QFrame>

#include <array>
#include <map>
#include <optional>

class LinePlotWidget;
class LvButton;
class QLabel;
class QLineEdit;
class QTableWidget;
struct ProgramState;

// Page 2: the correction line as nine breakpoints with a live plot. The
// eight repeat buttons change the model at once and redraw; a release
// schedules the write, which Timer1 posts 250 ms later as request 24.
class FrmRetta : public DesignForm, public FrmRettaOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    explicit FrmRetta(ProgramState& state, QWidget* parent = nullptr);

    void Ridisponi_TabMod() override;
    void DeselezionaPuntiMod() override;
    void AggiornaStatoPuntoMod() override;
    void PlottaMatricePuntiMod(bool animated) override;
    void VisualizzaPuntoInjTimeMod() override;
    void CaricaLingua() override;
    void SetCmdSwitch2MappaVisible(bool visible) override;
    // The line of the new connection; a write its steps still owe keeps the
    // origin of the steps.
    void showConnection() override;

    // -1 none, 0 all points, else the selected breakpoint.
    int GetSelPunto() const;
    void selectPoint(int index);      // a label or table row: breakpoint 1..8
    void selectAllWithBox(QLabel* box); // the alpha or offset box
    void DisponiZonaDiMinimaAperura();
    void DrawAlphaReferenceLine();

    // Handlers, public for the tests.
    void buttonPressed(LineButton button);
    void buttonReleased(LineButton button);
    void Timer1_Timer();
    void repeatTimeout(); // the wait after a repeat step is over
    void CmdReset_Click();
    void CmdSwitch2Mappa_Click();
    void openCompensation(qint32 view);

    bool LinePointButtonHeld() const { return held_.has_value(); }
    double LineRepeatDelay() const { return repeatDelay_; }
    double LineWriteDeadline() const { return schedule_.deadline; }
    int repeatIntervalMs() const;
    bool repeatRunning() const { return repeatTimer_.isActive(); }

    LinePlotWidget* FrmMod = nullptr;
    QFrame* FRM_RetCtrl = nullptr;
    QTableWidget* pointTable = nullptr; // rows 1..8: number, position (TxtXPos), deviation (TxtYPos)
    LvButton* CmdUp = nullptr;
    LvButton* CmdDown = nullptr;
    LvButton* CmdLeft = nullptr;
    LvButton* CmdRight = nullptr;
    LvButton* CmdAlfaUp = nullptr;
    LvButton* CmdAlfaDown = nullptr;
    LvButton* CmdOffsetUp = nullptr;
    LvButton* CmdOffsetDown = nullptr;
    LvButton* CmdReset = nullptr;
    LvButton* CmdSwitch2Mappa = nullptr;
    LvButton* CmdTableComp = nullptr;
    LvButton* CmdAccelera = nullptr;
    LvButton* CmdExtraInj = nullptr;
    QLabel* LblPlace = nullptr;
    QLabel* LblMul = nullptr;
    QLabel* lbl_Correz = nullptr;
    QLabel* lbl_Pivot = nullptr;
    QLabel* LblAlfa = nullptr;
    QLabel* TxtALfaPos = nullptr;
    QLabel* LblOffset = nullptr;
    QLabel* TxtOffsetPos = nullptr;
    QLabel* lbl_ResetRetta = nullptr;
    QLineEdit* TxtGasMod = nullptr;
    QLineEdit* TxtPetrolMod = nullptr;
    QLineEdit* Text1 = nullptr;

protected:
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<DesignRow<FrmRetta>> designTable();
    void finishControls();
    void alignPointColumns();
    void connectRepeat(LvButton* button, LineButton which);
    LvButton* buttonOf(LineButton which) const;
    void repeatStep();
    void endHoldAsRelease();
    void redrawAfterStep();
    void paintSelection();
    void setSelection(const std::array<bool, CorrectionLinePointCount>& labels, QLabel* box);
    QString text(int entry) const;
    QString decimal(double value, int decimals) const;

    ProgramState& state_;
    FormSlot<FrmRettaOps> slot_;
    DesignCaptions captions_;
    ProgramTimer timer1_;
    ProgramTimer repeatTimer_;
    LineWriteSchedule schedule_;
    std::optional<LineButton> held_;
    int heldSelection_ = -1;
    double repeatDelay_ = LineFirstRepeatDelay;
    LivePlotTrail trail_;
    std::array<bool, CorrectionLinePointCount> labelSelected_ {};
    QLabel* selectedBox_ = nullptr;
    std::map<LineButton, LvButton*> repeatButtons_;
    QString resetQuestion_;
    QString switchQuestion_;
    QString deadTimeTag_;
    QString minOpenTag_;
};
