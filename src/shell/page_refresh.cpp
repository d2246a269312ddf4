/*
 * Brings the open page up to date after an event such as a finished write, a display tick or the
 * end of a connection. A constant table pairs an event and a page with the function that refreshes
 * that page, and RefreshOpenPage looks up the pair for the current page and runs it. A pair
 * without a row means that the event leaves that page alone. The functions keep no state and reach
 * the forms and data through the CoreContext, whose form pointers must be set before the first
 * refresh.
 */
#include "shell/page_refresh.h"

#include "base/rgb_color.h"
#include "session/page_helpers.h"
#include "session/session_download_step.h"
#include "shell/page_table.h"
#include "config/core_context.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_compensa_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/forms.h"

#include <algorithm>
#include <iterator>

namespace {

using Refresh = PageRefresh;

// Button indexes for BUT_Menu_Click, counted per bar: 6 belongs to FRM_VEPMenuTop2, while 2 and 0
// belong to ParamTopBar.
constexpr int MenuFirmwareButton = 6;
constexpr int ParamMapButton = 2;
constexpr int ParamChangeoverButton = 0;

// The small functions from here on exist because several events share them; a refresh used by one
// row is mostly written in the row itself.
void injectorPopUpSelections(CoreContext& s) { s.forms.FrmInjSetPopUp->AggiornaSelezioni(true); }
void changeoverSelections(CoreContext& s) { s.forms.FRM_VEPCommutazione->AggiornaSelezioni(); }
void sensorSelections(CoreContext& s) { s.forms.FRM_VEPSensori->AggiornaSelezioni(); }
void strategySelections(CoreContext& s) { s.forms.FRM_VEPGestione->AggiornaSelezioni(); }
void lambdaSelections(CoreContext& s) { s.forms.FRM_VEPLambda->AggiornaSelezioni(); }
void obdSelections(CoreContext& s) { s.forms.FrmObd->AggiornaSelezioniObd(); }
// This is the refresh after writes and settings changes; the display tick uses GestioneMAP for the
// same page instead.
void adaptiveMapSelections(CoreContext& s) { s.forms.FRM_VEPMap->AggiornaSelezioniUnaTantum(); }

// Runs the same two updates as PrepareErrorPage, in the same order but without the page gates. A
// change of access level is therefore not picked up here.
void errorPageSettings(CoreContext& s)
{
    s.forms.FrmError->AggiornaAbilitazioni();
    s.forms.FrmError->AggiornaVisualizzazioni(true);
}

// Thresholds are loaded before the selections, as on page entry. Events that leave the thresholds
// alone, such as Block15Written, use sensorSelections by itself.
void sensorThresholdsAndSelections(CoreContext& s)
{
    s.forms.FRM_VEPSensori->CaricaSoglieLivello();
    sensorSelections(s);
}

void settingsPageIdentification(CoreContext& s)
{
    // The block may be missing, in which case a null pointer comes back and the page is given an
    // empty identification.
    const EcuBlock* id = sessionBlock(s, EcuBlockIndex::Identification);
    s.forms.FrmMisc->VisualizzaDatiCentralina(id ? id->LastReply : QByteArray(), s.firmware.ReferenceFirmwareId);
}

// Both map forms are handled whichever of them is open, so one function serves the rows of both
// pages.
void enableMapKeys(CoreContext& s)
{
    s.forms.FrmMatrix->AbilitaTasti();
    s.forms.FRM_VEPCarburazione->AbilitaTasti();
}

// Reloads the tables from the stored vectors, which drops a rejected edit. Page entry also calls
// RidisegnaCompensazioni; this refresh does not.
void compensationTables(CoreContext& s) { s.forms.FrmCompensa->AggiornaTabelledaVettori(); }

// Pressing the map button runs the whole page entry again. The button chooses the map page from
// the map descriptor, so the page that opens may differ from the one that was open.
void reenterMapPage(CoreContext& s) { s.forms.ParamTopBar->BUT_Menu_Click(ParamMapButton); }

// Shared by the diagnosis page and the injector pop-up. The displays are updated from the data at
// hand before block 3 is asked for again.
void refreshDiagnosis(CoreContext& s)
{
    Forms& f = s.forms;
    f.FRM_VEPDiagnosi->AggiornaRealTime();
    f.FRM_VEPDiagnosi->AggiornaIniettorame();
    f.FRM_VEPDiagnosi->RichiediAggiornamentoBlocco3();
}

// Each pair of event and page may stand here once, because the search stops at the first match and
// a second row would never run. A page that needs several updates for one event therefore lists
// them in one function. Rows are grouped by event for reading; the order of different pairs has no
// effect.
constexpr PageRefreshRow Rows[] = {
    {Refresh::OfflineBlockPatched, Pages::InjectorPopUp, injectorPopUpSelections},
    {Refresh::OfflineBlockPatched, Pages::Obd,
     [](CoreContext& s) {
         // FrmObd has two methods that differ only in their last letter, AggiornaVisualizzazione
         // and AggiornaVisualizzazioni. This row calls the first, ObdBlocksWritten calls the
         // second and the display tick calls both, so check the ending when editing.
         obdSelections(s);
         s.forms.FrmObd->AggiornaVisualizzazione();
     }},
    {Refresh::OfflineBlockPatched, Pages::Errors, errorPageSettings},
    {Refresh::OfflineBlockPatched, Pages::Lambda, lambdaSelections},
    {Refresh::OfflineBlockPatched, Pages::Changeover, changeoverSelections},
    {Refresh::OfflineBlockPatched, Pages::Sensors, sensorThresholdsAndSelections},

    {Refresh::OfflineBlock3Written, Pages::AdaptiveMap, adaptiveMapSelections},
    {Refresh::OfflineBlock3Written, Pages::Strategy, strategySelections},

    {Refresh::OfflineMapDescriptorWritten, Pages::AdaptiveMap, adaptiveMapSelections},
    {Refresh::OfflineMapDescriptorWritten, Pages::Changeover, changeoverSelections},
    {Refresh::OfflineMapDescriptorWritten, Pages::Sensors, sensorSelections},
    {Refresh::OfflineMapDescriptorWritten, Pages::Strategy, strategySelections},

    {Refresh::OfflineRequestServed, Pages::FullMap, enableMapKeys},
    {Refresh::OfflineRequestServed, Pages::SimplifiedMap, enableMapKeys},

    {Refresh::Block3Written, Pages::InjectorPopUp,
     [](CoreContext& s) {
         // The changeover form is refreshed along with the pop-up, although its own page is not
         // the current one.
         injectorPopUpSelections(s);
         changeoverSelections(s);
     }},
    {Refresh::Block3Written, Pages::Sensors, sensorThresholdsAndSelections},
    {Refresh::Block3Written, Pages::Changeover, changeoverSelections},
    {Refresh::Block3Written, Pages::Strategy, strategySelections},
    {Refresh::Block3Written, Pages::Obd, obdSelections},

    {Refresh::Block3Request, Pages::AdaptiveMap, adaptiveMapSelections},
    {Refresh::Block3Request, Pages::Sensors, [](CoreContext& s) { s.forms.FRM_VEPSensori->VisualizzaDiscrepanza(); }},

    {Refresh::Block15Written, Pages::Errors, errorPageSettings},
    {Refresh::Block15Written, Pages::SequencePopUp, [](CoreContext& s) { s.forms.FrmSeqInj->AggiornaSelezioni(true); }},
    {Refresh::Block15Written, Pages::Changeover, changeoverSelections},
    {Refresh::Block15Written, Pages::Sensors, sensorSelections},
    {Refresh::Block15Written, Pages::Strategy, strategySelections},

    {Refresh::SettingsWritten, Pages::Obd, obdSelections},
    {Refresh::SettingsWritten, Pages::Lambda, lambdaSelections},
    {Refresh::SettingsWritten, Pages::Strategy, strategySelections},
    {Refresh::SettingsWritten, Pages::Settings, settingsPageIdentification},
    {Refresh::SettingsWritten, Pages::Errors, [](CoreContext& s) { s.forms.FrmError->AggiornaVisualizzazioni(true); }},
    {Refresh::SettingsWritten, Pages::AdaptiveMap, adaptiveMapSelections},

    {Refresh::ChangeoverSettings, Pages::Changeover, changeoverSelections},

    {Refresh::AdaptiveMapSettings, Pages::AdaptiveMap, adaptiveMapSelections},

    {Refresh::ObdSetupWritten, Pages::Obd,
     [](CoreContext& s) {
         // Repeats the refresh part of PrepareObdPage with AggiornaParametriObd added before the
         // selections. AzzeraRiferimenti has to come first, so that the updates after it start
         // from reset references.
         FrmObdOps& obd = *s.forms.FrmObd;
         obd.AzzeraRiferimenti();
         obd.AggiornaVisualizzazioni();
         obd.AggiornaParametriObd();
         obd.AggiornaSelezioniObd();
         obd.Form_Resize();
     }},

    {Refresh::ObdBlocksWritten, Pages::Obd,
     [](CoreContext& s) {
         // Selections come before the displays here, the reverse of the order after
         // ObdSetupWritten, and the references are not reset.
         obdSelections(s);
         s.forms.FrmObd->AggiornaVisualizzazioni();
     }},

    {Refresh::CompensationWritten, Pages::Obd, obdSelections},
    {Refresh::CompensationWritten, Pages::AdaptiveMap, adaptiveMapSelections},
    {Refresh::CompensationWritten, Pages::SimplifiedMap,
     [](CoreContext& s) { s.forms.FRM_VEPCarburazione->CaricaRilascioePotenza(); }},

    {Refresh::MapDescriptorWritten, Pages::AdaptiveMap, adaptiveMapSelections},
    {Refresh::MapDescriptorWritten, Pages::Obd, obdSelections},
    {Refresh::MapDescriptorWritten, Pages::Changeover, changeoverSelections},
    {Refresh::MapDescriptorWritten, Pages::Strategy, strategySelections},

    // The edit a write did not take is undone on the page.
    {Refresh::EditNotWritten, Pages::Lambda, lambdaSelections},
    {Refresh::EditNotWritten, Pages::Compensation, compensationTables},
    {Refresh::EditNotWritten, Pages::Changeover, changeoverSelections},
    {Refresh::EditNotWritten, Pages::Sensors, sensorThresholdsAndSelections},
    {Refresh::EditNotWritten, Pages::Settings, settingsPageIdentification},
    {Refresh::EditNotWritten, Pages::Strategy, strategySelections},
    {Refresh::EditNotWritten, Pages::InjectorPopUp, injectorPopUpSelections},
    {Refresh::EditNotWritten, Pages::SequencePopUp, [](CoreContext& s) { s.forms.FrmSeqInj->AggiornaSelezioni(true); }},
    {Refresh::EditNotWritten, Pages::Obd, obdSelections},
    {Refresh::EditNotWritten, Pages::Errors, errorPageSettings},
    {Refresh::EditNotWritten, Pages::AdaptiveMap, adaptiveMapSelections},

    {Refresh::MapAxesLoaded, Pages::FullMap,
     [](CoreContext& s) { s.forms.FrmMatrix->CaricaAssiInMatrice(s.map.RpmAxis, s.map.InjTimeAxis); }},
    {Refresh::MapAxesLoaded, Pages::SimplifiedMap,
     [](CoreContext& s) { s.forms.FRM_VEPCarburazione->CaricaAssiInMatrice(s.map.RpmAxis, s.map.InjTimeAxis); }},

    {Refresh::AdaptivityQuestion, Pages::FullMap,
     [](CoreContext& s) { s.forms.FrmMatrix->ColoraMatriceVuota(Rgb::Black, RgbColor {192, 255, 192}); }},

    // The full map's grid holds edits the map does not have yet.
    {Refresh::BeforeConfigurationSave, Pages::FullMap, [](CoreContext& s) { s.forms.FrmMatrix->CaricaGrigliaInMatrice(); }},

    // The page is entered again, now with the connection's blocks.
    {Refresh::ConnectionEnded, Pages::Firmware,
     [](CoreContext& s) { s.forms.FRM_VEPMenuTop2->BUT_Menu_Click(MenuFirmwareButton); }},
    {Refresh::ConnectionEnded, Pages::SimplifiedMap, reenterMapPage},
    {Refresh::ConnectionEnded, Pages::FullMap, reenterMapPage},
    {Refresh::ConnectionEnded, Pages::CorrectionLine, reenterMapPage},
    {Refresh::ConnectionEnded, Pages::Changeover,
     [](CoreContext& s) { s.forms.ParamTopBar->BUT_Menu_Click(ParamChangeoverButton); }},
    {Refresh::ConnectionEnded, Pages::StartMenu, [](CoreContext& s) { s.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); }},

