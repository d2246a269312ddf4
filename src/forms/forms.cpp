/*
 * Gives the program a complete set of form interfaces to call before any real form exists.
 * Constructing Forms creates one default object of each interface class and points the member of
 * the same name at it, so code can call through these pointers from the start. A subsystem that
 * has its own implementation puts that in place of the default. The default objects belong to
 * Forms and live exactly as long as it keeps them.
 */
#include "forms/forms.h"

#include "forms/adaptive_correction_ops.h"
#include "forms/ecu_views_ops.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/frm_archiviodatiinstallatore_ops.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_compensa_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_expert_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_initobd_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_lingua_ops.h"
#include "forms/frm_logger_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_prima_ops.h"
#include "forms/frm_replay_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_selezalim_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_update_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepconnected_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_veplanguage_ops.h"
#include "forms/frm_veploadsave_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/page_preparation_ops.h"
#include "forms/param_top_bar_ops.h"

// Defined here and not in the header, so that users of Forms need not include every interface
// header. A new form needs a pointer in Forms, an object here and an assignment in the
// constructor; without the assignment its pointer would not lead to the default.
struct Forms::Defaults {
    FrmLoggerOps FrmLogger;
    FrmUpdateOps FrmUpdate;
    FrmPrimaOps FrmPrima;
    FrmLinguaOps FrmLingua;
    MDIFrmOps MDIFrm;
    FRM_VEPPortSearchOps FRM_VEPPortSearch;
    ParamTopBarOps ParamTopBar;
    FRM_VEPMenuTop2Ops FRM_VEPMenuTop2;
    FrmMiscOps FrmMisc;
    FRM_VEPConnectedOps FRM_VEPConnected;
    FRM_VEPMenuOps FRM_VEPMenu;
    PagePreparationOps PagePreparation;
    FrmMatrixOps FrmMatrix;
    FRM_VEPCarburazioneOps FRM_VEPCarburazione;
    FrmRettaOps FrmRetta;
    FRM_VEPCommutazioneOps FRM_VEPCommutazione;
    FRM_VEPSensoriOps FRM_VEPSensori;
    FrmInjSetPopUpOps FrmInjSetPopUp;
    FrmSeqInjOps FrmSeqInj;
    FrmErrorOps FrmError;
    FrmFirmwareOps FrmFirmware;
    FRM_VEPDiagnosiOps FRM_VEPDiagnosi;
    // Its step does nothing and its exit permission is ignored, so the display tick and the close
    // sequence can call it with no wizard present.
    FrmWizardOps FrmWizard;
    FrmAutoTuningOps FrmAutoTuning;
    FRM_VEPMapOps FRM_VEPMap;
    FrmObdOps FrmObd;
    Frm_OBD_MobileOps Frm_OBD_Mobile;
    FrmMappettaOps FrmMappetta;
    FrmInitObdOps FrmInitObd;
    FrmCalcoloVacuumOps FrmCalcoloVacuum;
    FrmCompensaOps FrmCompensa;
    FRM_VEPLambdaOps FRM_VEPLambda;
    FRM_VEPGestioneOps FRM_VEPGestione;
    FrmExpertOps FrmExpert;
    FrmAbilAutoAdatOps FrmAbilAutoAdat;
    FrmTesterOps FrmTester;
    FRM_VEPLanguageOps FRM_VEPLanguage;
    FrmReplayOps FrmReplay;
    FrmArchivioDatiInstallatoreOps FrmArchivioDatiInstallatore;
    FRM_VEPMainOps FRM_VEPMain;
    FRM_VEPDashBoardOps FRM_VEPDashBoard;
    FrmCommutatoreOps FrmCommutatore;
    // Reads 0, so the dashboard strip has a value to show before the adaptive map exists.
    AdaptiveCorrectionOps AdaptiveCorrection;
    FRM_VEPLoadSaveOps FRM_VEPLoadSave;
    FrmSelezAlimOps FrmSelezAlim;
    // Ignores both notices, so a connection change can be announced when no view is installed.
    EcuViewsOps EcuViews;
};

