#include "base/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileHelpers, GetParentFolderWithEitherSeparator)
{
    struct Case {
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {"C:\\Programs\\Tool", "C:\\Programs"},
        {"C:\\Tool", ""},
        {"Tool", ""},
        {"", ""},
        {"C:\\Programs\\Tool\\", "C:\\Programs\\Tool"},
        {"/opt/torvin/bin", "/opt/torvin"},
        {"/opt/torvin/", "/opt/torvin"},
        {"/bin", ""},
        {"opt/bin", ""},
        {"/opt\\torvin/bin", "/opt\\torvin"},
        {"\\\\", "\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetParentFolder(QString::fromLatin1(c.path)), QString::fromLatin1(c.parent)) << c.path;
}

TEST(FileHelpers, FilesAndFoldersAreToldApart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.filePath("missing")));
    EXPECT_FALSE(FileExists(QString()));

    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir.filePath("missing")));
    EXPECT_FALSE(FolderExists(QString()));
}

TEST(FileHelpers, UnreadableFileDoesNotExistForReading)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("locked.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::WriteOwner));
    if (QFile(file).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    EXPECT_FALSE(FileExists(file));
}

TEST(FileHelpers, EnsureFolderCreatesMissingLevelsAndReportsFailure)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath("one/two");
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(FolderExists(nested));
    EXPECT_TRUE(EnsureFolder(nested));

    const QString file = dir.filePath("plain");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(EnsureFolder(file + "/below"));
    EXPECT_FALSE(EnsureFolder(file));
    EXPECT_FALSE(EnsureFolder(QString()));
}
