/*
 * Checks where the data folder ends up at start and what is copied into it, using a real temporary
 * folder tree. SetUp derives the paths from install/bin, each test arranges the surroundings, and
 * PrepareDataFolder then changes paths.DataFolder in place for the checks to read. A usable
 * documents folder leads to VEP_Data inside it; otherwise the Data folder under the install root
 * is used.
 */
#include "startup/data_folder.h"

#include "editions/edition.h"
#include "startup/startup_paths.h"

#include "support/real_failures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// <tmp>/install/bin is the program folder; <tmp>/Mar_Lix/DATA the older
// program's data; <tmp>/Documents the documents folder.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so nothing is
        // written to paths built on a folder that does not exist.
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("install/bin"));
        paths = BuildStartupPaths(makeFirstEdition(), dir.filePath(QStringLiteral("install/bin")));
    }
    void write(const QString& path, const QByteArray& content)
    {
        // QFile does not create parent folders, so they are made first. This lets a test write
        // straight into a tree such as Mar_Lix/DATA.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        // The marker text keeps an absent file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }

    QTemporaryDir dir;
    StartupPaths paths;
};

TEST_F(DataFolderTest, WithoutDocumentsFolderUsesTheRootDataFolder)
{
    PrepareDataFolder(paths, std::nullopt);
    // The trailing slash is part of the result: file names are appended to DataFolder directly, as
    // the copy test does.
    EXPECT_EQ(paths.DataFolder, dir.filePath(QStringLiteral("install/Data/")));
    EXPECT_TRUE(QDir(paths.DataFolder).exists());
}

TEST_F(DataFolderTest, DocumentsFolderGetsVepData)
{
    QDir().mkpath(documents());
    PrepareDataFolder(paths, documents());
    EXPECT_EQ(paths.DataFolder, documents() + QStringLiteral("/VEP_Data/"));
    EXPECT_TRUE(QDir(paths.DataFolder).exists());
    // The manufacturer list stays under the install root.
    EXPECT_EQ(paths.ManufacturerListPath, dir.filePath(QStringLiteral("install/Data/Costruttori.txt")));
}

TEST_F(DataFolderTest, OlderProgramDataIsCopiedWithoutOverwriting)
{
    const QString older = dir.filePath(QStringLiteral("Mar_Lix/DATA"));
    write(older + QStringLiteral("/old.cmx"), "old");
    write(older + QStringLiteral("/both.cmx"), "from the older program");
    write(older + QStringLiteral("/sub/deep.cmx"), "folders are not copied");
    write(documents() + QStringLiteral("/VEP_Data/both.cmx"), "mine");
    PrepareDataFolder(paths, documents());
    // old.cmx exists only on the older side and is copied; both.cmx exists on both sides, and the
    // newer program's content has to survive.
    EXPECT_EQ(read(paths.DataFolder + QStringLiteral("old.cmx")), "old");
    EXPECT_EQ(read(paths.DataFolder + QStringLiteral("both.cmx")), "mine");
    EXPECT_FALSE(QFile::exists(paths.DataFolder + QStringLiteral("sub")));
    // Tried at every start: a file the user deleted comes back, changes stay.
    write(paths.DataFolder + QStringLiteral("old.cmx"), "changed");
    // The second call gets paths that the first one already changed and must still arrive at the
    // same folder.
    PrepareDataFolder(paths, documents());
    EXPECT_EQ(read(paths.DataFolder + QStringLiteral("old.cmx")), "changed");
}

TEST_F(DataFolderTest, UnusableDocumentsFolderDoesNotStopTheStart)
{
    // A file where the folder should be: the install root's data folder takes its place.
    write(documents() + QStringLiteral("/VEP_Data"), "not a folder");
    write(dir.filePath(QStringLiteral("Mar_Lix/DATA/old.cmx")), "old");
    PrepareDataFolder(paths, documents());
    EXPECT_EQ(paths.DataFolder, dir.filePath(QStringLiteral("install/Data/")));
    EXPECT_TRUE(QDir(paths.DataFolder).exists());
    EXPECT_EQ(read(documents() + QStringLiteral("/VEP_Data")), "not a folder");
}

TEST_F(DataFolderTest, DocumentsFolderWithoutWriteAccessGivesTheRootDataFolder)
{
    QDir().mkpath(documents());
    {
        // The inner block ends the guard right after the call, so that the checks and the removal
        // of the temporary folder run without it.
        const Immutable takesNoFolder(documents());
        PrepareDataFolder(paths, documents());
    }
    EXPECT_EQ(paths.DataFolder, dir.filePath(QStringLiteral("install/Data/")));
    EXPECT_TRUE(QDir(paths.DataFolder).exists());
    EXPECT_FALSE(QDir(documents() + QStringLiteral("/VEP_Data")).exists());
}

} // namespace
