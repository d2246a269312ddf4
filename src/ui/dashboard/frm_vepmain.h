#pragma once

#include "forms/frm_vepmain_ops.h"
#include "pages/dashboard/home_page.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <array>

class QProgressBar;
class SlideIndicatore;
class Tachyonizer;
struct ProgramState;
struct GaugeStyle;

// The home page (page 0): gauges for engine speed, gas pressure and water
// temperature, the two lambda bars, the injection-time bars of eight
// cylinders, the correction lamps and the OBD panel.
class FRM_VEPMain : public DesignForm, public FRM_VEPMainOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    // Builds the page and runs its load; it registers itself as the home
    // page of the forms registry.
    FRM_VEPMain(ProgramState& state, QWidget* parent = nullptr);

    void VisualizzazioneBarreTempoInj() override;
    void AggiornaStatoEcu() override;
    void CaricaLingua_Gen() override;
    void AggiornaScalaSonda() override;
    void AggiornaParametriObd() override;
    void AggiornaCorrezioniVarie() override;
    void Show() override { show(); }
    void Hide() override { hide(); }

    // The key-up handler with the modifier mask of the original (1 Shift,
    // 2 Ctrl, 4 Alt).
    void Form_KeyUp(int keyCode, int shift);

    Tachyonizer* TK_RPM = nullptr;
    Tachyonizer* TK_Press = nullptr;
    Tachyonizer* TK_TRID = nullptr;
    SlideIndicatore* SLD_Lambda1 = nullptr;
    SlideIndicatore* SLD_Lambda2 = nullptr;
    std::array<QProgressBar*, 8> PRG_Ben {};
    std::array<QProgressBar*, 8> PRG_Gas {};
    QLabel* LBL_TitoloCorrezioni = nullptr;
    QLabel* LBL_OBDStatus = nullptr;
    QLabel* LBL_Main_B1_Val = nullptr;
    QLabel* LBL_Main_B2_Val = nullptr;
    QLabel* LBL_Fast_1_Val = nullptr;
    QLabel* LBL_Slow_1_Val = nullptr;
    QLabel* LBL_Fast_2_Val = nullptr;
    QLabel* LBL_Slow_2_Val = nullptr;
    // SHP_TGas, SHP_TWater, SHP_PGas, SHP_SmagAcc, SHP_Extra, SHP_MinBenz,
    // SHP_MaxBenz, SHP_Contributo, SHP_OBDAd.
    std::array<DashboardShape*, 9> lamps {};
    const HomeTextBases& textBases() const { return bases_; }

protected:
    void afterPlacing() override;
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The frames are filled with the form's own window colour.
    QList<DesignRow<FRM_VEPMain>> designTable() const;
    static void addCorrectionsPanel(QList<DesignRow<FRM_VEPMain>>& rows);
    static void addObdPanel(QList<DesignRow<FRM_VEPMain>>& rows);
    static void addMeters(QList<DesignRow<FRM_VEPMain>>& rows);
    void ApplyHomeStyles();
    void styleGauge(Tachyonizer& gauge, const GaugeStyle& style);
    void showLambdaBar(SlideIndicatore& bar, int probe);

    ProgramState& state_;
    FormSlot<FRM_VEPMainOps> slot_;
    HomeTextBases bases_;
    QList<QWidget*> obdArea_;
    QLabel* LBL_CompensaAcqua = nullptr;
    QLabel* LBL_CompensaPress = nullptr;
    QLabel* LBL_CompAccDec = nullptr;
    QLabel* LBL_FiltroExtra = nullptr;
    QLabel* LBL_CompensaGas = nullptr;
    QLabel* LBL_MinimoBenz = nullptr;
    QLabel* LBL_MassimoBenz = nullptr;
    QLabel* LBL_ContributoBenz = nullptr;
    QLabel* LBL_AdattitivoOBD = nullptr;
    QLabel* LBL_Main_B1 = nullptr;
    QLabel* LBL_Main_B2 = nullptr;
    QLabel* LBL_Fast_1 = nullptr;
    QLabel* LBL_Fast_2 = nullptr;
    QLabel* LBL_Slow_1 = nullptr;
    QLabel* LBL_Slow_2 = nullptr;
};
