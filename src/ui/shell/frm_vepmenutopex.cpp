/*
 * Builds the ParamBarFirst kind of bar and loads its captions.
 */
#include "ui/shell/frm_vepmenutopex.h"

FRM_VEPMenuTopEx::FRM_VEPMenuTopEx(ProgramState& state, QWidget* parent) : ParamBarForm(state, MenuBarKind::ParamBarFirst, parent)
{
    setObjectName(QStringLiteral("FRM_VEPMenuTopEx"));
    CaricaLingua();
}
