#pragma once

#include "forms/frm_seqinj_ops.h"
#include "pages/strategy/sequence_window.h"
#include "ui/controls/child_window.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/twips_geometry.h"

#include <QApplication>

#include <array>
#include <functional>

class QComboBox;
struct ProgramState;

// The injection-sequence window of page 15, in front of the strategy page:
// the ECU's channel map and acquired sequence, a channel set by hand, the
// identity map, and the ECU's own acquisition.
class FrmSeqInj final : public ChildWindow, public FrmSeqInjOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 6210;
    static constexpr int DesignHeight = 4530;

    explicit FrmSeqInj(ProgramState& state, QWidget* parent = nullptr);

    QString STR_IMPOSSIBILE() override { return strImpossibile_; }
    void AggiornaSelezioni(bool all) override;
    // EcuValuesView: the channels and the sequence.
    void showConnection() override { AggiornaSelezioni(true); }
    void CaricaLingua() override;
    int SeqOffsetLingua(const ClsLingue& dictionary) const override;
    bool SonoAnticipato(const CoreContext& state) override;

    // A channel pick the mailbox turns away is refused: a beep, and the
    // ECU's channel shown again.
    void CmbNInj_Click(int channel);
    // Replaces the refusal's beep (tests).
    void setBeeper(std::function<void()> beeper) { beep_ = std::move(beeper); }
    void CmdAcquire_Click();
    void CmdResetSeq_Click();
    void chkanticipato_Click();
    void Form_KeyUp(int keyCode, int shift);
    // The close box, or the program's exit (unloadMode other than 0).
    bool Form_QueryUnload(int unloadMode);

    QCheckBox* chkanticipato = nullptr;
    QLabel* LblSequenza = nullptr;
    QLabel* LblOutGas = nullptr;
    LvButton* CmdAcquire = nullptr;
    LvButton* CmdResetSeq = nullptr;
    DashboardShape* Shape2 = nullptr;
    QLabel* LblOutGasTitolo = nullptr;
    std::array<QLabel*, SequenceChannels> LblNOut {};
    std::array<QComboBox*, SequenceChannels> CmbNInj {};
    bool RefreshInProgress = false;

protected:
    void closeBoxClicked() override;
    void keyUp(int keyCode, int shift) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QList<DesignRow<FrmSeqInj>> designTable();
    void finishControls();
    QStringList visibleChannelTexts() const;

    ProgramState& state_;
    FormSlot<FrmSeqInjOps> slot_;
    DesignLayout layout_ {TwipsSize {DesignWidth, DesignHeight}};
    DesignCaptions captions_;
    int seqOffsetLingua_ = -1;
    QString strImpossibile_;
    double width_ = DesignWidth;
    std::function<void()> beep_ = [] { QApplication::beep(); };
};
