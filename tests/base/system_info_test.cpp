/*
 * Checks how the running system is described: edition names from version numbers, the decimal
 * separator of a locale, and the names of running processes. The process test builds a small
 * process table in a temporary folder, with one folder per process id, so each source of a name
 * can be tried alone. Other tests ask the real system and check just what holds on any machine.
 */
#include "base/system_info.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

TEST(SystemInfo, WindowsEditionNameTable)
{
    struct Case {
        int platform, major, minor;
        const char* name; // nullptr: no name
    };
    // Platform 2 falls back to "Windows NT" for versions without a name of their own, such as 6.3
    // and 10.0. An unknown platform gives no name at all.
    const Case cases[] = {
        {0, 1, 2, "Win32s on Windows 3.1"},
        {1, 4, 0, "Windows 95"},
        {1, 4, 90, "Windows ME"},
        {1, 4, 10, "Windows 98"},
        {2, 3, 51, "Windows NT 3.5"},
        {2, 4, 0, "Windows NT 4.0"},
        {2, 5, 0, "Windows 2000"},
        {2, 5, 1, "Windows XP"},
        {2, 5, 2, "Windows Server 2003"},
        {2, 6, 0, "Windows Vista/Server 2008"},
        {2, 6, 1, "Windows 7/Server 2008 R2"},
        {2, 6, 2, "Windows 8/Server 2012 R2"},
        {2, 6, 3, "Windows NT"},
        {2, 10, 0, "Windows NT"},
        {3, 10, 0, nullptr},
        {-1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> name = WindowsEditionName(c.platform, c.major, c.minor);
        if (c.name == nullptr)
            EXPECT_FALSE(name.has_value()) << c.platform;
        else
            EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(SystemInfo, OldWindowsNames)
{
    for (const char* name : {"Windows 95", "Windows 98", "Win32s on Windows 3.1", "Windows 3.x"})
        EXPECT_TRUE(IsOldWindowsName(QString::fromLatin1(name))) << name;
    // The match is exact and case-sensitive, so "windows 95" does not count.
    for (const char* name : {"Windows ME", "Windows NT", "windows 95", "", "Debian GNU/Linux 12 (bookworm)"})
        EXPECT_FALSE(IsOldWindowsName(QString::fromLatin1(name))) << name;
}

TEST(SystemInfo, ThisSystemIsNeverAnOldWindows)
{
    WindowsVersionRecord info;
    GetWindowsVersionName(info);
    EXPECT_EQ(info.PlatformId, 2);
    EXPECT_FALSE(info.Name.isEmpty());
    EXPECT_FALSE(IsOldWindowsName(info.Name));
    EXPECT_TRUE(info.Version.contains('.'));
    bool numeric = false;
    // The conversion gives 0 for text that is no number, which would pass this limit, so the flag
    // it sets is checked next.
    EXPECT_LE(info.Build.toInt(&numeric), 0xFFFF);
    EXPECT_TRUE(numeric);
}

TEST(SystemInfo, DecimalSeparatorFollowsTheLocale)
{
    EXPECT_EQ(GetLocaleText(LocaleItem::DecimalSeparator, QLocale(QLocale::German, QLocale::Germany)), ",");
    EXPECT_EQ(GetLocaleText(LocaleItem::DecimalSeparator, QLocale::c()), ".");
    EXPECT_FALSE(GetLocaleText(LocaleItem::DecimalSeparator).isEmpty());
}

namespace {
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failed assertion leaves just this helper, and the test that called it goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}
}

TEST(SystemInfo, ProcessNamesFromAProcessTable)
{
    QTemporaryDir proc;
    QDir root(proc.path());
    for (const char* id : {"10", "2", "300", "self", "4", "7"})
        ASSERT_TRUE(root.mkdir(id));
    // 2: a link to the executable wins over the rest
    ASSERT_TRUE(QFile::link("/opt/torvin/bin/Nostrel", proc.filePath("2/exe")));
    // The explicit length keeps the zero bytes that separate and end the arguments in a command
    // line.
    writeFile(proc.filePath("2/cmdline"), QByteArray("other\0", 6));
    // 7: an executable replaced while it runs keeps its own name
    ASSERT_TRUE(QFile::link("/opt/torvin/bin/Vestrel (deleted)", proc.filePath("7/exe")));
    // 4: the first word of the command line
    writeFile(proc.filePath("4/cmdline"), QByteArray("/usr/bin/TorvinOBD\0-x\0", 22));
    writeFile(proc.filePath("4/comm"), "TorvinOBD\n");
    // 10: a kernel thread has only its short name
    writeFile(proc.filePath("10/cmdline"), QByteArray());
    writeFile(proc.filePath("10/comm"), "kworker/0:1\n");
    // 300 ended while the table was read: nothing left to name it by
    writeFile(proc.filePath("self/comm"), "ignored\n");

    // Names come in numeric order of the ids, so 10 follows 7, and "self" is passed over because
    // it is no number. The list ends with an empty entry, as the test of the real process table
    // also expects.
    EXPECT_EQ(GetProcessNames(proc.path()), (QStringList{"Nostrel", "TorvinOBD", "Vestrel", "kworker/0:1", ""}));
    EXPECT_TRUE(GetProcessNames(proc.filePath("missing")).isEmpty());
}

TEST(SystemInfo, RunningProcessesIncludeThisTest)
{
    const QStringList names = GetProcessNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), QString());
    // Takes this process's name from its own executable link, so the check does not depend on what
    // the test program is called.
    const QString self = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(getpid()))).fileName();
    EXPECT_TRUE(names.contains(self)) << self.toStdString();
}
