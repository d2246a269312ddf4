/*
 * Builds the ParamBarSecond kind of bar and loads its captions.
 */
#include "ui/shell/frm_vepmenutop.h"

FRM_VEPMenuTop::FRM_VEPMenuTop(ProgramState& state, QWidget* parent) : ParamBarForm(state, MenuBarKind::ParamBarSecond, parent)
{
    setObjectName(QStringLiteral("FRM_VEPMenuTop"));
    CaricaLingua();
}
