/*
 * Enters the sensor page, with the level thresholds loaded before the form shows and the
 * selections refreshed after all gates are applied.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "link/ecu_tables_data.h"
#include "pages/changeover/sensor_page.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_vepsensori_ops.h"

void PrepareSensorPage(ProgramState& state, ShellWindow& window)
{
    FRM_VEPSensoriOps& page = *state.forms.FRM_VEPSensori;
    page.CaricaSoglieLivello();
    window.showForm(ShellForm::FRM_VEPSensori);
    page.ApplicaLivelloAccesso(state.shell.AccessLevel);
    page.VisualizzaDiscrepanza();
    // Two separate conditions go in together: the hardware generation, and the fast sound choice
    // worked out from the access level and the Euro 6 feature.
    page.ApplicaGenerazioneHw(state.session.HardwareGeneration,
                              fastSoundShown(state.shell.AccessLevel,
                                             state.tables.FirmwareFeatures[FirmwareFeatureEuro6]));
    page.AggiornaSelezioni();
}
