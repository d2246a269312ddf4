#include "session/session_hooks.h"

#include "startup/program_state.h"

void SessionHooks::ExecuteRequest(ProgramState& state)
{
    // Nothing can serve it yet; a request left in the mailbox would stop the
    // polling for good.
    state.link.PendingRequest = 0;
}

void SessionHooks::ApplyOfflineRequest(ProgramState&, qint32) {}

void SessionHooks::RunAutoCalibration(ProgramState& state)
{
    state.session.SessionState = SessionStates::Online;
}

void SessionHooks::RestoreInterruptedCalibration(ProgramState&) {}

bool SessionHooks::PrepareFirmwareUpdate(ProgramState&)
{
    return false;
}

bool SessionHooks::CanLoadConfigurationFile(ProgramState&, const QString&)
{
    return true;
}

void SessionHooks::FillInjectorTypeLists(ProgramState&) {}

void SessionHooks::ApriFileLogger(ProgramState&) {}
