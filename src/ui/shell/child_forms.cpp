/*
 * Creates the widget for a requested shell form, with client as its parent, and puts it behind its
 * interface pointer in state.forms. Forms that do not register themselves go through registered,
 * which also adds a step to undo that can put the previous pointer back. Those steps refer to the
 * pointers in state.forms, so the program state has to outlive them. A form with no case of its
 * own becomes a placeholder and is not registered.
 */
#include "ui/shell/child_forms.h"

#include "config/load_checks.h"
#include "program/program_state.h"
#include "ui/config/frm_firmware.h"
#include "ui/config/frm_veploadsave.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/dashboard/frm_vepdashboard.h"
#include "ui/dashboard/frm_vepmain.h"
#include "ui/diagnosis/frm_error.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/logger/frm_logger.h"
#include "ui/adaptive/frm_vepmap.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_retta.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/menu/frm_pw.h" // frm_vepmenu.h needs the whole dialog type
#include "ui/menu/frm_veplanguage.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/obd/frm_obd.h"
#include "ui/settings/frm_misc.h"
#include "ui/shell/frm_vepconnected.h"
#include "ui/shell/frm_vepmenutop.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "ui/shell/frm_vepportsearch.h"
#include "ui/shell/placeholder_form.h"
#include "ui/startup/frm_update.h"
#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_seqinj.h"
#include "ui/strategy/frm_vepgestione.h"

namespace {

// Form is the concrete class and Ops the interface the rest of the program calls it by; the
// assignment converts from one to the other, so a Form that does not derive from Ops fails to
// compile.
template <typename Form, typename Ops>
QWidget* registered(Form* form, Ops*& slot, RegistryUndo& undo)
{
    Ops* const previous = slot;
    slot = form;
    // slot is captured by reference, so the step changes the registry itself, while previous and
    // form are plain pointer copies. The step owns neither form.
    undo.append([&slot, previous, form] {
        // A pointer that another form has since taken over is left alone. If A and then B were
        // registered, undoing B brings back A, and undoing A afterwards brings back what stood
        // there before A. The steps therefore belong in reverse order.
        if (slot == form)
            slot = previous;
    });
    return form;
}

// Both bars go into the same pointer, so code that uses ParamTopBar need not ask which edition is
// running.
QWidget* createParamTopBar(ProgramState& state, QWidget* client, RegistryUndo& undo)
{
    // The edition decides which parameters bar stands behind ParamTopBar.
    if (state.edition.isFirst())
        return registered(new FRM_VEPMenuTopEx(state, client), state.forms.ParamTopBar, undo);
    return registered(new FRM_VEPMenuTop(state, client), state.forms.ParamTopBar, undo);
}

// Returns the concrete type because registered must convert it to the interface, which a plain
// QWidget pointer would not allow.
FRM_VEPMenu* createStartMenu(ProgramState& state, QWidget* client)
{
    auto* menu = new FRM_VEPMenu(state, client);
    // The check is evaluated when the menu calls it, not now, so it sees the values of that
    // moment. It holds state by reference, so state must outlive the menu.
    menu->setSensorDiscrepancyCheck([&state] { return HasSensorDiscrepancy(state); });
    return menu;
}

}

// Each call makes a new widget and does not look for one already registered; calling twice for a
// form replaces the pointer, with the first one kept in the undo step.
QWidget* createChildForm(ShellForm form, ProgramState& state, QWidget* client, RegistryUndo& undo)
{
    Forms& forms = state.forms;
    switch (form) {
    case ShellForm::ParamTopBar: return createParamTopBar(state, client, undo);
    case ShellForm::FRM_VEPMenuTop2: return registered(new FRM_VEPMenuTop2(state, client), forms.FRM_VEPMenuTop2, undo);
    case ShellForm::FRM_VEPPortSearch:
        return registered(new FRM_VEPPortSearch(state, client), forms.FRM_VEPPortSearch, undo);
    case ShellForm::FRM_VEPConnected:
        return registered(new FRM_VEPConnected(state, client), forms.FRM_VEPConnected, undo);
    case ShellForm::FrmUpdate: return registered(new FrmUpdate(state, client), forms.FrmUpdate, undo);
    // These register themselves.
    case ShellForm::FRM_VEPMain: return new FRM_VEPMain(state, client);
    case ShellForm::FRM_VEPDashBoard: return new FRM_VEPDashBoard(state, client);
    case ShellForm::FrmCommutatore: return new FrmCommutatore(state, client);
    case ShellForm::FrmMatrix: return new FrmMatrix(state, client);
    case ShellForm::FrmRetta: return new FrmRetta(state, client);
    case ShellForm::FrmLogger: return new FrmLogger(state, client);
    case ShellForm::FRM_VEPGestione: return new FRM_VEPGestione(state, client);
    case ShellForm::FRM_VEPCarburazione: return new FRM_VEPCarburazione(state, client);
    case ShellForm::FRM_VEPSensori: return new FRM_VEPSensori(state, client);
    case ShellForm::FrmCompensa: return new FrmCompensa(state, client);
    case ShellForm::FRM_VEPLambda: return new FRM_VEPLambda(state, client);
    // Goes through createStartMenu so that the sensor check is in place before the menu can be
    // reached through forms.
    case ShellForm::FRM_VEPMenu: return registered(createStartMenu(state, client), forms.FRM_VEPMenu, undo);
    case ShellForm::FRM_VEPLanguage: return registered(new FRM_VEPLanguage(state, client), forms.FRM_VEPLanguage, undo);
    case ShellForm::FrmMisc: return registered(new FrmMisc(state, client), forms.FrmMisc, undo);
    case ShellForm::FRM_VEPLoadSave:
        return registered(new FRM_VEPLoadSave(state, client), forms.FRM_VEPLoadSave, undo);
    case ShellForm::FrmAutoTuning: return registered(new FrmAutoTuning(state, client), forms.FrmAutoTuning, undo);
    case ShellForm::FrmFirmware: return registered(new FrmFirmware(state, client), forms.FrmFirmware, undo);
    case ShellForm::FRM_VEPCommutazione:
        return registered(new FRM_VEPCommutazione(state, client), forms.FRM_VEPCommutazione, undo);
    case ShellForm::FrmObd: return registered(new FrmObd(state, client), forms.FrmObd, undo);
    case ShellForm::FrmError: return registered(new FrmError(state, client), forms.FrmError, undo);
    case ShellForm::FRM_VEPDiagnosi:
        return registered(new FRM_VEPDiagnosi(state, client), forms.FRM_VEPDiagnosi, undo);
    case ShellForm::FrmInjSetPopUp: return registered(new FrmInjSetPopUp(state, client), forms.FrmInjSetPopUp, undo);
    case ShellForm::FrmSeqInj: return registered(new FrmSeqInj(state, client), forms.FrmSeqInj, undo);
    case ShellForm::FRM_VEPMap: return new FRM_VEPMap(state, client); // registers itself
    // Because of this branch, an enumerator without a case still compiles, without a warning about
    // an unhandled value, and gets the placeholder below.
    default: break;
    }
    const std::string_view name = shellFormName(form);
    // A string_view need not end in a null character, so the length is passed along. The registry
    // is not touched, and the form's interface pointer keeps whatever it held.
    return new PlaceholderForm(QString::fromLatin1(name.data(), qsizetype(name.size())), client);
}
