/*
 * Enters one page group, leaving the work to the installed page preparation and showing the
 * group's forms itself when that declines.
 */
#include "shell/page_preparation.h"

#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/page_preparation_ops.h"

namespace {

bool isPopUp(ShellForm form)
{
    return form == ShellForm::FrmInjSetPopUp || form == ShellForm::FrmSeqInj || form == ShellForm::FrmCompensa;
}

}

void PreparePageGroup(ProgramState& state, ShellWindow& window, PageGroup group, qint32 id)
{
    if (state.forms.PagePreparation->EnterPageGroup(group, id, window))
        return;
    // Map pages share a group but show one form each, so the form is chosen by id; an id without a
    // form shows nothing.
    if (group == PageGroup::MapPages) {
        if (const std::optional<ShellForm> form = mapFormShown(id))
            window.showForm(*form);
        return;
    }
    for (ShellForm form : pageGroups()[static_cast<int>(group)].forms) {
        // A pop-up is placed before it appears and raised afterwards, so it ends up above the
        // forms shown earlier in the list.
        if (isPopUp(form))
            window.centerOverWindow(form);
        window.showForm(form);
        if (isPopUp(form))
            window.bringToFront(form);
    }
}
