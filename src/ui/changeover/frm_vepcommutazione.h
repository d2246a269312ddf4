/*
 * Holds the changeover page's controls and state, and separates drawing the ECU's settings from
 * editing them. The refresh methods bring the lists, the delays grid and the bit panels into line
 * with the ECU, some of them from a ChangeoverRefreshPlan worked out beforehand. Edits leave
 * through post() or writeDelayTable(), and both carry the ConnectedEcu that the edit was made
 * from. The delays grid also has a marked cell and a timer for stepping its value, whose state is
 * kept in fields between key events.
 */
#pragma once

#include "pages/changeover/changeover_page.h"
#include "pages/changeover/delay_table.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/settings_combos.h"
#include "base/program_timer.h"


#include <array>
#include <functional>

// Forward declarations are enough here because the header uses these types through pointers and
// references. Code that reaches into ProgramState or the table needs their full headers.
class QTableWidget;
struct ProgramState;

// The changeover page (page 17): when the ECU changes over to gas, how it
// reads the engine, the injectors, the system configuration and the special
// engine modes.
class FRM_VEPCommutazione final : public DesignForm, public FRM_VEPCommutazioneOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    // The state is kept by reference in state_, so it must outlive the form.
    FRM_VEPCommutazione(ProgramState& state, QWidget* parent = nullptr);
    ~FRM_VEPCommutazione() override;

    // FRM_VEPCommutazioneOps.
    void AggiornaSelezioni() override;
    // EcuValuesView: the lists and the delays grid.
    void showConnection() override { AggiornaSelezioni(); }
    void MonitorRiscInj() override;
    void CaricaLingua() override;
    void RiempiCmbSwtch(const QStringList& FileArr) override;
    void ApplicaGatePagina(qint32 accessLevel, bool newHw3Firmware, bool euro6) override;
    int CmbConfSistemaIdIndex() const override;
    void FillCmbTipoInj(const QStringList& items) override;
    QString lblNumCilindriCaption() const override;
    QString CmbNumCilindriFirstItem() const override;
    QString LblSwtchTempCaption() const override;
    QString LblEmergenzaCaption() const override;

    void PredisponiSensibilita();
    void ResizaGriglia();

    // The user's pick of an item, as the combo's activation raises it.
    void comboChosen(ChangeoverCombo combo, int index);
    void CmdSwtchRitardo_Click();
    void CMD_Close_Click();
    void CmdTempRiscalda_Click();
    // A hidden-panel box clicked by the user (panels Check3, Check5, Check2, Check4).
    void bitBoxClicked(int panel, int box, bool ticked);
    // A box number outside the list gives a null pointer, because QList::value falls back to a
    // default. The panel number has no such check and must be 0 to 3, the bounds of bitBoxes_.
    QCheckBox* bitBox(int panel, int box) const { return bitBoxes_[panel].value(box); }

    QComboBox* combo(ChangeoverCombo c) const { return combos_.box(c); }
    GridAdapter& grid() { return grid_; }
    const Sensitivity& sensitivity() const { return sensitivity_; }
    // The timer itself is the record of whether a step run is going on, so no separate flag has to
    // be kept in line with it.
    bool stepping() const { return stepTimer_.isActive(); }
    // The refusal beep; tests record it.
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }

    bool Refreshing = false;
    qint32 MarkerIndex = 0;

    // The control pointers start as null and are usable once the design has been built. Code that
    // can run during construction must not reach for them earlier.
    QTableWidget* GrdTemp = nullptr;
    QWidget* FrmRitardoCommutazione = nullptr;
    QWidget* Frame1 = nullptr;
    QWidget* frmRiscaldatore = nullptr;
    LvButton* CmdSwtchRitardo = nullptr;
    LvButton* CmdTempRiscalda = nullptr;
    LvButton* CMD_Close = nullptr;
    DashboardShape* ImgRiscInj = nullptr;
    QLineEdit* LblTipoAlim = nullptr;
    QLabel* TxtTipoAlim = nullptr;
    QLineEdit* Text1 = nullptr;

    QLabel* LblServizi = nullptr;
    QLabel* lblFiloRpm = nullptr;
    QLabel* lblNumBobine = nullptr;
    QLabel* LblEmergenza = nullptr;
    QLabel* lblSwtchRpm = nullptr;
    QLabel* lblRitardoCommutazione = nullptr;
    QLabel* LblSwtchTemp = nullptr;
    QLabel* LBLSwtchForce = nullptr;
    QLabel* LblSwitchSovra = nullptr;
    QLabel* LBLTempoSeqInj = nullptr;
    QLabel* LblDirSwtich = nullptr;
    QLabel* LblTempoAutoCalda = nullptr;
    QLabel* lblNumCilindri = nullptr;
    QLabel* lblTipoInj = nullptr;
    QLabel* LblMinOn = nullptr;
    QLabel* lblSogliaTensRpm = nullptr;
    QLabel* lblSogliaTensRpmOLD = nullptr;
    QLabel* LblConfSistema = nullptr;
    QLabel* lblStartStop = nullptr;
    QLabel* lblStartStopHybrid = nullptr;
    QLabel* lblhybridgradi = nullptr;
    QLabel* lblValvetronik = nullptr;
    QLabel* lblMultiAir = nullptr;
    QLabel* lblPartenzaCaldo = nullptr;
    QLabel* lblRiscaInj = nullptr;
    QLabel* LblMonoFuel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // An edit the mailbox turned away: a beep, and the page shows the ECU again.
    void refuseEdit();
    // The table and its helpers are static, so they have no form to work on: the rows name their
    // controls through the class, and the helpers append to the list they are given.
    static QList<DesignRow<FRM_VEPCommutazione>> designTable();
    static void addUpper(QList<DesignRow<FRM_VEPCommutazione>>& rows);
    static void addLower(QList<DesignRow<FRM_VEPCommutazione>>& rows);
    static void addOverlays(QList<DesignRow<FRM_VEPCommutazione>>& rows);
    void finishControls();
    bool pageKey(const QKeyEvent& key);
    QString marked(int offset) const;

    void refreshSections();
    void applyCombo(ChangeoverCombo c, const ChangeoverComboRefresh& r);
    void refreshDelays(const ChangeoverRefreshPlan& plan);
    void refreshCylinders(const ChangeoverRefreshPlan& plan);
    void refreshSensitivity(const ChangeoverRefreshPlan& plan);
    void setVisibleIfChanged(QWidget* w, bool visible);
    void refreshMinOn();
    void refreshHeating();
    void refreshServices();
    void refreshHeater();
    void refreshMonoFuel();
    void refreshFuel();
    void refreshBitPanels();
    void refreshConfigurationId();
    void refreshInjectorType();
    void chooseInjectorType(int index);
    void refreshEngineModes();
    void refreshSystemConfiguration();
    void chooseSystemConfiguration(int index);
    // An empty result means there is no preset, which differs from a preset of 0.
    std::optional<qint32> presetHybridTemperature() const;
    void showNotice(int generalEntry);

    // shownFrom() is read when this overload runs. That suits an edit posted straight from its
    // event; after a message box the page may have been redrawn, so the caller must take the value
    // beforehand and pass it to the overload below.
    void post(const ChangeoverEdit& edit) { post(edit, shownFrom()); }
    // For a pick confirmed in a box, which pumps events: made from what the
    // page showed when the installer picked.
    void post(const ChangeoverEdit& edit, const ConnectedEcu& madeFrom);
    void refuse(int generalEntry);

    DelayGridTexts gridTexts() const;
    // As with post(), this short form reads shownFrom() at the time of the call, and the other
    // overload takes a value captured earlier.
    void writeDelayTable() { writeDelayTable(shownFrom()); }
    void writeDelayTable(const ConnectedEcu& madeFrom);
    void markCell(int row, int col, bool on);
    bool gridKeyPress(const QKeyEvent& key);
    void gridKeyRelease(const QKeyEvent& key);
    void stepOnce();
    void endStepping();
    void enterCellValue();

    // Members are initialised in the order declared here, whatever order a constructor lists them
    // in. Keep state_ ahead of members whose initialisers read from it.
    ProgramState& state_;
    FormSlot<FRM_VEPCommutazioneOps> slot_;
    std::function<void()> beep_;
    SettingsCombos<ChangeoverCombo, ChangeoverComboCount> combos_;
    SettingsEdits edits_;
    DesignCaptions captions_;
    Sensitivity sensitivity_;
    std::array<QString, 3> rpmSourceTexts_;
    std::array<QString, 2> oldThresholdTexts_;
    GridAdapter grid_;
    // Row and column -1 mean that no cell is marked, since table cells count from 0.
    int markedRow_ = -1;
    int markedCol_ = -1;
    // stepOnce() takes no arguments, so the direction, the shift state, the value and the cell of
    // a running step live in these fields.
    ProgramTimer stepTimer_;
    bool stepPlus_ = false;
    bool stepShift_ = false;
    qint32 stepValue_ = 0;
    int stepRow_ = 0;
    int stepCol_ = 0;
    // One list for each panel, in the order Check3, Check5, Check2, Check4. The index is therefore
    // not the number in the name: index 0 is Check3 and index 2 is Check2.
    std::array<QList<QCheckBox*>, 4> bitBoxes_;
};
