#pragma once

#include <array>
#include <string_view>

// The main window's child forms in their creation order, then the windows
// outside that table that the close sequence unloads.
enum class ShellForm : int {
    FRM_VEPMain,
    FRM_VEPMap,
    FRM_VEPMenu,
    ParamTopBar,
    FRM_VEPMenuTop2,
    FRM_VEPDashBoard,
    FRM_VEPPortSearch,
    FRM_VEPLanguage,
    FRM_VEPConnected,
    FRM_VEPCommutazione,
    FRM_VEPCarburazione,
    FRM_VEPDiagnosi,
    FRM_VEPSensori,
    FRM_VEPGestione,
    FRM_VEPLoadSave,
    FrmCommutatore,
    FrmMisc,
    FrmLogger,
    FrmInjSetPopUp,
    FrmSeqInj,
    FrmUpdate,
    FrmRetta,
    FrmError,
    FrmFirmware,
    FrmCompensa,
    FrmAutoTuning,
    FRM_VEPLambda,
    FrmObd,
    FrmMatrix,
    // Tool windows and hidden holders.
    FrmReplay,
    FrmExpert,
    FrmEnterValue,
    Frm_OBD_Mobile,
    FrmArchivioDatiInstallatore,
    FrmWizard,
    FrmBivalente,
};

inline constexpr int ChildFormCount = 29;
inline constexpr int ShellFormCount = 36;

inline constexpr bool isChildForm(ShellForm form) { return static_cast<int>(form) < ChildFormCount; }

// The form's own name, as the forms registry and the logs spell it.
std::string_view shellFormName(ShellForm form);

// The 29 child forms in creation order.
std::array<ShellForm, ChildFormCount> childFormsInCreationOrder();
