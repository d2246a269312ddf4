#include "shell/page_entry/page_preparation_steps.h"

#include "shell/shell_window.h"

void PrepareAdaptiveMapPage(ProgramState&, ShellWindow& window)
{
    // The page refreshes itself and applies its access gates when it shows,
    // so it is shown afresh even when it is already page 6.
    window.hideForm(ShellForm::FRM_VEPMap);
    window.showForm(ShellForm::FRM_VEPMap);
}
