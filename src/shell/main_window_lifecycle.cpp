/*
 * Covers both ends of the main window's life: presetStartValues seeds the block images and session
 * state, and MDIForm_QueryUnload refuses, defers or carries out a close. A user's close is
 * deferred: it raises ExitRequested and is cancelled, and the teardown runs on a call with another
 * unload mode. The server check and the program start go through CloseServices, so the sequence
 * can run without the real system.
 */
#include "shell/main_window_lifecycle.h"

#include "config/firmware_update.h"
#include "link/block_codec.h"
#include "link/link_client.h"
#include "shell/shell_window.h"
#include "program/program_state.h"
#include "startup/stale_link_server.h"
#include "forms/frm_wizard_ops.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// Writes only where the image already holds the value; a missing block or index is skipped, and
// the image never grows.
void setBlockValue(ProgramState& state, int block, int index, qint32 value)
{
    QList<EcuBlock>& blocks = state.link.EcuBlocks;
    if (block < blocks.size() && hasBlockValue(blocks[block], index))
        blocks[block].Values[index] = value;
}

// FrmWizard is left out because SetAbletoExit has to be called before its unload; it and
// FrmBivalente follow after this list.
constexpr ShellForm UnloadOrder[] {
    ShellForm::FRM_VEPMain, ShellForm::FRM_VEPMap, ShellForm::FRM_VEPMenu, ShellForm::ParamTopBar,
    ShellForm::FRM_VEPMenuTop2, ShellForm::FRM_VEPDashBoard, ShellForm::FRM_VEPPortSearch,
    ShellForm::FRM_VEPLanguage, ShellForm::FRM_VEPConnected, ShellForm::FRM_VEPCommutazione,
    ShellForm::FRM_VEPCarburazione, ShellForm::FRM_VEPDiagnosi, ShellForm::FRM_VEPSensori,
    ShellForm::FRM_VEPGestione, ShellForm::FRM_VEPLoadSave, ShellForm::FrmCommutatore, ShellForm::FrmMisc,
    ShellForm::FrmLogger, ShellForm::FrmInjSetPopUp, ShellForm::FrmSeqInj, ShellForm::FrmUpdate,
    ShellForm::FrmRetta, ShellForm::FrmError, ShellForm::FrmFirmware, ShellForm::FrmCompensa,
    ShellForm::FrmAutoTuning, ShellForm::FrmReplay, ShellForm::FrmExpert, ShellForm::FRM_VEPLambda,
    ShellForm::FrmObd, ShellForm::FrmEnterValue, ShellForm::FrmMatrix, ShellForm::Frm_OBD_Mobile,
    ShellForm::FrmArchivioDatiInstallatore,
};

void startOlderProgramIfAsked(const ProgramState& state, const CloseServices& services)
{
    // Only -1 counts as a request, and the edition must allow it as well.
    if (state.startup.values.StartOlderProgram != -1 || !state.edition.startsOlderProgram)
        return;
    const QString program = olderProgramPath(state);
    // Nothing to report when it is missing: the program is closing anyway.
    if (QFileInfo(program).isFile())
        services.startDetached(program);
}

}

void presetStartValues(ProgramState& state)
{
    setBlockValue(state, EcuBlockIndex::GasParameters, 1, 8);
    setBlockValue(state, EcuBlockIndex::GasParameters, 0, 8);
    setBlockValue(state, EcuBlockIndex::GasParameters, 42, 1);
    setBlockValue(state, EcuBlockIndex::ProductionData, 6, 8);
    // The arguments repeat eights preset above; if those presets change, the factor must change
    // with them.
    state.link.RpmFactor = ComputeRpmFactor(8, 8);
    state.session.ConnectRequested = 1;
    state.session.CaptionSuffix.clear();
    state.session.LoadBandWidth = 64;
    state.shell.MappettaOpen = 0;
}

QString olderProgramPath(const ProgramState& state)
{
    return state.startup.paths.ProgramFolder + QStringLiteral("/MARLIXOld");
}

CloseServices systemCloseServices(const ProgramState& state)
{
    const Edition& edition = state.edition;
    const WindowsVersionRecord system = state.startup.WindowsVersionInfo;
    // The system record is copied into the closure but the edition is held by reference, so the
    // edition must outlive the returned services.
    return {
        [&edition, system] { return IsLinkServerRunning(edition, system); },
        [](const QString& program) { return QProcess::startDetached(program, {}); },
    };
}

int MDIForm_QueryUnload(ProgramState& state, ShellWindow& window, int unloadMode, const CloseServices& services)
{
    // Tested first, since an update under way blocks every kind of close; only the user is told
    // why.
    if (state.session.SessionState == SessionStates::FirmwareUpdate) {
        if (unloadMode == UnloadByUser)
            SayFirmwareUpdateUnderWay(state);
        return 1;
    }
    // Asked before the exit request is raised, so a refusal leaves the session and the display
    // tick running.
    if (unloadMode == UnloadByUser && state.forms.FrmWizard->refuseInstallerClose())
        return 1;
    if (unloadMode == UnloadByUser) {
        // A display tick still pumping events sees this flag and stops there; switching the timer
        // off keeps new ones from starting.
        state.session.ExitRequested = 1;
        window.setDisplayTickEnabled(false);
        return 1;
    }
    // Asked first, so no quit command goes out when there is no server to take it.
    if (services.linkServerRunning())
        SendLinkCommand(state, LINK_QUIT, QByteArray(), state.link.PipeTimeout);
    for (ShellForm form : UnloadOrder)
        window.unloadForm(form);
    state.forms.FrmWizard->SetAbletoExit(true);
    window.unloadForm(ShellForm::FrmWizard);
    window.unloadForm(ShellForm::FrmBivalente);
    // Comes last, once the forms have been unloaded; whether the start succeeds does not change
    // the result.
    startOlderProgramIfAsked(state, services);
    return 0;
}
