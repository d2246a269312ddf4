#include "ui/shell/frm_vepmenutop.h"

#include "ui/controls/lv_button.h"

FRM_VEPMenuTop::FRM_VEPMenuTop(ProgramState& state, QWidget* parent) : MenuBarForm(state, MenuBarKind::ParamBarSecond, parent)
{
    setObjectName(QStringLiteral("FRM_VEPMenuTop"));
    CaricaLingua();
}

void FRM_VEPMenuTop::SetBUT_MenuCaption(int index, const QString& caption)
{
    if (index >= 0 && index < MenuButtonCount)
        button(index)->setCaption(caption);
}

void FRM_VEPMenuTop::VisualizzaIlGiusto()
{
    for (int i : {5, 7})
        button(i)->setVisible(paramButtonVisible(MenuBarKind::ParamBarSecond, i));
}
