#include "shell/login.h"

#include "forms/shell_data.h"
#include "program/program_state.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "lang/cls_lingue.h"

#include <QFileInfo>

#include <optional>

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

// A file this user cannot read: set again as this user where the folder
// takes his file, or with sudo where only root's does.
constexpr int UnreadableSetAsThisUserEntry = 13;
constexpr int UnreadableSetWithSudoEntry = 14;

// The entry of the box's text when the hash file is not trusted.
int untrustedPasswordFileEntry(PasswordFileTrust trust)
{
    return trust == PasswordFileTrust::FileOwnedByAnother   ? 11
           : trust == PasswordFileTrust::FolderOpenToOthers ? 12
                                                            : 10;
}

// The box's text, in the current language, naming the hash file and the
// folder others could change.
QString passwordFileText(const ClsLingue& dictionary, int entry, const QString& path)
{
    const int menu = dictionary.findEntry(QStringLiteral("[Start_VEP_FRM_MENU]"));
    return dictionary.currentText(menu + entry)
        .replace(QStringLiteral("{0}"), path)
        .replace(QStringLiteral("{1}"), accessPasswordsUntrustedFolder(path));
}

// Why the hash file gives no password, when it is there and gives none.
std::optional<int> refusedPasswordFileEntry(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    if (const PasswordFileTrust trust = accessPasswordsTrust(path); trust != PasswordFileTrust::Trusted)
        return untrustedPasswordFileEntry(trust);
    if (accessPasswordsUnreadable(path))
        return accessPasswordsFolderTakesFiles(path) ? UnreadableSetAsThisUserEntry : UnreadableSetWithSudoEntry;
    return std::nullopt;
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
    if (const std::optional<int> refused = refusedPasswordFileEntry(path))
        state.prompts.showMessage(state.edition.windowTitle,
                                  passwordFileText(state.language.LanguageDictionary, *refused, path),
                                  UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
    const AccessPasswordStore passwords = loadAccessPasswords(path);
    const LoginOutcome outcome = ApplyLoginEntry(state.shell, passwords, entry);
    state.forms.FRM_VEPCommutazione->RiempiCmbSwtch(state.startup.config.ConfigLines);
    return outcome;
}
