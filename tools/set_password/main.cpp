// Sets or clears one login password of an installation. The password is read
// from standard input (without echo on a terminal), upper-cased and stored
// only as a salted hash in <root>/bin/access.ini, writable by its owner only.
#include "access/access_passwords.h"
#include "base/file_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Matching is exact and case-sensitive, so "Full" gives no value. main tries each argument it does
// not recognise as an option here, and an empty result there ends in the usage text.
std::optional<AccessPassword> levelFromName(const QString& name)
{
    if (name == QLatin1String("full"))
        return AccessPassword::FullAccessPassword;
    if (name == QLatin1String("extended"))
        return AccessPassword::ExtendedAccessPassword;
    if (name == QLatin1String("hidden"))
        return AccessPassword::HiddenConfigurationsPassword;
    return std::nullopt;
}

// One line of standard input; the terminal does not echo it.
QString readPassword()
{
    // Piped or redirected input has no echo to switch off, so the prompt and both mode changes are
    // skipped and the line is simply read.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved {};
    if (terminal) {
        std::fputs("Password: ", stderr);
        tcgetattr(STDIN_FILENO, &saved);
        // The change goes into a copy, so that saved keeps the settings to put back afterwards.
        // Only the echo bit is cleared.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    // readLine drops the line end. At end of input it returns a null string, which main refuses
    // like an empty password.
    const QString line = in.readLine();
    if (terminal) {
        // Terminal settings outlive the process, so without this step the user's shell would go on
        // hiding what is typed. The line feed stands in for the Enter key that was not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

QString modeAndOwner(const QString& path)
{
    struct stat info {};
    // A failed stat still yields a text, so the refusal that quotes it can be printed anyway.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("unknown mode");
    // The mask drops the file type bits and keeps the permissions: a regular file with st_mode
    // 0100664 is shown as "mode 0664".
    return QStringLiteral("mode %1, owner uid %2")
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(info.st_uid);
}

// The login would take no password from a file written here, and the earlier
// file's other levels cannot be carried over: nothing is written.
void refuseUntrusted(PasswordFileTrust trust, const QString& path)
{
    const QString folder = accessPasswordsUntrustedFolder(path);
    QString text;
    switch (trust) {
    case PasswordFileTrust::FolderOpenToOthers:
        // Both values go into one arg call, which fills every %1 and %2 in a single pass, so a
        // percent sign inside a path is not taken for a placeholder.
        text = QStringLiteral("%1 (%2) can be changed by others than you or root, so no password file in it is "
                              "trusted. Nothing was written. Give the folder to you or root and make it writable "
                              "by its owner only (chown, chmod go-w %1), then set the password again.")
                   .arg(folder, modeAndOwner(folder));
        break;
    case PasswordFileTrust::FileOwnedByAnother:
        text = QStringLiteral("%1 (%2) belongs to another user, so its passwords are not trusted. Nothing was "
                              "written. If its passwords are yours, give it to you or root (chown); otherwise remove it and "
                              "set every password again.")
                   .arg(path, modeAndOwner(path));
        break;
    case PasswordFileTrust::FileOpenToOthers:
    // main calls this function only for values other than Trusted, so this label just completes
    // the switch.
    case PasswordFileTrust::Trusted:
        text = QStringLiteral("%1 (%2) can be changed by others than its owner, so its passwords are not "
                              "trusted. Nothing was written. If its passwords are yours, make it writable by its "
                              "owner only (chmod go-w %1); otherwise remove it and set every password again.")
                   .arg(path, modeAndOwner(path));
        break;
    }
    std::fprintf(stderr, "torvin_set_password: %s\n", qPrintable(text));
}

// The folder's owner writes the file: the user himself, or root with sudo.
void refuseUnwritable(const QString& path, const QString& error)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString text = QStringLiteral("%1: %2. Nothing was written.").arg(path, error);
    // The hint about the owner is added only when the folder refuses this user. Other failures,
    // such as a full disk, show the error text alone.
    if (!QFileInfo(folder).isWritable())
        text += QStringLiteral(" %1 (%2) takes no file from you: set the password as its owner (with sudo when it "
                               "is root's).")
                    .arg(folder, modeAndOwner(folder));
    std::fprintf(stderr, "torvin_set_password: %s\n", qPrintable(text));
}

void refuseUnreadable(const QString& path)
{
    // Whoever may change the folder can remove the unreadable file and start again; anyone else is
    // pointed to sudo. Both texts take the same two values, filled in below.
    const QString text = accessPasswordsFolderTakesFiles(path)
        ? QStringLiteral("%1 (%2) cannot be read by you, so its other passwords cannot be kept. Nothing was "
                         "written. Remove it and set every password again, or set the password as its owner.")
        : QStringLiteral("%1 (%2) cannot be read by you, so its other passwords cannot be kept. Nothing was "
                         "written. Set the password with sudo.");
    std::fprintf(stderr, "torvin_set_password: %s\n", qPrintable(text.arg(path, modeAndOwner(path))));
}

// Status 2 marks a wrong command line, while main returns 1 for a refusal or a failed save.
int usage()
{
    std::fputs("usage: torvin_set_password [--root <install root>] [--clear] full|extended|hidden\n"
               "The password is read from standard input.\n",
               stderr);
    return 2;
}

}

// Every check on the folder and the existing file comes before the prompt, so nobody types a
// password that is already known to be refused.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TakeFileSizeLimitAsWriteError();
    QStringList args = app.arguments().mid(1);
    // Without --root, the root is the parent of the program's own folder: /opt/app/bin/tool gives
    // /opt/app.
    QString root = QFileInfo(QCoreApplication::applicationDirPath()).dir().absolutePath();
    bool clear = false;
    std::optional<AccessPassword> level;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // A --root without a value falls through to the level names, matches none and ends in
        // usage. So does a second level name, as in "full hidden", while a repeated --root
        // replaces the earlier one.
        if (arg == QLatin1String("--root") && !args.isEmpty())
            root = args.takeFirst();
        else if (arg == QLatin1String("--clear"))
            clear = true;
        else if (!level && levelFromName(arg))
            level = levelFromName(arg);
        else
            return usage();
    }
    if (!level)
        return usage();

    const QString path = accessPasswordsPath(root);
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        std::fprintf(stderr, "torvin_set_password: no bin folder under %s\n", qPrintable(root));
        return 1;
    }
    // This must precede loading: the save below writes the loaded levels back, so hashes from an
    // untrusted file would end up in the new one.
    if (const PasswordFileTrust trust = accessPasswordsTrust(path); trust != PasswordFileTrust::Trusted) {
        refuseUntrusted(trust, path);
        return 1;
    }
    // Its other levels cannot be carried over unread.
    if (accessPasswordsUnreadable(path)) {
        refuseUnreadable(path);
        return 1;
    }
    // The whole store is loaded, one level changed and everything saved again, which is how the
    // other levels survive.
    AccessPasswordStore store = loadAccessPasswords(path);
    if (clear) {
        store.setHash(*level, std::nullopt);
    } else {
        const QString password = readPassword();
        // Trimming serves this test only: a line of blanks is refused, but " a " is passed on to
        // hashPassword with its spaces.
        if (password.trimmed().isEmpty()) {
            std::fputs("torvin_set_password: an empty password would let an empty entry log in\n", stderr);
            return 1;
        }
        store.setHash(*level, hashPassword(password));
    }
    QString error;
    if (!saveAccessPasswords(path, store, &error)) {
        refuseUnwritable(path, error);
        return 1;
    }
    std::fprintf(stderr, "%s\n", clear ? "password cleared" : "password set");
    return 0;
}
