#pragma once

#include "forms/frm_logger_ops.h"
#include "forms/frm_update_ops.h"
#include "forms/frm_lingua_ops.h"
#include "forms/frm_prima_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_vepconnected_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/page_preparation_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_veploadsave_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_initobd_ops.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_compensa_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_selezalim_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_expert_ops.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_veplanguage_ops.h"
#include "forms/frm_replay_ops.h"
#include "forms/frm_archiviodatiinstallatore_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/adaptive_correction_ops.h"

// One pointer per form the core calls by operation name. Each starts at a
// do-nothing default; a form registers itself when the main window creates
// it, tests register recording fakes. Forms are never destroyed before the
// close sequence, so the pointers stay valid while any tick runs.
class Forms {
public:
    Forms() = default;
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    FrmLoggerOps* FrmLogger = &defaultFrmLogger_;
    FrmUpdateOps* FrmUpdate = &defaultFrmUpdate_;
    FrmPrimaOps* FrmPrima = &defaultFrmPrima_;
    FrmLinguaOps* FrmLingua = &defaultFrmLingua_;
    MDIFrmOps* MDIFrm = &defaultMDIFrm_;
    FRM_VEPPortSearchOps* FRM_VEPPortSearch = &defaultFRM_VEPPortSearch_;
    ParamTopBarOps* ParamTopBar = &defaultParamTopBar_;
    FRM_VEPMenuTop2Ops* FRM_VEPMenuTop2 = &defaultFRM_VEPMenuTop2_;
    FrmMiscOps* FrmMisc = &defaultFrmMisc_;
    FRM_VEPConnectedOps* FRM_VEPConnected = &defaultFRM_VEPConnected_;
    FRM_VEPMenuOps* FRM_VEPMenu = &defaultFRM_VEPMenu_;
    // Not a form: the page preparation that page switching runs on entry.
    PagePreparationOps* PagePreparation = &defaultPagePreparation_;
    FrmMatrixOps* FrmMatrix = &defaultFrmMatrix_;
    FRM_VEPCarburazioneOps* FRM_VEPCarburazione = &defaultFRM_VEPCarburazione_;
    FrmRettaOps* FrmRetta = &defaultFrmRetta_;
    FRM_VEPCommutazioneOps* FRM_VEPCommutazione = &defaultFRM_VEPCommutazione_;
    FRM_VEPSensoriOps* FRM_VEPSensori = &defaultFRM_VEPSensori_;
    FrmInjSetPopUpOps* FrmInjSetPopUp = &defaultFrmInjSetPopUp_;
    FrmSeqInjOps* FrmSeqInj = &defaultFrmSeqInj_;
    FrmErrorOps* FrmError = &defaultFrmError_;
    FrmFirmwareOps* FrmFirmware = &defaultFrmFirmware_;
    FRM_VEPDiagnosiOps* FRM_VEPDiagnosi = &defaultFRM_VEPDiagnosi_;
    FrmWizardOps* FrmWizard = &defaultFrmWizard_;
    FrmAutoTuningOps* FrmAutoTuning = &defaultFrmAutoTuning_;
    FRM_VEPMapOps* FRM_VEPMap = &defaultFRM_VEPMap_;
    FrmObdOps* FrmObd = &defaultFrmObd_;
    Frm_OBD_MobileOps* Frm_OBD_Mobile = &defaultFrm_OBD_Mobile_;
    FrmMappettaOps* FrmMappetta = &defaultFrmMappetta_;
    FrmInitObdOps* FrmInitObd = &defaultFrmInitObd_;
    FrmCalcoloVacuumOps* FrmCalcoloVacuum = &defaultFrmCalcoloVacuum_;
    FrmCompensaOps* FrmCompensa = &defaultFrmCompensa_;
    FRM_VEPLambdaOps* FRM_VEPLambda = &defaultFRM_VEPLambda_;
    FRM_VEPGestioneOps* FRM_VEPGestione = &defaultFRM_VEPGestione_;
    FrmExpertOps* FrmExpert = &defaultFrmExpert_;
    FrmAbilAutoAdatOps* FrmAbilAutoAdat = &defaultFrmAbilAutoAdat_;
    FrmTesterOps* FrmTester = &defaultFrmTester_;
    FRM_VEPLanguageOps* FRM_VEPLanguage = &defaultFRM_VEPLanguage_;
    FrmReplayOps* FrmReplay = &defaultFrmReplay_;
    FrmArchivioDatiInstallatoreOps* FrmArchivioDatiInstallatore = &defaultFrmArchivioDatiInstallatore_;
    FRM_VEPMainOps* FRM_VEPMain = &defaultFRM_VEPMain_;
    FRM_VEPDashBoardOps* FRM_VEPDashBoard = &defaultFRM_VEPDashBoard_;
    FrmCommutatoreOps* FrmCommutatore = &defaultFrmCommutatore_;
    AdaptiveCorrectionOps* AdaptiveCorrection = &defaultAdaptiveCorrection_;
    FRM_VEPLoadSaveOps* FRM_VEPLoadSave = &defaultFRM_VEPLoadSave_;
    FrmSelezAlimOps* FrmSelezAlim = &defaultFrmSelezAlim_;

private:
    FrmLoggerOps defaultFrmLogger_;
    FrmUpdateOps defaultFrmUpdate_;
    FrmPrimaOps defaultFrmPrima_;
    FrmLinguaOps defaultFrmLingua_;
    MDIFrmOps defaultMDIFrm_;
    FRM_VEPPortSearchOps defaultFRM_VEPPortSearch_;
    ParamTopBarOps defaultParamTopBar_;
    FRM_VEPMenuTop2Ops defaultFRM_VEPMenuTop2_;
    FrmMiscOps defaultFrmMisc_;
    FRM_VEPConnectedOps defaultFRM_VEPConnected_;
    FRM_VEPMenuOps defaultFRM_VEPMenu_;
    PagePreparationOps defaultPagePreparation_;
    FrmMatrixOps defaultFrmMatrix_;
    FRM_VEPCarburazioneOps defaultFRM_VEPCarburazione_;
    FrmRettaOps defaultFrmRetta_;
    FRM_VEPCommutazioneOps defaultFRM_VEPCommutazione_;
    FRM_VEPSensoriOps defaultFRM_VEPSensori_;
    FrmInjSetPopUpOps defaultFrmInjSetPopUp_;
    FrmSeqInjOps defaultFrmSeqInj_;
    FrmErrorOps defaultFrmError_;
    FrmFirmwareOps defaultFrmFirmware_;
    FRM_VEPDiagnosiOps defaultFRM_VEPDiagnosi_;
    FrmWizardOps defaultFrmWizard_;
    FrmAutoTuningOps defaultFrmAutoTuning_;
    FRM_VEPMapOps defaultFRM_VEPMap_;
    FrmObdOps defaultFrmObd_;
    Frm_OBD_MobileOps defaultFrm_OBD_Mobile_;
    FrmMappettaOps defaultFrmMappetta_;
    FrmInitObdOps defaultFrmInitObd_;
    FrmCalcoloVacuumOps defaultFrmCalcoloVacuum_;
    FrmCompensaOps defaultFrmCompensa_;
    FRM_VEPLambdaOps defaultFRM_VEPLambda_;
    FRM_VEPGestioneOps defaultFRM_VEPGestione_;
    FrmExpertOps defaultFrmExpert_;
    FrmAbilAutoAdatOps defaultFrmAbilAutoAdat_;
    FrmTesterOps defaultFrmTester_;
    FRM_VEPLanguageOps defaultFRM_VEPLanguage_;
    FrmReplayOps defaultFrmReplay_;
    FrmArchivioDatiInstallatoreOps defaultFrmArchivioDatiInstallatore_;
    FRM_VEPMainOps defaultFRM_VEPMain_;
    FRM_VEPDashBoardOps defaultFRM_VEPDashBoard_;
    FrmCommutatoreOps defaultFrmCommutatore_;
    AdaptiveCorrectionOps defaultAdaptiveCorrection_;
    FRM_VEPLoadSaveOps defaultFRM_VEPLoadSave_;
    FrmSelezAlimOps defaultFrmSelezAlim_;
};
