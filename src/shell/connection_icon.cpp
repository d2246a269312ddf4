/*
 * Thins the display tick to one icon change in six calls and picks the picture from the session
 * state, with counter and frame index kept in ShellData.
 */
#include "shell/connection_icon.h"

#include "program/program_state.h"
#include "forms/frm_vepconnected_ops.h"

std::optional<int> nextConnectionPicture(ShellData& shell, qint32 sessionState)
{
    if (shell.IconTickCount < 5) {
        ++shell.IconTickCount;
        return std::nullopt;
    }
    shell.IconTickCount = 0;
    if (sessionState == SessionStates::Connecting) {
        // After frame 4 the index rests at 5, so it is wrapped before use.
        if (shell.IconFrameIndex >= ConnectingPictureCount)
            shell.IconFrameIndex = 0;
        return shell.IconFrameIndex++;
    }
    if (sessionState == SessionStates::Offline)
        return OfflinePicture;
    return ConnectedPicture;
}

void AggiornaIconaConnessione(ProgramState& state)
{
    if (const std::optional<int> picture = nextConnectionPicture(state.shell, state.session.SessionState))
        state.forms.FRM_VEPConnected->ShowStatePicture(*picture);
}
