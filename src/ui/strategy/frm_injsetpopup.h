#pragma once

#include "forms/frm_injsetpopup_ops.h"
#include "pages/strategy/injector_trim.h"
#include "ui/controls/child_window.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"

#include <array>
#include <functional>

class LvButton;
class QCheckBox;
class QLabel;
class QLineEdit;
struct ProgramState;

// The hidden trim value of a row: it holds the offset the rows were last
// given and refuses anything outside the trim range, keeping its old value.
class TrimValue {
public:
    int value() const { return value_; }
    bool setValue(qint32 v)
    {
        if (v < TrimMinimum || v > TrimMaximum)
            return false;
        value_ = int(v);
        return true;
    }

private:
    int value_ = 0;
};

// The injector trim pop-up of page 3: each injector's live petrol and gas
// times and its trim, the step, reset and link controls, and a hidden view
// of the injector-drive values.
class FrmInjSetPopUp final : public ChildWindow, public FrmInjSetPopUpOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 9390;
    static constexpr int DesignHeight = 5400;

    explicit FrmInjSetPopUp(ProgramState& state, QWidget* parent = nullptr);
    ~FrmInjSetPopUp() override;

    void AggiornaSelezioni(bool all) override;
    // EcuValuesView: the offsets, links and timings.
    void showConnection() override { AggiornaSelezioni(true); }
    void AggiornaTempiInj() override;
    void CaricaLingua() override;
    void MostraParametriInj(bool visible);

    void HScrTime_M_Click(int row);
    void HScrTime_P_Click(int row);
    void CmdDefaultTime_Click(int row);
    void ChkBank_Click(int row);
    void Form_KeyUp(int keyCode, int shift);
    // The close box, or the program's exit (unloadMode other than 0).
    bool Form_QueryUnload(int unloadMode);
    // The layout for the present width; also run by every resize.
    void Form_Resize();

    // The short beep of a step past the trim range; tests record it.
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }

    struct Row {
        QLabel* LblInj = nullptr;
        QLabel* LblTimeBenz = nullptr;
        QLabel* LblTimeGas = nullptr;
        QLabel* LblTimeCor = nullptr;
        TrimValue HScrTime;
        LvButton* HScrTime_M = nullptr;
        LvButton* HScrTime_P = nullptr;
        LvButton* CmdDefaultTime = nullptr;
        QCheckBox* ChkBank = nullptr;
        QLabel* ImhChkBank_Lock = nullptr;
        QLabel* ImhChkBank_UnLock = nullptr;
        QLabel* LblStatoInj = nullptr;
    };
    std::array<Row, InjectorRows> rows;
    QLabel* LblInjNum = nullptr;
    QLabel* LblTimeB = nullptr;
    QLabel* LblTimeG = nullptr;
    QLabel* LblEnricht = nullptr;
    QWidget* FrmPilotaggioInj = nullptr;
    QLineEdit* TxtMinTimePPG = nullptr;
    QLineEdit* TxtPwmOff = nullptr;
    QLineEdit* TxtPwmOn = nullptr;
    QLabel* ImgFlag = nullptr;
    bool EventsLocked = false;
    std::array<qint32, InjectorRows> ShownOffset {};

protected:
    void closeBoxClicked() override;
    void keyUp(int keyCode, int shift) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QList<DesignRow<FrmInjSetPopUp>> designTable(int labelPoints);
    void finishControls();
    void useLabelFontSize();
    void editTrim(int row, TrimStep step, LvButton* pressed);
    void paintRowColours(const std::array<RgbColor, InjectorRows>& colours);
    void applyLinkLook(int row);
    void placeBankMarker(const TrimPopUpPlaces& places);

    ProgramState& state_;
    FormSlot<FrmInjSetPopUpOps> slot_;
    std::function<void()> beep_;
    // Never scaled: the rows keep their design places, and the window grows
    // and shrinks with the rows shown.
    DesignLayout layout_ {TwipsSize {DesignWidth, DesignHeight}};
    DesignCaptions captions_;
};
