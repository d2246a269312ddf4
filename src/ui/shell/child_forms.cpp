#include "ui/shell/child_forms.h"

#include "startup/program_state.h"
#include "ui/shell/frm_vepconnected.h"
#include "ui/shell/frm_vepmenutop.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "ui/shell/frm_vepportsearch.h"
#include "ui/shell/placeholder_form.h"
#include "ui/startup/frm_update.h"

namespace {

template <typename Form, typename Ops>
QWidget* registered(Form* form, Ops*& slot)
{
    slot = form;
    return form;
}

QWidget* createParamTopBar(ProgramState& state, QWidget* client)
{
    // The edition decides which parameters bar stands behind ParamTopBar.
    if (state.edition.isFirst())
        return registered(new FRM_VEPMenuTopEx(state, client), state.forms.ParamTopBar);
    return registered(new FRM_VEPMenuTop(state, client), state.forms.ParamTopBar);
}

}

QWidget* createChildForm(ShellForm form, ProgramState& state, QWidget* client)
{
    Forms& forms = state.forms;
    switch (form) {
    case ShellForm::ParamTopBar: return createParamTopBar(state, client);
    case ShellForm::FRM_VEPMenuTop2: return registered(new FRM_VEPMenuTop2(state, client), forms.FRM_VEPMenuTop2);
    case ShellForm::FRM_VEPPortSearch:
        return registered(new FRM_VEPPortSearch(state, client), forms.FRM_VEPPortSearch);
    case ShellForm::FRM_VEPConnected:
        return registered(new FRM_VEPConnected(state, client), forms.FRM_VEPConnected);
    case ShellForm::FrmUpdate: return registered(new FrmUpdate(state, client), forms.FrmUpdate);
    default: break;
    }
    const std::string_view name = shellFormName(form);
    return new PlaceholderForm(QString::fromLatin1(name.data(), qsizetype(name.size())), client);
}
