/*
 * Passes page entry on to FrmAutoTuning's own PresettaLaFinestra, after EnterPageGroup has shown
 * the form.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "program/program_state.h"
#include "forms/frm_autotuning_ops.h"

void PrepareCalibrationPage(ProgramState& state) { state.forms.FrmAutoTuning->PresettaLaFinestra(); }