    {Refresh::DisplayTick, Pages::Home,
     [](CoreContext& s) {
         // These four updates run on each display tick while the home page is open, so anything
         // added here is repeated at that pace.
         Forms& f = s.forms;
         f.FRM_VEPMain->VisualizzazioneBarreTempoInj();
         f.FRM_VEPMain->AggiornaStatoEcu();
         f.FRM_VEPMain->AggiornaParametriObd();
         f.FRM_VEPMain->AggiornaCorrezioniVarie();
     }},
    {Refresh::DisplayTick, Pages::InjectorPopUp,
     [](CoreContext& s) {
         // The pop-up page keeps the diagnosis form up to date as well, then updates its own
         // injection times.
         refreshDiagnosis(s);
         s.forms.FrmInjSetPopUp->AggiornaTempiInj();
     }},
    {Refresh::DisplayTick, Pages::Diagnosis, refreshDiagnosis},
    {Refresh::DisplayTick, Pages::AutoCalibration, [](CoreContext& s) { s.forms.FrmAutoTuning->VisualizzaDatiTune(); }},
    {Refresh::DisplayTick, Pages::AdaptiveMap, [](CoreContext& s) { s.forms.FRM_VEPMap->GestioneMAP(); }},
    {Refresh::DisplayTick, Pages::Obd,
     [](CoreContext& s) {
         s.forms.FrmObd->AggiornaVisualizzazione();
         s.forms.FrmObd->AggiornaVisualizzazioni();
     }},
    {Refresh::DisplayTick, Pages::Compensation,
     [](CoreContext& s) {
         // The current table point is drawn from the values already held, and the block 3 update
         // is asked for after it.
         s.forms.FrmCompensa->VisualizzaPuntoTabella();
         s.forms.FrmCompensa->RichiediAggiornamentoBlocco3();
     }},
    {Refresh::DisplayTick, Pages::Errors,
     [](CoreContext& s) {
         FrmErrorOps& e = *s.forms.FrmError;
         e.VisualizzaErrori();
         e.RichiediAggiornamentoErrori();
         // False sets this repeated update apart from the full one that page entry and
         // errorPageSettings make with true.
         e.AggiornaVisualizzazioni(false);
     }},
    {Refresh::DisplayTick, Pages::Lambda,
     [](CoreContext& s) {
         s.forms.FRM_VEPLambda->AggiornaVisualizzazioniLambda();
         // Besides the display, the tick drives the waiting lambda edits. In this table no other
         // row calls writeWaitingEdits, so without this line they would not be sent from here.
         s.forms.FRM_VEPLambda->writeWaitingEdits();
     }},
    {Refresh::DisplayTick, Pages::StartMenu, [](CoreContext& s) { s.forms.FRM_VEPMenu->AggiornaIcone(); }},
    {Refresh::DisplayTick, Pages::Changeover, [](CoreContext& s) { s.forms.FRM_VEPCommutazione->MonitorRiscInj(); }},
    {Refresh::DisplayTick, Pages::Sensors, [](CoreContext& s) { s.forms.FRM_VEPSensori->CaricaLivelliAttuale(); }},
    {Refresh::DisplayTick, Pages::Strategy, [](CoreContext& s) { s.forms.FRM_VEPGestione->AggiornaStatoEcu_FrmParam(); }},
};

} // namespace

// The span points into the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const PageRefreshRow> pageRefreshRows() { return Rows; }

// Only the page in CurrentPage is refreshed; a page that is closed gets its values when it is next
// entered.
void RefreshOpenPage(CoreContext& state, PageRefresh what)
{
    const qint32 page = state.shell.CurrentPage;
    // Both fields must match. Block3Request with the sensor page open finds the row that calls
    // VisualizzaDiscrepanza; with the lambda page open it finds none.
    const auto row = std::find_if(std::begin(Rows), std::end(Rows),
                                  [&](const PageRefreshRow& r) { return r.what == what && r.page == page; });
    // Reaching the end of the table is the normal case for an event that does not concern the open
    // page, so it is passed over silently.
    if (row != std::end(Rows))
        row->refresh(state);
}
