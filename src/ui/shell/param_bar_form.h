#pragma once

#include "forms/param_top_bar_ops.h"
#include "ui/shell/menu_bar_form.h"

// What the two editions' parameters bars share: the eight parameter and map
// pages, two buttons shown by the map's flags.
class ParamBarForm : public MenuBarForm, public ParamTopBarOps {
    Q_OBJECT
public:
    ParamBarForm(ProgramState& state, MenuBarKind kind, QWidget* parent);

    void BUT_Menu_Click(int index) override { pressButton(index); }
    void CaricaLingua() override { loadCaptions(); }
    int PosLingua() override { return captionBase(); }
    void SetBUT_MenuCaption(int index, const QString& caption) override;
    void VisualizzaIlGiusto() override;
    void SetEnabled(bool enabled) override { setEnabled(enabled); }
};