// The defaults are created in the initialiser list because the body takes addresses inside them.
// They sit in one heap block, so those addresses stay valid until it is freed.
Forms::Forms()
    : defaults_(std::make_unique<Defaults>())
{
    // From here on each pointer gets the object of its own name. The order does not matter, since
    // the objects are all built by now and nothing is called through the pointers.
    FrmLogger = &defaults_->FrmLogger;
    FrmUpdate = &defaults_->FrmUpdate;
    FrmPrima = &defaults_->FrmPrima;
    FrmLingua = &defaults_->FrmLingua;
    MDIFrm = &defaults_->MDIFrm;
    FRM_VEPPortSearch = &defaults_->FRM_VEPPortSearch;
    ParamTopBar = &defaults_->ParamTopBar;
    FRM_VEPMenuTop2 = &defaults_->FRM_VEPMenuTop2;
    FrmMisc = &defaults_->FrmMisc;
    FRM_VEPConnected = &defaults_->FRM_VEPConnected;
    FRM_VEPMenu = &defaults_->FRM_VEPMenu;
    PagePreparation = &defaults_->PagePreparation;
    FrmMatrix = &defaults_->FrmMatrix;
    FRM_VEPCarburazione = &defaults_->FRM_VEPCarburazione;
    FrmRetta = &defaults_->FrmRetta;
    FRM_VEPCommutazione = &defaults_->FRM_VEPCommutazione;
    FRM_VEPSensori = &defaults_->FRM_VEPSensori;
    FrmInjSetPopUp = &defaults_->FrmInjSetPopUp;
    FrmSeqInj = &defaults_->FrmSeqInj;
    FrmError = &defaults_->FrmError;
    FrmFirmware = &defaults_->FrmFirmware;
    FRM_VEPDiagnosi = &defaults_->FRM_VEPDiagnosi;
    FrmWizard = &defaults_->FrmWizard;
    FrmAutoTuning = &defaults_->FrmAutoTuning;
    FRM_VEPMap = &defaults_->FRM_VEPMap;
    FrmObd = &defaults_->FrmObd;
    Frm_OBD_Mobile = &defaults_->Frm_OBD_Mobile;
    FrmMappetta = &defaults_->FrmMappetta;
    FrmInitObd = &defaults_->FrmInitObd;
    FrmCalcoloVacuum = &defaults_->FrmCalcoloVacuum;
    FrmCompensa = &defaults_->FrmCompensa;
    FRM_VEPLambda = &defaults_->FRM_VEPLambda;
    FRM_VEPGestione = &defaults_->FRM_VEPGestione;
    FrmExpert = &defaults_->FrmExpert;
    FrmAbilAutoAdat = &defaults_->FrmAbilAutoAdat;
    FrmTester = &defaults_->FrmTester;
    FRM_VEPLanguage = &defaults_->FRM_VEPLanguage;
    FrmReplay = &defaults_->FrmReplay;
    FrmArchivioDatiInstallatore = &defaults_->FrmArchivioDatiInstallatore;
    FRM_VEPMain = &defaults_->FRM_VEPMain;
    FRM_VEPDashBoard = &defaults_->FRM_VEPDashBoard;
    FrmCommutatore = &defaults_->FrmCommutatore;
    AdaptiveCorrection = &defaults_->AdaptiveCorrection;
    FRM_VEPLoadSave = &defaults_->FRM_VEPLoadSave;
    FrmSelezAlim = &defaults_->FrmSelezAlim;
    // Whoever installs a replacement later must do it after this constructor has run, or the
    // assignments here would overwrite it.
    EcuViews = &defaults_->EcuViews;
}

// Defaulted here, where Defaults is a complete type; the unique_ptr could not delete it from a
// header that only declares it. After this the default objects are gone, so no copy of a pointer
// to one may be used any longer.
Forms::~Forms() = default;
