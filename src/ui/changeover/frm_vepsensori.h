#pragma once

#include "forms/frm_vepsensori_ops.h"
#include "pages/changeover/level_sensor.h"
#include "pages/changeover/sensor_page.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/settings_combos.h"

#include <array>
#include <functional>

struct ProgramState;

// The sensor page (page 18): the level, temperature and pressure sensor
// types and turbo in the left column; behind three toggle buttons the level
// panel (thresholds, calibration, live readings, slowing time), the
// temperature panel and the pressure panel.
class FRM_VEPSensori final : public DesignForm, public FRM_VEPSensoriOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FRM_VEPSensori(ProgramState& state, QWidget* parent = nullptr);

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

    // EcuValuesView: the lists and the level bars.
    void showConnection() override;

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
    void afterPlacing() override;

private:
    // An edit the mailbox turned away: a beep, and the page shows the ECU again.
    void refuseEdit();
    static QList<DesignRow<FRM_VEPSensori>> designTable();
    static void addLeftColumn(QList<DesignRow<FRM_VEPSensori>>& rows);
    static void addLevelPanel(QList<DesignRow<FRM_VEPSensori>>& rows);
    static void addTemperaturePanel(QList<DesignRow<FRM_VEPSensori>>& rows);
    static void addPressurePanel(QList<DesignRow<FRM_VEPSensori>>& rows);
    void finishControls();
    void showSelections();
    void post(const SensorEdit& edit);
    void showTurboRefusal();
    QString dictionaryText(int marker, int offset) const;
    const QList<TypeRecord>& levelTypes() const;
    const EcuBlock& block(int index) const;
    void levelButtonPost(const QList<ParamPatch>& patches);

    ProgramState& state_;
    FormSlot<FRM_VEPSensoriOps> slot_;
    std::function<void()> beep_;
    SettingsCombos<SensorCombo, SensorComboCount> combos_;
    SettingsEdits edits_;
    DesignCaptions captions_;
    std::array<QString, 3> panelTitles_;
    QString turboRefusal_;
    QString maximumText_;
    QString minimumText_;
};
