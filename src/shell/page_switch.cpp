/*
 * Moves the shell to another page: SelezioneScheda stores the new page id, then walks the
 * page-group table and shows, prepares or hides each group's forms. The map forms follow a rule of
 * their own, because page 8 must leave them as they are. Before the walk it reapplies the marine
 * button rule, tries to post an owed installer log record and rewrites the parameters bar's
 * captions.
 */
#include "shell/page_switch.h"

#include "link/ecu_block.h"
#include "link/owed_to_ecu.h"
#include "link/request_gate.h"
#include "shell/main_layout.h"
#include "shell/menu_bar.h"
#include "shell/page_preparation.h"
#include "shell/page_table.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/param_top_bar_ops.h"

namespace {

constexpr qint32 RequestAppendInstallerLog = 63;

// Button i takes dictionary entry PosLingua() + i, so the bar's captions must sit in consecutive
// entries: with a start of 100, button 2 shows entry 102.
void writeParamBarCaptions(ProgramState& state)
{
    const ClsLingue& dictionary = state.language.LanguageDictionary;
    const qint16 language = dictionary.IdLingua();
    for (int i = 0; i < MenuButtonCount; ++i) {
        const int entry = state.forms.ParamTopBar->PosLingua() + i;
        state.forms.ParamTopBar->SetBUT_MenuCaption(i, dictionary.VoceDizionario(language, entry));
    }
}

void switchMapForms(ProgramState& state, ShellWindow& window, qint32 id)
{
    if (keepsMapForms(id))
        return;
    const std::optional<ShellForm> shown = mapFormShown(id);
    if (shown)
        PreparePageGroup(state, window, PageGroup::MapPages, id);
    // An empty `shown` differs from every form, so a non-map page hides all three; page 19 hides
    // FrmRetta and FrmMatrix.
    for (ShellForm form : MapForms) {
        if (form != shown)
            window.hideForm(form);
    }
}

void switchFormGroup(ProgramState& state, ShellWindow& window, const PageGroupInfo& info, qint32 id)
{
    // The general path below never hides a form of a group that stays on, yet going from page 12
    // to 19 has to hide FrmMatrix, so the map group is taken first.
    if (info.group == PageGroup::MapPages) {
        switchMapForms(state, window, id);
        return;
    }
    if (!groupShownOn(info.group, id)) {
        for (ShellForm form : info.forms)
            window.hideForm(form);
        return;
    }
    if (info.group == PageGroup::ParamBar) {
        window.showForm(ShellForm::ParamTopBar);
        state.forms.ParamTopBar->VisualizzaIlGiusto();
        return;
    }
    PreparePageGroup(state, window, info.group, id);
}

}

bool postInstallerLogAtPageChange(ProgramState& state)
{
    bool& due = state.startup.values.EcuWrittenSincePageChange;
    // The flag stays set while another request is pending, so the next page change tries again.
    if (!due || state.link.PendingRequest != 0)
        return false;
    // A record waits for the ECU the settings were written to.
    if (!takeInstallerLogRecord(state.requests, state.link.Connected))
        return false;
    // `due` refers to the stored flag, which stays up while further records are owed. It is
    // updated before the support check, so it can drop even when nothing is posted.
    due = !state.requests.InstallerLogRecordsOwed.isEmpty();
    // An ECU without an installer log would only answer the write with a
    // failure box.
    if (!state.session.InstallerLogSupported)
        return false;
    return PostRequest(state.link, *state.forms.FrmUpdate, RequestAppendInstallerLog, false, state.link.Connected);
}

void SelezioneScheda(ProgramState& state, ShellWindow& window, qint32 id)
{
    AbilitaTastiNautici(state);
    postInstallerLogAtPageChange(state);
    // Set before the captions, the resize and the group walk, so whatever they call finds the new
    // id.
    state.shell.CurrentPage = id;
    writeParamBarCaptions(state);
    ResizaFormPese(state.shell, window);
    state.shell.AdaptivityWarningDeclined = 0;
    window.showForm(ShellForm::FRM_VEPConnected);
    for (const PageGroupInfo& info : pageGroups())
        switchFormGroup(state, window, info, id);
    window.bringToFront(ShellForm::FrmUpdate);
    window.hideForm(ShellForm::FrmUpdate);
}

// All three conditions must hold. Only bit 0x20 of the settings value counts: 0x21 marks a marine
// engine, 0x1F does not. Reaching AccessLevelAdvanced is enough to show the buttons again.
bool marineButtonsHidden(const ProgramState& state)
{
    const bool marineEngine =
        (tableValueOr(state.link.EcuBlocks, EcuBlockIndex::Settings, 5) & 0x20) != 0;
    const qint32 generation = state.session.HardwareGeneration;
    const bool olderHardware = generation == HardwareGenerations::Hw3 || generation == HardwareGenerations::Hw5;
    return marineEngine && olderHardware && state.shell.AccessLevel < AccessLevelAdvanced;
}

// Writes the visible state as well as the hidden one, so buttons hidden earlier come back once the
// rule no longer applies.
void AbilitaTastiNautici(ProgramState& state)
{
    const bool visible = !marineButtonsHidden(state);
    for (int i = 0; i < 3; ++i)
        state.forms.FRM_VEPMenu->SetBUT_RoundVisible(i, visible);
    for (int i = 0; i < 3; ++i)
        state.forms.FRM_VEPMenu->SetLAB_TitleVisible(i, visible);
    for (int i : {0, 1, 2, 7})
        state.forms.FRM_VEPMenuTop2->SetBUT_MenuVisible(i, visible);
}

// Forms outside the list, such as FrmMisc and FrmLogger, keep their state.
void AbilitaDisabilitaForm(ProgramState& state, ShellWindow& window, bool enabled)
{
    if (state.session.ExitRequested == 1)
        return;
    for (ShellForm form : {ShellForm::FRM_VEPMain, ShellForm::ParamTopBar, ShellForm::FRM_VEPMenuTop2,
                           ShellForm::FRM_VEPCommutazione, ShellForm::FrmCommutatore, ShellForm::FrmMatrix,
                           ShellForm::FRM_VEPCarburazione, ShellForm::FRM_VEPGestione,
                           ShellForm::FRM_VEPDiagnosi})
        window.setFormEnabled(form, enabled);
}
