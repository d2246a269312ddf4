#include "shell/login.h"

#include "forms/shell_data.h"
#include "program/program_state.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "lang/cls_lingue.h"

#include <QFileInfo>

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

// The box's text, in the current language, when the hash file is not trusted.
QString untrustedPasswordFileText(const ClsLingue& dictionary, PasswordFileTrust trust, const QString& path)
{
    const int menu = dictionary.findEntry(QStringLiteral("[Start_VEP_FRM_MENU]"));
    const int offset = trust == PasswordFileTrust::FileOwnedByAnother   ? 11
                       : trust == PasswordFileTrust::FolderOpenToOthers ? 12
                                                                        : 10;
    return dictionary.currentText(menu + offset).replace(QStringLiteral("{0}"), path);
}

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
    const PasswordFileTrust trust = accessPasswordsTrust(path);
    if (trust != PasswordFileTrust::Trusted && QFileInfo::exists(path))
        state.prompts.showMessage(state.edition.windowTitle,
                                  untrustedPasswordFileText(state.language.LanguageDictionary, trust, path),
                                  UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
    const AccessPasswordStore passwords = loadAccessPasswords(path);
    const LoginOutcome outcome = ApplyLoginEntry(state.shell, passwords, entry);
    state.forms.FRM_VEPCommutazione->RiempiCmbSwtch(state.startup.config.ConfigLines);
    return outcome;
}
