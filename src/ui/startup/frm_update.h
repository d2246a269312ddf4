#pragma once

#include "startup/busy_banner.h"
#include "forms/frm_update_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"


class QLabel;
struct ProgramState;

// The busy banner: a blinking "UPDATE" strip in the main window, started by
// the request gate and hidden a quarter of a second after the request is done.
class FrmUpdate final : public DesignForm, public FrmUpdateOps {
    Q_OBJECT
public:
    FrmUpdate(ProgramState& state, QWidget* mainWindow);

    void StartTimer1() override;
    // Page selection and the configuration loader's failure path.
    void BringToFrontAndHide() override;

    QLabel* Label1() const { return label1_; }
    bool isBlinking() const { return timer1_.isActive(); }
    // One tick of the 30 ms blink timer.
    void Timer1_Timer();

protected:
    void afterPlacing() override;

private:
    static QList<DesignRow<FrmUpdate>> designTable();
    void setLabelOpaque(bool opaque);

    ProgramState& state_;
    BusyBannerTimer banner_;
    QLabel* label1_ = nullptr;
    ProgramTimer timer1_;
};
