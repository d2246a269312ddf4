#pragma once

#include "pages/logger/replay_player.h"
#include "forms/frm_replay_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"

#include <QFile>

class QSlider;
struct ProgramState;

// Plays the loaded trace back into the blocks as if the ECU answered: at the
// recorded pace scaled by the slider, or as fast as possible. Writes the
// short-form OBD replies to "LogReplay.txt" while it is loaded.
class FrmReplay final : public DesignForm, public FrmReplayOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 2640;
    static constexpr int DesignHeight = 2085;

    FrmReplay(ProgramState& state, QWidget* mainWindow);
    ~FrmReplay() override;

    void Show() override;

    void CmdP_Click();
    void CmdS_Click();
    void CmdSpeed_Click();
    void Timer1_Timer();

    LvButton* CmdP = nullptr;
    LvButton* CmdS = nullptr;
    LvButton* CmdSpeed = nullptr;
    QSlider* Slider1 = nullptr;
    ProgramTimer Timer1;
    // The fast mode's next entry, one pass of the event loop later.
    ProgramTimer fastPass;

    QString logPath() const;
    bool loaded() const { return loaded_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QList<DesignRow<FrmReplay>> designTable();
    void load();
    void unload();
    void apply(const ReplayStep& step);

    ProgramState& state_;
    FormSlot<FrmReplayOps> slot_;
    QWidget* mainWindow_;
    ReplayPlayer player_;
    QFile log_;
    bool loaded_ = false;
};
