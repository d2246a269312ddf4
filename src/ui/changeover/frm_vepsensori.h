#pragma once

#include "forms/frm_vepsensori_ops.h"
#include "pages/changeover/level_sensor.h"
#include "pages/changeover/sensor_page.h"
#include "ui/controls/settings_combos.h"
#include "ui/controls/twips_geometry.h"

#include <QWidget>

#include <array>
#include <functional>

class DashboardShape;
class LvButton;
class QLabel;
class QLineEdit;
class QScrollBar;
struct ProgramState;

// The sensor page (page 18): the level, temperature and pressure sensor
// types and turbo in the left column; behind three toggle buttons the level
// panel (thresholds, calibration, live readings, slowing time), the
// temperature panel and the pressure panel.
class FRM_VEPSensori final : public QWidget, public FRM_VEPSensoriOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FRM_VEPSensori(ProgramState& state, QWidget* parent = nullptr);
    ~FRM_VEPSensori() override;

    // The refusal beep; tests record it.
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }

    // FRM_VEPSensoriOps.
    void VisualizzaDiscrepanza() override;
    void CaricaSoglieLivello() override;
    void AggiornaSelezioni() override;
    void CaricaLivelliAttuale() override;
    void CaricaLingua() override;
    void RiempiCmbSwtch(const QStringList& FileArr) override;
    void ApplicaLivelloAccesso(qint32 accessLevel) override;
    void ApplicaGenerazioneHw(qint32 hardwareGeneration, bool fastSoundShown) override;

    // The user's pick of an item, as the combo's activation raises it.
    void comboChosen(SensorCombo combo, int item);
    void CMD_SENSORI_Click(int index);
    void HScrLevel_Change(int index);
    void CmdMinimo_Click();
    void CmdMassimo_Click();
    void CmdLevDef_Click(int index);

    QComboBox* combo(SensorCombo c) const { return combos_.box(c); }
    bool Refreshing = false;
    bool LoadingThresholds = false;

    QLineEdit* LblTipoLev = nullptr;
    QLabel* LBLTipoSensTemp = nullptr;
    QLabel* LblTipoSensMap = nullptr;
    QLabel* LblTurbo = nullptr;
    QLabel* LabWarning = nullptr;
    std::array<LvButton*, 3> CMD_SENSORI {};
    std::array<DashboardShape*, 9> SHP {};
    QLabel* lblTitolo = nullptr;
    QWidget* FrmLevel = nullptr;
    QWidget* FrmTemp = nullptr;
    QWidget* FrmPress = nullptr;
    std::array<QLabel*, LevelRows> LblLevel {};
    std::array<QScrollBar*, LevelRows> HScrLevel {};
    std::array<QLabel*, LevelRows> LblLevelVal {};
    DashboardShape* ShpRiserva = nullptr;
    LvButton* CmdMinimo = nullptr;
    LvButton* CmdMassimo = nullptr;
    std::array<LvButton*, 2> CmdLevDef {};
    QLabel* LblValFisLevelNoFil = nullptr;
    QLabel* LblSensValNoFiltrato = nullptr;
    QLabel* Lbl_SlowingTime = nullptr;
    QLabel* LblValFisLevel = nullptr;
    QLabel* LblSensValFiltrato = nullptr;
    QLabel* LblMinTempGas = nullptr;
    QLabel* LblDeltaMinTempGas = nullptr;
    QLabel* LblFineGas = nullptr;
    QLabel* LblSwtchBar = nullptr;
    QLabel* LblSwtchDelayPress = nullptr;
    QLabel* LAB_AbilGasFastSound = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void buildLeftColumn();
    void buildLevelPanel();
    void buildTemperaturePanel();
    void buildPressurePanel();
    QLabel* label(QWidget* parent, const TwipsRect& rect, double points = 9.75);
    DashboardShape* line(QWidget* parent, double y, double x = 420, double width = 5475);
    QWidget* panel(const TwipsRect& rect);
    void placeControls();
    void showSelections();
    void post(const SensorEdit& edit);
    void showTurboRefusal();
    QString dictionaryText(int marker, int offset) const;
    const QList<TypeRecord>& levelTypes() const;
    const EcuBlock& block(int index) const;
    void levelButtonPost(const QList<ParamPatch>& patches);

    ProgramState& state_;
    std::function<void()> beep_;
    DesignLayout layout_ {TwipsSize {DesignWidth, DesignHeight}};
    SettingsCombos<SensorCombo, SensorComboCount> combos_;
    SettingsEdits edits_;
    std::array<QString, 3> panelTitles_;
    QString turboRefusal_;
    QString maximumText_;
    QString minimumText_;
};
