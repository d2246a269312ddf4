#pragma once

#include <QtGlobal>

struct ProgramState;
class ShellWindow;

// Shows page `id`: its forms and top bar, every other page's forms hidden
// (page 8 keeps the map form beneath it), the parameters bar's captions
// rewritten, the installer log written when due. A call with the page
// already shown runs every step again.
void SelezioneScheda(ProgramState& state, ShellWindow& window, qint32 id);

// Posts request 63 when the ECU was written since the last page change, no
// request is pending and the ECU keeps an installer log; true when posted.
bool postInstallerLogAtPageChange(ProgramState& state);

// The marine-engine rule: hides the parameters, monitor and calibration
// buttons (and the main bar's logger) of a marine installation on HW3 or
// HW5 below the advanced access level.
bool marineButtonsHidden(const ProgramState& state);
void AbilitaTastiNautici(ProgramState& state);

// Enables or disables the page forms a pop-up locks; ignored once the
// program is closing.
void AbilitaDisabilitaForm(ProgramState& state, ShellWindow& window, bool enabled);
