#pragma once

#include "logger/frm_logger_ops.h"
#include "startup/frm_update_ops.h"

// One pointer per form the core calls by operation name. Each starts at a
// do-nothing default; a form registers itself when the main window creates
// it, tests register recording fakes. Forms are never destroyed before the
// close sequence, so the pointers stay valid while any tick runs.
class Forms {
public:
    Forms() = default;
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    FrmLoggerOps* FrmLogger = &defaultFrmLogger_;
    FrmUpdateOps* FrmUpdate = &defaultFrmUpdate_;

private:
    FrmLoggerOps defaultFrmLogger_;
    FrmUpdateOps defaultFrmUpdate_;
};
