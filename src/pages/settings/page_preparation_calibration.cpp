/*
 * Hands the preparation of the calibration page to the auto-tuning form.
 */
#include "pages/settings/page_preparation_steps.h"

#include "startup/program_state.h"

void PrepareCalibrationPage(ProgramState& state) { state.forms.FrmAutoTuning->PresettaLaFinestra(); }
