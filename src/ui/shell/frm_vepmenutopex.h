#pragma once

#include "ui/shell/param_bar_form.h"

// The first edition's parameters bar.
class FRM_VEPMenuTopEx final : public ParamBarForm {
    Q_OBJECT
public:
    FRM_VEPMenuTopEx(ProgramState& state, QWidget* parent);
};
