#pragma once

#include "forms/frm_vepportsearch_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"


class LvButton;
class QLabel;
class QProgressBar;
struct ProgramState;

// The banner the connection shows while it searches the ports and reads the
// ECU: a message, a bar that keeps sweeping, and STOP to work offline.
class FRM_VEPPortSearch final : public DesignForm, public FRM_VEPPortSearchOps {
    Q_OBJECT
public:
    FRM_VEPPortSearch(ProgramState& state, QWidget* parent);

    void Show() override { show(); }
    void Hide() override { hide(); }
    void SetTmrEnabled(bool enabled) override;
    void SetLabMsg(const QString& text) override;
    void FillPrg() override;
    bool PrgVisible() override;
    void SetPrgVisible(bool visible) override;

    // Texts of the current language, once at load.
    void CaricaLingua();
    void clickStop();
    // One tick of the 100 ms timer.
    void tmrTick();
    void Unload();

    bool tmrEnabled() const { return tmr_.isActive(); }
    QProgressBar* PRG() const { return prg_; }
    QLabel* LAB_MSG() const { return labMsg_; }
    LvButton* BUT_STOP() const { return stop_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPPortSearch>> designTable();
    void finishControls();

    ProgramState& state_;
    LvButton* stop_ = nullptr;
    QLabel* labMsg_ = nullptr;
    QProgressBar* prg_ = nullptr;
    ProgramTimer tmr_;
};
