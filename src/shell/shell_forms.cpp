/*
 * Maps form ids to names and lists the child forms, in both cases treating the enum value as an
 * array index.
 */
#include "shell/shell_forms.h"

namespace {

// Must follow the ShellForm order. A surplus name does not compile, but a missing one shifts the
// later names and leaves the last one empty.
constexpr std::array<std::string_view, ShellFormCount> Names {
    "FRM_VEPMain", "FRM_VEPMap", "FRM_VEPMenu", "ParamTopBar", "FRM_VEPMenuTop2", "FRM_VEPDashBoard",
    "FRM_VEPPortSearch", "FRM_VEPLanguage", "FRM_VEPConnected", "FRM_VEPCommutazione",
    "FRM_VEPCarburazione", "FRM_VEPDiagnosi", "FRM_VEPSensori", "FRM_VEPGestione", "FRM_VEPLoadSave",
    "FrmCommutatore", "FrmMisc", "FrmLogger", "FrmInjSetPopUp", "FrmSeqInj", "FrmUpdate", "FrmRetta",
    "FrmError", "FrmFirmware", "FrmCompensa", "FrmAutoTuning", "FRM_VEPLambda", "FrmObd", "FrmMatrix",
    "FrmReplay", "FrmExpert", "FrmEnterValue", "Frm_OBD_Mobile", "FrmArchivioDatiInstallatore", "FrmWizard",
    "FrmBivalente",
};

}

std::string_view shellFormName(ShellForm form)
{
    const int i = static_cast<int>(form);
    // Values outside 0 to 35 give an empty view instead of reading past the array.
    return i >= 0 && i < ShellFormCount ? Names[static_cast<std::size_t>(i)] : std::string_view {};
}

std::array<ShellForm, ChildFormCount> childFormsInCreationOrder()
{
    std::array<ShellForm, ChildFormCount> forms {};
    // Works because the child forms hold the values 0 to 28, ahead of the tool windows.
    for (int i = 0; i < ChildFormCount; ++i)
        forms[static_cast<std::size_t>(i)] = static_cast<ShellForm>(i);
    return forms;
}
