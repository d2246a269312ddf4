/*
 * Enters the compensation pop-up with texts and tables loaded and its position set before it is
 * shown, then raises it. RidisegnaCompensazioni runs last, once the form is on screen.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_compensa_ops.h"

void PrepareCompensationPage(ProgramState& state, ShellWindow& window)
{
    FrmCompensaOps& page = *state.forms.FrmCompensa;
    page.CaricaLingua();
    page.AggiornaTabelledaVettori();
    window.centerOverWindow(ShellForm::FrmCompensa);
    window.showForm(ShellForm::FrmCompensa);
    window.bringToFront(ShellForm::FrmCompensa);
    page.RidisegnaCompensazioni();
}
