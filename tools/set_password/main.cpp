// Sets or clears one login password of an installation. The password is read
// from standard input (without echo on a terminal), upper-cased and stored
// only as a salted hash in <root>/bin/access.ini, readable by its owner only.
#include "access/access_passwords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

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
    const bool terminal = isatty(STDIN_FILENO);
    termios saved {};
    if (terminal) {
        std::fputs("Password: ", stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

int usage()
{
    std::fputs("usage: torvin_set_password [--root <install root>] [--clear] full|extended|hidden\n"
               "The password is read from standard input.\n",
               stderr);
    return 2;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString root = QFileInfo(QCoreApplication::applicationDirPath()).dir().absolutePath();
    bool clear = false;
    std::optional<AccessPassword> level;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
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
    AccessPasswordStore store = loadAccessPasswords(path);
    if (clear) {
        store.setHash(*level, std::nullopt);
    } else {
        const QString password = readPassword();
        if (password.trimmed().isEmpty()) {
            std::fputs("torvin_set_password: an empty password would let an empty entry log in\n", stderr);
            return 1;
        }
        store.setHash(*level, hashPassword(password));
    }
    QString error;
    if (!saveAccessPasswords(path, store, &error)) {
        std::fprintf(stderr, "torvin_set_password: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "%s\n", clear ? "password cleared" : "password set");
    return 0;
}
