/*
 * Declares the Qt form that shows the low- and high-rpm strategies and takes the user's edits to
 * them. A change of connection arrives through showConnection, which only forwards to
 * AggiornaSelezioni. The const refreshInput yields a StrategyRefreshInput and applyPlan takes a
 * StrategyRefreshPlan, so gathering values and changing controls are separate steps. Edits go the
 * other way, through post, which pairs an edit with the ECU it was made from.
 */
#pragma once

#include "forms/frm_vepgestione_ops.h"
#include "pages/strategy/strategy_page.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/settings_combos.h"

#include <array>
#include <functional>

struct ProgramState;

// The strategy page (pages 20 and 15): the low- and high-rpm strategies,
// their ranges, times and dead times, the advanced maximum-duty settings and
// the live lamps of the strategy the ECU applies now.
class FRM_VEPGestione final : public DesignForm, public FRM_VEPGestioneOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    // The form keeps a reference to state, not a copy, so the ProgramState must outlive it. A
    // non-null parent owns the form and deletes it, as with other Qt widgets.
    FRM_VEPGestione(ProgramState& state, QWidget* parent = nullptr);

    // FRM_VEPGestioneOps.
    void AggiornaSelezioni() override;
    // EcuValuesView: the lists and options.
    void showConnection() override { AggiornaSelezioni(); }
    void AggiornaStatoEcu_FrmParam() override;
    void CaricaLingua() override;
    void ApplicaLivelloAccesso(qint32 accessLevel, bool euro6) override;
    QString STR_ANTICIPATA() const override { return strAnticipata_; }
    QString STR_NORMALE() const override { return strNormale_; }
    QString FrmAltiRPMCaption() const override;
    QString FrmBassiRPMCaption() const override;
    QString optionHighCaption(int index) const override;
    QString optionLowCaption(int index) const override;

    void RiempiCmbSwtch(const QStringList& FileArr);
    void SettaDeffoInit();

    // The user's choice of an item, as the combo's activation raises it.
    void comboChosen(StrategyCombo combo, int item);
    // The index addresses the four-element optionLow array, so it must lie in 0 to 3;
    // optionHigh_Click has the same range, while CmdTDeadB has three buttons, 0 to 2.
    void optionLow_Click(int index);
    void optionHigh_Click(int index);
    void CmdTDeadB_Click(int index);
    void CMDAdvanced_Click();
    void CmdSeqInj_Click();

    // The short beep; tests record it.
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }

    // Goes through combos_ because the combo boxes, unlike the labels and buttons below, have no
    // pointer members of their own.
    QComboBox* combo(StrategyCombo c) const { return combos_.box(c); }
    // Refers to the form's own member: the caller sees later changes and must not keep the
    // reference after the form is gone.
    const StrategyDefaults& defaults() const { return defaults_; }
    bool RefreshInProgress = false;
    qint32 ParamOffsetLingua = 0;

    // The control pointers from here on start null, so code that can run before the controls are
    // made must not follow them.
    QLineEdit* lblAnticipo = nullptr;
    QLabel* LblStatoAnticipoVal = nullptr;
    LvButton* CmdSeqInj = nullptr;
    LvButton* CMDAdvanced = nullptr;
    QLabel* LAB_ADVPAR = nullptr;
    DashboardShape* SHP5 = nullptr;
    QLabel* FrmBassiRPM = nullptr;
    QLabel* FrmAltiRPM = nullptr;
    std::array<LvButton*, 4> optionLow {};
    std::array<LvButton*, 4> optionHigh {};
    std::array<QLabel*, 4> laboptionLow {};
    std::array<QLabel*, 4> laboptionHigh {};
    QLabel* txtlaboptionEnable = nullptr;
    QLabel* txtlaboptionEnable2 = nullptr;
    QLabel* lblGiriMinimo = nullptr;
    QLabel* lblGiriA = nullptr;
    QLabel* LblNumIniettateRientro = nullptr;
    QLabel* lab_MinOn_InjGasExit = nullptr;
    QLabel* labSOL_SwitchB_InjGas = nullptr;
    QLabel* LBL_MAXPOWER_RANGE = nullptr;
    QLabel* LBL_CONTRIB_RANGE = nullptr;
    QLabel* LBL_CONTRIB_DA = nullptr;
    QLabel* LBL_CONTRIB_A = nullptr;
    QLabel* lblTempoInjBen = nullptr;
    QLabel* lblValoreContr = nullptr;
    QLabel* LblTempoMortoBenz = nullptr;
    std::array<LvButton*, 3> CmdTDeadB {};
    QLabel* LblTDeadB = nullptr;
    QLabel* LblTDeadBenz = nullptr;
    QWidget* FRM_ADV = nullptr;
    QLabel* LblTempoMortoGas = nullptr;
    QLabel* LblMonoFuel = nullptr;
    QLabel* lblIsteresi = nullptr;
    std::array<QLabel*, 5> advancedLabels {}; // maxduty enter, time, isteresi, maxp rpm, maxp tinj
    std::array<DashboardShape*, 4> ImgMaxMinCon {};
    std::array<QLabel*, 4> LblMaxMinCon {};

protected:
    void afterPlacing() override;

private:
    // An edit the mailbox turned away: a beep, and the page shows the ECU again.
    void refuseEdit();
    // Static, so the rows are described without a form instance; the add functions take the list
    // by reference and work on the caller's copy.
    static QList<DesignRow<FRM_VEPGestione>> designTable();
    static void addTop(QList<DesignRow<FRM_VEPGestione>>& rows);
    static void addLowBox(QList<DesignRow<FRM_VEPGestione>>& rows);
    static void addHighBox(QList<DesignRow<FRM_VEPGestione>>& rows);
    static void addAdvanced(QList<DesignRow<FRM_VEPGestione>>& rows);
    static void addLamps(QList<DesignRow<FRM_VEPGestione>>& rows);
    void finishControls();
    StrategyRefreshInput refreshInput() const;
    void applyPlan(const StrategyRefreshPlan& plan);
    // Takes the group by reference, so one routine serves both optionLow and optionHigh, which are
    // arrays of the same size.
    void markOption(std::array<LvButton*, 4>& group, int on);
    // Reads shownFrom() at the moment of the call. A caller whose edit began earlier can pass the
    // ECU of that time to the overload below.
    void post(const StrategyEdit& edit) { post(edit, shownFrom()); }
    void post(const StrategyEdit& edit, const ConnectedEcu& madeFrom);
    QString dictionaryText(int marker, int offset) const;

    ProgramState& state_;
    FormSlot<FRM_VEPGestioneOps> slot_;
    SettingsCombos<StrategyCombo, StrategyComboCount> combos_;
    SettingsEdits edits_;
    DesignCaptions captions_;
    StrategyDefaults defaults_;
    QString strAnticipata_;
    QString strNormale_;
    // Calling an empty std::function throws std::bad_function_call, so this needs a target before
    // it is called.
    std::function<void()> beep_;
};
