/*
 * Switches the program's language or font by changing the shared language state first and then
 * running the forms' text loaders in a fixed order. RunLanguageChange is the common path:
 * ApplyFontChoice ends in it as well, with the language unchanged. The origin only decides which
 * of FrmMisc and FRM_VEPLanguage is loaded first and which takes the later place in the list.
 */
#include "pages/settings/language_change.h"

#include "lang/font_settings.h"
#include "config/core_context.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_veplanguage_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_logger_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_veploadsave_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/forms.h"

namespace {

// Runs all loaders but the one ReloadFormTexts has already run. Where a form has a second call,
// such as RiempiCmbSwtch or PredisponiDiagnosi, it directly follows that form's CaricaLingua; keep
// such pairs together when adding a form.
void reloadAfterFirst(CoreContext& state, LanguageChangeOrigin origin)
{
    Forms& f = state.forms;
    const QStringList& lines = state.startup.config.ConfigLines;
    f.FrmError->CaricaLingua();
    f.FrmError->RiempiCmbSwtch(lines);
    f.ParamTopBar->CaricaLingua();
    f.FRM_VEPMenuTop2->CaricaLingua();
    f.FRM_VEPMain->CaricaLingua_Gen();
    f.FRM_VEPMenu->CaricaLingua();
    f.FRM_VEPCommutazione->CaricaLingua();
    f.FRM_VEPCommutazione->RiempiCmbSwtch(lines);
    f.FRM_VEPDashBoard->CaricaLingua();
    f.FRM_VEPLambda->CaricaLingua();
    f.FRM_VEPLambda->RiempiCmbSwtch(lines);
    f.FrmFirmware->CaricaLingua();
    f.FrmInjSetPopUp->CaricaLingua();
    f.FrmAutoTuning->CaricaLingua();
    f.FRM_VEPSensori->CaricaLingua();
    f.FRM_VEPSensori->RiempiCmbSwtch(lines);
    f.FRM_VEPGestione->CaricaLingua();
    f.FrmLogger->CaricaLingua();
    f.FrmObd->CaricaLingua();
    f.FrmObd->RiempiCmbSwtch(lines);
    f.FrmMatrix->CaricaLingua();
    f.FrmSeqInj->CaricaLingua();
    f.FRM_VEPCarburazione->CaricaLingua();
    f.FRM_VEPLoadSave->CaricaLingua();
    f.FRM_VEPLoadSave->RiempiCmbSwtchReset();
    f.FrmRetta->CaricaLingua();
    // The reverse of the choice in ReloadFormTexts, so that both forms are loaded exactly once per
    // change. Changing one of the two conditions alone would load one form twice and the other not
    // at all.
    if (origin == LanguageChangeOrigin::SettingsPage)
        f.FRM_VEPLanguage->CaricaLingua();
    else
        f.FrmMisc->CaricaLingua();
    f.FRM_VEPDiagnosi->CaricaLingua();
    f.FRM_VEPDiagnosi->PredisponiDiagnosi();
    f.Frm_OBD_Mobile->CaricaLingua();
    f.FRM_VEPMap->CaricaLingua();
}

}

void ReloadFormTexts(CoreContext& state, LanguageChangeOrigin origin)
{
    if (origin == LanguageChangeOrigin::SettingsPage)
        state.forms.FrmMisc->CaricaLingua();
    else
        state.forms.FRM_VEPLanguage->CaricaLingua();
    reloadAfterFirst(state, origin);
}

void RunLanguageChange(CoreContext& state, qint16 language, LanguageChangeOrigin origin)
{
    // The dictionary must have the new language before anything else runs: useCurrentLanguage is
    // given that dictionary, and the loaders come after both.
    state.language.LanguageDictionary.setIdLingua(language);
    state.language.QtTexts.useCurrentLanguage(state.language.LanguageDictionary);
    ReloadFormTexts(state, origin);
    state.forms.MDIFrm->SelezioneScheda(state.shell.CurrentPage);
    // The manuals' filter is taken from the dictionary's current language, so this has to come
    // after the switch.
    state.forms.FrmMisc->OtpSelLng_Click();
}

void ApplyFontChoice(CoreContext& state, const std::optional<ChosenFont>& chosen)
{
    // A cancelled dialog gives no value; nothing is stored then, but the reload at the end still
    // runs.
    if (chosen) {
        const QString& path = state.startup.paths.FontSettingsPath;
        if (SaveFontSettings(path, chosen->faceName, chosen->charset)) {
            // After a successful save the font is taken from the file, not from chosen, so the
            // session uses what a later load of that file would give. The callback passed along
            // just returns false and leaves its arguments unchanged.
            LoadFontSettings(path, state.language, [](QString&, quint8&) { return false; });
        } else {
            // Without a file that takes it, the choice still holds for this
            // session, as the language's does.
            state.language.FontName = chosen->faceName;
            state.language.FontCharset = chosen->charset;
        }
    }
    // Setting the current language again changes no language; it is done for the full reload that
    // comes with it.
    RunLanguageChange(state, state.language.LanguageDictionary.IdLingua(), LanguageChangeOrigin::LanguageBar);
}
