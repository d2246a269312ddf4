/*
 * Holds the shared access gates and the entry steps that work on forms through the ProgramState
 * alone. Apart from the firmware step, which runs before its form shows, EnterPageGroup calls
 * these steps once the form is up. The settings and firmware pages draw on the same identification
 * reply, so both show the same ECU.
 */
#include "shell/page_entry/page_preparation_steps.h"

#include "link/ecu_block.h"
#include "session/request_codes.h"
#include "forms/shell_data.h"
#include "program/program_state.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_veploadsave_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_retta_ops.h"

namespace {

// Before a block list exists the result is an empty array, which the forms then receive as the
// identification. A list that is not empty must reach the Identification index.
QByteArray ecuIdentification(const ProgramState& state)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    return blocks.isEmpty() ? QByteArray() : blocks[EcuBlockIndex::Identification].LastReply;
}

void showEcuInformation(ProgramState& state)
{
    state.forms.FrmMisc->VisualizzaDatiCentralina(ecuIdentification(state), state.firmware.ReferenceFirmwareId);
}

}

// With fromLevel at AccessLevelAdvanced, a user at exactly that level passes only if the ECU has
// the Euro 6 feature, while AccessLevelFull passes without it.
bool euro6Gate(const ProgramState& state, qint32 fromLevel)
{
    const qint32 level = state.shell.AccessLevel;
    return level >= AccessLevelFull || (level >= fromLevel && state.tables.FirmwareFeatures[FirmwareFeatureEuro6]);
}

bool replayButtonVisible(qint32 accessLevel)
{
    return fromAccessLevel(accessLevel, AccessLevelFull);
}

void PrepareStartMenuPage(ProgramState& state)
{
    state.forms.FRM_VEPMenu->UpdateDiscrepanza();
}

void PrepareHomePage(ProgramState& state)
{
    state.forms.FRM_VEPMain->CaricaLingua_Gen();
    state.forms.FRM_VEPMain->AggiornaScalaSonda();
}

void PrepareSettingsPage(ProgramState& state)
{
    FrmMiscOps& page = *state.forms.FrmMisc;
    page.SetCmdReplayVisible(replayButtonVisible(state.shell.AccessLevel));
    page.SettaPortaDiComunicazione(state.link.server.LinkPort);
    showEcuInformation(state);
    page.ElencaSelezionaLingue();
    page.EnableSearchAndManuals();
}

void PrepareFirmwarePage(ProgramState& state)
{
    // This fills FrmMisc, the settings form, even though the firmware page is being entered;
    // FrmFirmware gets the same two values next.
    showEcuInformation(state);
    state.forms.FrmFirmware->CaricaVersioneCentralina(ecuIdentification(state),
                                                      state.firmware.ReferenceFirmwareId);
}

void PrepareLoadSavePage(ProgramState& state)
{
    // The form takes one mode per call, in the order 2, 0, 4.
    for (qint32 mode : {2, 0, 4})
        state.forms.FRM_VEPLoadSave->AggiornaStatoPulsanti(mode);
}

void PrepareCorrectionLinePage(ProgramState& state)
{
    FrmRettaOps& page = *state.forms.FrmRetta;
    page.SetCmdSwitch2MappaVisible(fromAccessLevel(state.shell.AccessLevel, AccessLevelFull));
    // A download or a file load may have changed the line while the page was
    // away. The line's own pending write keeps the controls off and redraws
    // when it is done.
    if (state.link.PendingRequest != REQ_WRITE_CORRECTION_LINE)
        page.Ridisponi_TabMod();
}
