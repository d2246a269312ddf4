/*
 * Adds to the shared bar a caption setter that ignores indexes out of range, and shows or hides
 * buttons 5 and 7.
 */
#include "ui/shell/param_bar_form.h"

#include "ui/controls/lv_button.h"

ParamBarForm::ParamBarForm(ProgramState& state, MenuBarKind kind, QWidget* parent) : MenuBarForm(state, kind, parent) {}

void ParamBarForm::SetBUT_MenuCaption(int index, const QString& caption)
{
    if (index >= 0 && index < MenuButtonCount)
        button(index)->setCaption(caption);
}

void ParamBarForm::VisualizzaIlGiusto()
{
    for (int i : {5, 7})
        button(i)->setVisible(paramButtonVisible(model().kind(), i));
}
