/*
 * Gathers facts about the running system: a version record, a locale text and the names of running
 * processes. The record's numbers come from the kernel version; its name comes from the edition
 * table on Windows and from Qt's product name elsewhere. Process names are read from the numbered
 * folders of a process table, with several sources tried for each process.
 */
#include "base/system_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>

namespace {

struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int build = 0;
};

// The leading numbers of a kernel version such as "6.1.0-18-amd64" or
// "10.0.19045".
VersionNumbers kernelVersionNumbers()
{
    // Only the first number is required. A missing one is captured as empty text, which toInt
    // turns into 0, so "6" gives 6, 0, 0.
    static const QRegularExpression leadingNumbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leadingNumbers.match(QSysInfo::kernelVersion());
    VersionNumbers numbers;
    if (match.hasMatch()) {
        numbers.major = match.captured(1).toInt();
        numbers.minor = match.captured(2).toInt();
        numbers.build = match.captured(3).toInt();
    }
    return numbers;
}

QString nameOfThisSystem(const VersionNumbers& numbers)
{
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows) {
        const QOperatingSystemVersion os = QOperatingSystemVersion::current();
        return WindowsEditionName(2, os.majorVersion(), os.minorVersion()).value_or(QStringLiteral("Windows NT"));
    }
    const QString product = QSysInfo::prettyProductName();
    // An old Windows name must not come out of this branch, since callers of IsOldWindowsName
    // would take the system for one of those. The kernel type and major number stand in, such as
    // "linux 6".
    if (product.isEmpty() || IsOldWindowsName(product))
        return QSysInfo::kernelType() + QLatin1Char(' ') + QString::number(numbers.major);
    return product;
}

// The executable's file name: from the link to it where the process is ours
// to look at, else the first word of its command line, else its short name.
QString processImageName(const QString& processFolder)
{
    const QString target = QFileInfo(processFolder + QStringLiteral("/exe")).symLinkTarget();
    if (!target.isEmpty()) {
        QString name = QFileInfo(target).fileName();
        // Linux adds this ending to the link's target when the executable was removed or replaced
        // while the process runs; it is no part of the file name.
        const QLatin1String deleted(" (deleted)");
        if (name.endsWith(deleted))
            name.chop(deleted.size());
        return name;
    }
    QFile commandLine(processFolder + QStringLiteral("/cmdline"));
    if (commandLine.open(QIODevice::ReadOnly)) {
        // The arguments are separated by zero bytes, so the first piece is the program. Kernel
        // threads have an empty command line and go on to the short name.
        const QByteArray program = commandLine.readAll().split('\0').value(0);
        if (!program.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(program)).fileName();
    }
    // The last resort, because Linux cuts this name to 15 characters. Trimming removes its line
    // end.
    QFile shortName(processFolder + QStringLiteral("/comm"));
    if (shortName.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(shortName.readAll()).trimmed();
    return QString();
}

} // namespace

std::optional<QString> WindowsEditionName(std::int32_t platformId, int major, int minor)
{
    switch (platformId) {
    case 0:
        return QStringLiteral("Win32s on Windows 3.1");
    case 1:
        // Within this platform the minor number alone decides; one that is neither 0 nor 90 counts
        // as Windows 98.
        if (minor == 0)
            return QStringLiteral("Windows 95");
        if (minor == 90)
            return QStringLiteral("Windows ME");
        return QStringLiteral("Windows 98");
    case 2:
        if (major == 3)
            return QStringLiteral("Windows NT 3.5");
        if (major == 4)
            return QStringLiteral("Windows NT 4.0");
        if (major == 5 && minor == 0)
            return QStringLiteral("Windows 2000");
        if (major == 5 && minor == 1)
            return QStringLiteral("Windows XP");
        if (major == 5 && minor == 2)
            return QStringLiteral("Windows Server 2003");
        if (major == 6 && minor == 0)
            return QStringLiteral("Windows Vista/Server 2008");
        if (major == 6 && minor == 1)
            return QStringLiteral("Windows 7/Server 2008 R2");
        if (major == 6 && minor == 2)
            return QStringLiteral("Windows 8/Server 2012 R2");
        // Versions outside the table, such as 10.0, get the family name, so platform 2 never comes
        // back without a value.
        return QStringLiteral("Windows NT");
    default:
        return std::nullopt;
    }
}

bool IsOldWindowsName(const QString& name)
{
    return name == QLatin1String("Windows 95") || name == QLatin1String("Windows 98")
        || name == QLatin1String("Win32s on Windows 3.1") || name == QLatin1String("Windows 3.x");
}

void GetWindowsVersionName(WindowsVersionRecord& info)
{
    const VersionNumbers numbers = kernelVersionNumbers();
    info.PlatformId = 2;
    info.Name = nameOfThisSystem(numbers);
    info.Version = QString::number(numbers.major) + QLatin1Char('.') + QString::number(numbers.minor);
    // Cleared so that a record filled before keeps no old text.
    info.ServicePack = QString();
    // 19045 passes unchanged, while 70000 would become 4464.
    info.Build = QString::number(numbers.build & 0xFFFF);
}

QString GetLocaleText(LocaleItem item, const QLocale& locale)
{
    switch (item) {
    case LocaleItem::DecimalSeparator:
        return locale.decimalPoint();
    }
    return QString();
}

QStringList GetProcessNames(const QString& procRoot)
{
    const QDir proc(procRoot);
    // This list lacks even the closing empty text, which tells a missing table from one that gave
    // no names.
    if (!proc.exists())
        return {};
    QList<qint64> ids;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        // Skips folders that belong to no process, such as "self" or "sys".
        if (numeric && id >= 0)
            ids.append(id);
    }
    // The folder listing is sorted as text, which puts "10" before "9"; the numbers restore
    // process-id order.
    std::sort(ids.begin(), ids.end());
    QStringList names;
    for (qint64 id : ids) {
        const QString name = processImageName(proc.filePath(QString::number(id)));
        // A process that ended while the table was read has no name left.
        if (!name.isEmpty())
            names.append(name);
    }
    names.append(QString());
    return names;
}
