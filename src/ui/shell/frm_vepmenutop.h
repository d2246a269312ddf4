#pragma once

#include "ui/shell/param_bar_form.h"

// The second edition's parameters bar.
class FRM_VEPMenuTop final : public ParamBarForm {
    Q_OBJECT
public:
    FRM_VEPMenuTop(ProgramState& state, QWidget* parent);
};
