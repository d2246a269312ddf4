#pragma once

#include "forms/frm_vepmenutop2_ops.h"
#include "ui/shell/menu_bar_form.h"

// The main bar: home, calibration, errors, settings, configuration files,
// firmware and logger, and through its first button the parameters bar.
class FRM_VEPMenuTop2 final : public MenuBarForm, public FRM_VEPMenuTop2Ops {
    Q_OBJECT
public:
    FRM_VEPMenuTop2(ProgramState& state, QWidget* parent);

    void BUT_Menu_Click(int index) override { pressButton(index); }
    void CaricaLingua() override { loadCaptions(); }
    void SetBUT_MenuVisible(int index, bool visible) override;
    void SetEnabled(bool enabled) override { setEnabled(enabled); }
};
