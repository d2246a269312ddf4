/*
 * Builds the main bar with its captions and lets callers show or hide single buttons by index.
 */
#include "ui/shell/frm_vepmenutop2.h"

#include "ui/controls/lv_button.h"

FRM_VEPMenuTop2::FRM_VEPMenuTop2(ProgramState& state, QWidget* parent) : MenuBarForm(state, MenuBarKind::MainBar, parent)
{
    setObjectName(QStringLiteral("FRM_VEPMenuTop2"));
    CaricaLingua();
}

void FRM_VEPMenuTop2::SetBUT_MenuVisible(int index, bool visible)
{
    if (index >= 0 && index < MenuButtonCount)
        button(index)->setVisible(visible);
}
