#pragma once

#include "forms/frm_obd_ops.h"
#include "pages/obd/obd_advanced.h"
#include "pages/obd/obd_live_view.h"
#include "pages/obd/obd_page.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"

#include <array>
#include <functional>

class QComboBox;
class QListWidget;
struct ProgramState;

// The OBD page (page 7): the OBD enable and management modes, the protocol,
// the car's live OBD data with the average-correction gauge, and the learned
// gas corrections as three bar charts. The advanced panel stands hidden
// behind CMDAdvanced.
class FrmObd final : public DesignForm, public FrmObdOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FrmObd(ProgramState& state, QWidget* parent = nullptr);

    // FrmObdOps.
    void AggiornaSelezioniObd() override;
    // EcuValuesView: the settings and the advanced values; a mark made
    // before keeps its origin, and its request is dropped with the write's box.
    void showConnection() override;
    void AzzeraRiferimenti() override;
    void AggiornaParametriObd() override;
    void AggiornaVisualizzazione() override;
    void CaricaLingua() override;
    void RiempiCmbSwtch(const QStringList& FileArr) override;
    void AggiornaVisualizzazioni() override;
    void Form_Resize() override;
    void ApplicaLivelloAccesso(qint32 accessLevel, bool switchBackShown) override;
    void AggiornaElencoErroriSelettiviOBD() override;
    // The suggestion buttons: a suggestion in the vacuum prompt, or the
    // mini-window collecting petrol samples until there are enough.
    void CmdInfoMinDiff_Click() override;
    void CmdInfoTarget_Click() override;
    QStringList CmbSogliaVacItems() const override;
    QStringList CmbSOH_RPM_ADATItems() const override;

    // The three charts, for the column ranges of the page's limits.
    void VISUALIZZABARREOBD(qint32 soglia);
    void VISUALIZZABARREOBD_c(qint32 first, qint32 second);
    void VISUALIZZABARREOBD_h(qint32 first, qint32 second);

    // User choices, as the controls' user signals raise them.
    void CmbAbilObd_Click(int index);
    void CmbGestObd_Click(int index);
    void CmbTipoObd_Click(int index);
    void ChkBankB2_Click();
    void ChkSpegnispia_Click();
    void CmdRunObd_Click();
    void CmdStopObd_Click();
    void CmdMappetta_Click();
    void CmdScanTool_Click();

    bool SelectionsRefreshing() const;

    // The advanced panel's own user choices and the view switch.
    void advancedChosen(ObdAdvancedMark mark);
    void CMDAdvanced_Click();
    void CMD_StatusOBDInfo_Click();
    void CmdWizSIOBDMin_Click();
    void CmdMil_Click();
    void CmdCancIsto_Click();
    // The threshold helps: the vacuum prompt with the live band or column.
    void CmdInfoSogliaVac_Click();
    void CmdInfoSogliaRpm_Click();
    // The idle-point learning in the diagnosis wizard.
    void CmdWizNOOBDMin_Click();
    void LAB_ADVPAR_GotFocus();
    // Shows or hides the two code lists.
    void cmbManagError_Click();
    // An add or remove box of the code lists: disabled and marked while it
    // is enabled, nothing otherwise.
    void ErrorBox_Click(ObdAdvancedMark mark);
    // The three steps of the lamp switch-off gesture.
    void LblNumEcuObdDIDA_Click();
    void CmdCancIsto_MouseOnButton();
    void LBLPIC_OBD_Click();
    ObdAdvancedState& advancedState() { return advanced_; }
    // The short beep; tests record it.
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }

    // Main view.
    QWidget* FRM1 = nullptr;
    QLabel* LblAbilObd = nullptr;
    QComboBox* CmbAbilObd = nullptr;
    QLabel* LblGestObd = nullptr;
    QComboBox* CmbGestObd = nullptr;
    QLabel* LblTipoObd = nullptr;
    QComboBox* CmbTipoObd = nullptr;
    QWidget* FRM2 = nullptr;
    QLabel* LblShortTerm = nullptr;
    QLabel* LblLongTerm = nullptr;
    QLabel* LblStatusB1 = nullptr;
    QLabel* LblStatusB2 = nullptr;
    QLabel* lblStatusB = nullptr;
    QLabel* LblPidVal03_B1 = nullptr;
    QLabel* LblPidVal03_B2 = nullptr;
    QLabel* LblPidVal06 = nullptr;
    QLabel* LblPidVal07 = nullptr;
    QLabel* LblPidVal08 = nullptr;
    QLabel* LblPidVal09 = nullptr;
    QLabel* LblNumEcuObd = nullptr;
    QLabel* LblNumEcuObdDIDA = nullptr;
    QLabel* LabOBDStatusConnection = nullptr;
    QWidget* FRM3 = nullptr;
    std::array<DashboardShape*, 2> ShpBack {};
    DashboardShape* ShpPuntoMediaObd = nullptr;
    std::array<QLabel*, 5> LblObdValMedio {};
    QLabel* lblTitoloMEdia = nullptr;
    QLabel* LblMediaObd = nullptr;
    QLabel* PIC_OBD = nullptr;
    QLabel* LBLPIC_OBD = nullptr;
    LvButton* CmdRunObd = nullptr;
    LvButton* CmdStopObd = nullptr;
    LvButton* CmdScanTool = nullptr;
    LvButton* CmdMappetta = nullptr;
    LvButton* CMDAdvanced = nullptr;
    LvButton* CmdCancIsto = nullptr;
    LvButton* CmdWizNOOBDMin = nullptr;
    LvButton* CmdWizSIOBDMin = nullptr;
    QLabel* LBL_ESCLUDI = nullptr;
    QLineEdit* LAB_ADVPAR = nullptr;
    QWidget* FRM4 = nullptr;
    std::array<std::array<DashboardShape*, 31>, 3> BARSHP {}; // low, middle, high
    std::array<std::array<QLabel*, 15>, 3> LBL_AVE {};
    DashboardShape* IMG_Cursor = nullptr;
    QLabel* LBL_CARRICO = nullptr;
    QLabel* LBL_Corrections = nullptr;
    QLabel* LBL_LOAD = nullptr;
    QLabel* LblRpmL = nullptr;
    QLabel* LblRpmH = nullptr;
    std::array<DashboardShape*, 18> SHP {};

    // Advanced panel.
    QWidget* FRM_OBDADV_1 = nullptr;
    QCheckBox* ChkBankB2 = nullptr;
    QCheckBox* ChkSpegnispia = nullptr;
    std::array<QLabel*, ObdAdvancedListCount> advancedLabels {};
    std::array<QComboBox*, ObdAdvancedListCount> advancedCombos {};
    QCheckBox* ChkAdatStat = nullptr;
    QCheckBox* chkEraseKeyOff = nullptr;
    QCheckBox* chkEraseKeyOn = nullptr;
    QCheckBox* CHK_SpegniSpiaPermanente = nullptr;
    QCheckBox* CHK_AbilitaCancellazioneSelettiva = nullptr;
    QCheckBox* CHK_AbilitaRetropassaggioOBD = nullptr;
    QCheckBox* CHK_LeggiCaricoMotore = nullptr;
    QWidget* FrmCodiceErrore = nullptr;
    QLabel* LAB_TitoloCancSel = nullptr;
    QLabel* LAB_CodiceErrore = nullptr;
    QLineEdit* TXT_Errore = nullptr;
    QListWidget* LST_Selettivo = nullptr;
    QCheckBox* CHK_AggiungiErrore = nullptr;
    QCheckBox* CHK_TogliErrore = nullptr;
    QLabel* LAB_TitoloRetro = nullptr;
    QLineEdit* TXT_ErroreRetro = nullptr;
    QListWidget* LST_SelettivoRetro = nullptr;
    QCheckBox* CHK_AggiungiErroreRetro = nullptr;
    QCheckBox* CHK_TogliErroreRetro = nullptr;
    LvButton* cmbManagError = nullptr;
    LvButton* CMD_StatusOBDInfo = nullptr;
    DashboardShape* SHP_StatusOBDKeyOn = nullptr;
    LvButton* CmdMil = nullptr;
    LvButton* CmdInfoMinDiff = nullptr;
    LvButton* CmdInfoTarget = nullptr;
    LvButton* CmdInfoSogliaVac = nullptr;
    LvButton* CmdInfoSogliaRpm = nullptr;

    QComboBox* advancedCombo(ObdAdvancedList l) const { return advancedCombos[int(l)]; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void afterPlacing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<DesignRow<FrmObd>> designTable();
    static void addFrames(QList<DesignRow<FrmObd>>& rows);
    static void addSettings(QList<DesignRow<FrmObd>>& rows);
    static void addLiveData(QList<DesignRow<FrmObd>>& rows);
    static void addGauge(QList<DesignRow<FrmObd>>& rows);
    static void addButtons(QList<DesignRow<FrmObd>>& rows);
    static void addCharts(QList<DesignRow<FrmObd>>& rows);
    static void addChart(QList<DesignRow<FrmObd>>& rows, int chart);
    static void addAdvanced(QList<DesignRow<FrmObd>>& rows);
    static void addErrorLists(QList<DesignRow<FrmObd>>& rows);
    void finishControls();
    std::array<std::pair<QCheckBox*, ObdAdvancedMark>, 4> errorBoxes() const;
    void RefreshErrorOptionBoxes(const ObdErrorOptionBoxes& options);
    // A control whose place the live data sets, at the form's current size.
    void placeLive(QWidget* control, const TwipsRect& designRect);
    void placeLiveControls();
    // What a resize does besides placing: the feature gates of the controls.
    void refreshForSize();
    void drawChart(int chart, qint32 first, qint32 end, ObdChartRange range);
    void moveLoadCursor(qint32 row);
    void EnforceGenericObdType();
    void message(const QString& title, const QString& text, bool critical);
    ObdAdvancedControls advancedControls() const;
    // The mark with the origin of what the page shows.
    void markAdvanced(ObdAdvancedMark mark);
    void applyAdvancedRefresh(const ObdAdvancedRefresh& r);
    void UpdateObdStatusIndicator();
    ObdBasicControls controls() const;
    QString mapObd(int n) const;
    QString tuning(int n) const;
    void showSuggestion(ObdAdvancedList list, std::uint8_t infoMode, bool minDifference);
    // A message text of "[Frm_MapObd]", read through the kept base.
    QString mapObdMessage(int n) const;

    ProgramState& state_;
    FormSlot<FrmObdOps> slot_;
    DesignCaptions captions_;
    // Design places of the controls the live data moves.
    TwipsRect bandRect_;
    TwipsRect markerRect_;
    std::array<std::array<TwipsRect, 15>, 3> barRects_ {};
    TwipsRect cursorRect_;
    TwipsRect loadRect_;
    std::array<RgbColor, 3 * 15> frameColours_ {};
    qint32 cursorBand_ = -1;
    int mapMarker_ = 0;
    int tuningMarker_ = 0;
    ObdAdvancedState advanced_;
    std::function<void()> beep_;
};
