#include "ui/shell/frm_vepmenutopex.h"

#include "ui/controls/lv_button.h"

FRM_VEPMenuTopEx::FRM_VEPMenuTopEx(ProgramState& state, QWidget* parent) : MenuBarForm(state, MenuBarKind::ParamBarFirst, parent)
{
    setObjectName(QStringLiteral("FRM_VEPMenuTopEx"));
    CaricaLingua();
}

void FRM_VEPMenuTopEx::SetBUT_MenuCaption(int index, const QString& caption)
{
    if (index >= 0 && index < MenuButtonCount)
        button(index)->setCaption(caption);
}

void FRM_VEPMenuTopEx::VisualizzaIlGiusto()
{
    for (int i : {5, 7})
        button(i)->setVisible(paramButtonVisible(MenuBarKind::ParamBarFirst, i));
}
