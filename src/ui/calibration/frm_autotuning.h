/*
 * Declares the widget side of a page that other code drives through two abstract interfaces, one
 * for the run's texts, colours, enabled states and sampling times, one for the connected unit's
 * values. Its setters and getters name single controls but pass plain values, so the driving code
 * needs no widget types. The program state comes in by reference and is kept as one, so it must
 * outlive the page. The control pointers start out null, so nothing may go through them before the
 * page has been built.
 */
#pragma once

#include "pages/calibration/calibration_page.h"
#include "forms/frm_autotuning_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"

#include <QList>

// Only pointers and references to these types appear below, so forward declarations are enough;
// code that calls into them has to include their own headers.
class QProgressBar;
class SlideIndicatore;
class Tachyonizer;
struct ProgramState;

// Page 5, the automatic calibration: live gauges, the phase progress, the two
// sampling bars, the nozzle indicator, the lamp and the buttons. The run
// itself happens in the session tick; the buttons only set its flags.
class FrmAutoTuning : public DesignForm, public FrmAutoTuningOps, public EcuValuesView {
    Q_OBJECT
public:
    // The size is in twips, at 15 to the pixel on a 96 dpi screen: 12000 by 7005 is 800 by 467
    // pixels.
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    // Builds the page and runs its load; it registers itself in the forms
    // registry.
    explicit FrmAutoTuning(ProgramState& state, QWidget* parent = nullptr);

    void VisualizzaDatiTune() override;
    // EcuValuesView: the injector type preselected from the ECU, while no
    // calibration runs (a run holds the connection it started on).
    void showConnection() override;
    void CaricaLingua() override;
    int OffsetLinguaTune() override { return offsetLinguaTune_; }
    void PresettaLaFinestra() override;

    void SetLblCalMsg(const QString& text) override;
    void SetLblCalMsgVisible(bool visible) override;
    void SetLblCalStep(const QString& text) override;
    void SetPRG_AvanzamentoValue(int value) override;
    int PRG_AvanzamentoMin() override;
    int PRG_AvanzamentoMax() override;
    void SetFrmStatoTaraVisible(bool visible) override;
    void SetCmdCalStartEnabled(bool enabled) override;
    void SetCmdCalStartBackColor(RgbColor color) override;
    QString CmdCalStartCaption() override;
    void SetCmdCalOkEnabled(bool enabled) override;
    void SetCmdCalOkBackColor(RgbColor color) override;
    QString CmdCalOkCaption() override;
    void SetCmdCalCancelEnabled(bool enabled) override;
    void SetCmdCalCancelBackColor(RgbColor color) override;
    void SetCmbTipoInjEnabled(bool enabled) override;
    void SetSLD_UgelliText(const QString& text) override;
    int SLD_UgelliValue() override;
    void SetSLD_UgelliValue(int value) override;
    void SetSLD_UgelliVisible(bool visible) override;
    void LampeggioInTaratura(bool spento) override;
    void VisualizzaTempiCampionamentoBenzina(qint32 time, bool active) override;
    void VisualizzaTempiCampionamentoGas(qint32 time, bool active) override;
    void FillCmbTipoInj(const QList<TypeRecord>& types) override;
    // An empty result means there is no type to report, so callers must test it first; an id of 0
    // stays distinct from no selection.
    std::optional<qint32> CmbTipoInjSelectedTypeId() override;
    void SetCmbTipoInjVisible(bool visible) override;
    void SetLBL_IniettoreVisible(bool visible) override;
    void SetCmd_rettaVisible(bool visible) override;
    void SetCmd_mappaVisible(bool visible) override;
    void SetCmd_EasyVisible(bool visible) override;
    void SetShape1BorderColor(RgbColor color) override;

    void CmdCalStart_Click();
    void CmdCalOk_Click();
    void CmdCalCancel_Click();
    void cmd_retta_Click();
    void cmd_mappa_Click();
    void cmd_Easy_Click();
    void Form_KeyUp(int keyCode);

    // The class declares no destructor and so does not delete these controls itself; in Qt that
    // falls to the parent widget.
    Tachyonizer* TK_RPM = nullptr;
    Tachyonizer* TK_TRID = nullptr;
    Tachyonizer* TK_Press = nullptr;
    QProgressBar* PRG_Avanzamento = nullptr;
    QLabel* LblCalStep = nullptr;
    QLabel* LblCalMsg = nullptr;
    DashboardShape* ShpLampa = nullptr;
    QWidget* FrmStatoTara = nullptr;
    QProgressBar* ShpTaraTbenz = nullptr;
    QLabel* LblTaraTbenz = nullptr;
    QProgressBar* ShpTaraTgas = nullptr;
    QLabel* LblTaraTGas = nullptr;
    LvButton* CmdCalStart = nullptr;
    LvButton* CmdCalOk = nullptr;
    LvButton* CmdCalCancel = nullptr;
    QComboBox* CmbTipoInj = nullptr;
    QLabel* LBL_Iniettore = nullptr;
    LvButton* cmd_retta = nullptr;
    LvButton* cmd_mappa = nullptr;
    LvButton* cmd_Easy = nullptr;
    DashboardShape* Shape1 = nullptr;
    SlideIndicatore* SLD_Ugelli = nullptr;
    QLabel* LAB_STATUS = nullptr;
    // The reference points into the page itself: it follows later changes of the lamp and dies
    // with the page.
    const LampState& lamp() const { return lamp_; }

protected:
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Static, because the rows describe the page by its type and not by one instance.
    static QList<DesignRow<FrmAutoTuning>> designTable();
    void styleControls();
    void showLamp();

    ProgramState& state_;
    // Typed on the interface and not on this class, so users of the registry see just the
    // operations.
    FormSlot<FrmAutoTuningOps> slot_;
    int offsetLinguaTune_ = 0;
    QString startPrompt_;
    QString petrolTag_;
    QString gasTag_;
    LampState lamp_;
    QList<qint32> comboIds_;
};
