#pragma once

#include "forms/param_top_bar_ops.h"
#include "ui/shell/menu_bar_form.h"

// The second edition's parameters bar: the eight parameter and map pages.
class FRM_VEPMenuTop final : public MenuBarForm, public ParamTopBarOps {
    Q_OBJECT
public:
    FRM_VEPMenuTop(ProgramState& state, QWidget* parent);

    void BUT_Menu_Click(int index) override { pressButton(index); }
    void CaricaLingua() override { loadCaptions(); }
    int PosLingua() override { return captionBase(); }
    void SetBUT_MenuCaption(int index, const QString& caption) override;
    void VisualizzaIlGiusto() override;
    void SetEnabled(bool enabled) override { setEnabled(enabled); }
};
