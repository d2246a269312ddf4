#pragma once

#include <memory>

class AdaptiveCorrectionOps;
class EcuViewsOps;
class FRM_VEPCarburazioneOps;
class FRM_VEPCommutazioneOps;
class FRM_VEPConnectedOps;
class FRM_VEPDashBoardOps;
class FRM_VEPDiagnosiOps;
class FRM_VEPGestioneOps;
class FRM_VEPLambdaOps;
class FRM_VEPLanguageOps;
class FRM_VEPLoadSaveOps;
class FRM_VEPMainOps;
class FRM_VEPMapOps;
class FRM_VEPMenuOps;
class FRM_VEPMenuTop2Ops;
class FRM_VEPPortSearchOps;
class FRM_VEPSensoriOps;
class FrmAbilAutoAdatOps;
class FrmArchivioDatiInstallatoreOps;
class FrmAutoTuningOps;
class FrmCalcoloVacuumOps;
class FrmCommutatoreOps;
class FrmCompensaOps;
class FrmErrorOps;
class FrmExpertOps;
class FrmFirmwareOps;
class FrmInitObdOps;
class FrmInjSetPopUpOps;
class FrmLinguaOps;
class FrmLoggerOps;
class FrmMappettaOps;
class FrmMatrixOps;
class FrmMiscOps;
class FrmObdOps;
class FrmPrimaOps;
class FrmReplayOps;
class FrmRettaOps;
class FrmSelezAlimOps;
class FrmSeqInjOps;
class FrmTesterOps;
class FrmUpdateOps;
class FrmWizardOps;
class Frm_OBD_MobileOps;
class MDIFrmOps;
class PagePreparationOps;
class ParamTopBarOps;

// One pointer per form the core calls by operation name. Each starts at a
// do-nothing default; a form registers itself when the main window creates
// it, tests register recording fakes. Forms are never destroyed before the
// close sequence, so the pointers stay valid while any tick runs. A caller
// includes the operations header of each form it calls, so a change to one
// form's operations recompiles only its callers.
class Forms {
public:
    Forms();
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    FrmLoggerOps* FrmLogger;
    FrmUpdateOps* FrmUpdate;
    FrmPrimaOps* FrmPrima;
    FrmLinguaOps* FrmLingua;
    MDIFrmOps* MDIFrm;
    FRM_VEPPortSearchOps* FRM_VEPPortSearch;
    ParamTopBarOps* ParamTopBar;
    FRM_VEPMenuTop2Ops* FRM_VEPMenuTop2;
    FrmMiscOps* FrmMisc;
    FRM_VEPConnectedOps* FRM_VEPConnected;
    FRM_VEPMenuOps* FRM_VEPMenu;
    // Not a form: the page preparation that page switching runs on entry.
    PagePreparationOps* PagePreparation;
    FrmMatrixOps* FrmMatrix;
    FRM_VEPCarburazioneOps* FRM_VEPCarburazione;
    FrmRettaOps* FrmRetta;
    FRM_VEPCommutazioneOps* FRM_VEPCommutazione;
    FRM_VEPSensoriOps* FRM_VEPSensori;
    FrmInjSetPopUpOps* FrmInjSetPopUp;
    FrmSeqInjOps* FrmSeqInj;
    FrmErrorOps* FrmError;
    FrmFirmwareOps* FrmFirmware;
    FRM_VEPDiagnosiOps* FRM_VEPDiagnosi;
    FrmWizardOps* FrmWizard;
    FrmAutoTuningOps* FrmAutoTuning;
    FRM_VEPMapOps* FRM_VEPMap;
    FrmObdOps* FrmObd;
    Frm_OBD_MobileOps* Frm_OBD_Mobile;
    FrmMappettaOps* FrmMappetta;
    FrmInitObdOps* FrmInitObd;
    FrmCalcoloVacuumOps* FrmCalcoloVacuum;
    FrmCompensaOps* FrmCompensa;
    FRM_VEPLambdaOps* FRM_VEPLambda;
    FRM_VEPGestioneOps* FRM_VEPGestione;
    FrmExpertOps* FrmExpert;
    FrmAbilAutoAdatOps* FrmAbilAutoAdat;
    FrmTesterOps* FrmTester;
    FRM_VEPLanguageOps* FRM_VEPLanguage;
    FrmReplayOps* FrmReplay;
    FrmArchivioDatiInstallatoreOps* FrmArchivioDatiInstallatore;
    FRM_VEPMainOps* FRM_VEPMain;
    FRM_VEPDashBoardOps* FRM_VEPDashBoard;
    FrmCommutatoreOps* FrmCommutatore;
    AdaptiveCorrectionOps* AdaptiveCorrection;
    FRM_VEPLoadSaveOps* FRM_VEPLoadSave;
    FrmSelezAlimOps* FrmSelezAlim;
    // Not a form: every open view of ECU values, walked when the connection changes.
    EcuViewsOps* EcuViews;

private:
    struct Defaults;
    std::unique_ptr<Defaults> defaults_;
};
