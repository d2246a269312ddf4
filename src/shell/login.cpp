#include "shell/login.h"

#include "forms/shell_data.h"
#include "program/program_state.h"
#include "forms/frm_vepcommutazione_ops.h"

namespace {

LoginOutcome matchEntry(const AccessPasswordStore& passwords, const QString& entry)
{
    if (passwords.matches(AccessPassword::FullAccessPassword, entry))
        return LoginOutcome::Full;
    if (passwords.matches(AccessPassword::ExtendedAccessPassword, entry))
        return LoginOutcome::Extended;
    if (passwords.matches(AccessPassword::HiddenConfigurationsPassword, entry))
        return LoginOutcome::HiddenConfigurations;
    return LoginOutcome::Standard;
}

}

QString UntrustedPasswordFileText(const QString& path)
{
    return QStringLiteral("The password file %1 can be changed by others than its owner, so no password "
                          "is accepted from it.").arg(path);
}

LoginOutcome ApplyLoginEntry(ShellData& shell, const AccessPasswordStore& passwords, const QString& entry)
{
    const LoginOutcome outcome = matchEntry(passwords, entry);
    switch (outcome) {
    case LoginOutcome::Full:
        shell.ShowHiddenConfigurations = -1;
        shell.AccessLevel = AccessLevelFull;
        break;
    case LoginOutcome::Extended:
        shell.ShowHiddenConfigurations = -1;
        shell.AccessLevel = AccessLevelAdvanced;
        break;
    case LoginOutcome::HiddenConfigurations:
        shell.ShowHiddenConfigurations = -1;
        break;
    case LoginOutcome::Standard:
        shell.ShowHiddenConfigurations = 0;
        shell.AccessLevel = AccessLevelStandard;
        break;
    }
    return outcome;
}

LoginOutcome LoginWithEntry(ProgramState& state, const QString& entry)
{
    const QString path = accessPasswordsPath(state.startup.paths.RootFolder);
    if (accessPasswordsOpenToOthers(path))
        state.prompts.showMessage(state.edition.windowTitle, UntrustedPasswordFileText(path),
                                  UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
    const AccessPasswordStore passwords = loadAccessPasswords(path);
    const LoginOutcome outcome = ApplyLoginEntry(state.shell, passwords, entry);
    state.forms.FRM_VEPCommutazione->RiempiCmbSwtch(state.startup.config.ConfigLines);
    return outcome;
}
