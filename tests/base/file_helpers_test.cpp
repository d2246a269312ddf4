/*
 * Exercises path splitting, the file and folder checks, whole-file reading, confinement of
 * relative paths and the three save modes against real temporary folders. Failures are produced by
 * the system itself: a lowered file size limit, an immutable folder, a fifo, or a user without
 * read rights. The save tests share a fixture that puts a known earlier file in place, so each can
 * tell whether the old or the new content survived.
 */
#include "base/file_helpers.h"

#include "base/line_reader.h"
#include "support/real_failures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileHelpers, GetParentFolderWithEitherSeparator)
{
    struct Case {
        const char* path;
        const char* parent;
    };
    // The parent is the text before the last separator of either kind, but a path with a single
    // separator has none: "C:\Tool" and "/bin" both give "". A trailing separator counts as the
    // last one, so "/opt/torvin/" gives "/opt/torvin".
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
    // Others may look into the folder, but only its owner may read the file.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
    const QString file = dir.filePath("locked.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Leaves just the owner's write bit, so no class of user has read permission.
    ASSERT_TRUE(f.setPermissions(QFileDevice::WriteOwner));
    const OrdinaryUser notTheOwner;
    // Shows that the file is still visible as a regular file, so the refusal that follows comes
    // from the missing read right and not from a hidden path.
    ASSERT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(FileExists(file));
}

TEST(FileHelpers, WhatIsNotARegularFileIsNeverOpened)
{
    QTemporaryDir dir;
    // Opening a fifo for reading can block, and reading takes its data away from the intended
    // reader, so the helpers have to decide by file type before they open it.
    const FeedingFifo fifo(dir.filePath("fifo"), "[KEY]\r\nvalue\r\n");
    EXPECT_FALSE(FileExists(dir.filePath("fifo")));
    EXPECT_FALSE(ReadWholeFile(dir.filePath("fifo")));
    EXPECT_FALSE(ReadAnsiLines(dir.filePath("fifo")));
    EXPECT_FALSE(fifo.wasRead());
    // A device would be read without end.
    EXPECT_FALSE(ReadWholeFile(QStringLiteral("/dev/null")));
    EXPECT_FALSE(ReadWholeFile(dir.path()));
}

TEST(FileHelpers, PathsNamedByAFileStayInsideTheirFolder)
{
    const struct {
        const char* relative;
        const char* path; // "" when refused
    } cases[] = {
        {"en.png", "/f/en.png"},
        {"lng\\06 LPG.xmx", "/f/lng/06 LPG.xmx"},
        {"./a//b", "/f/a/b"},
        {"", "/f"},
        {"..", ""},
        {"../elsewhere.xmx", ""},
        {"..\\elsewhere.xmx", ""},
        {"lng\\..\\..\\elsewhere.xmx", ""},
        {"lng/../en.png", ""},
        {"/etc/hostname", ""},
        {"\\etc\\hostname", ""},
        {"..a/b..", "/f/..a/b.."},
    };
    for (const auto& c : cases) {
        const std::optional<QString> path = PathInsideFolder(QStringLiteral("/f"), QString::fromLatin1(c.relative));
        EXPECT_EQ(path.value_or(QString()), QString::fromLatin1(c.path)) << c.relative;
    }
}

// Holds one file with known earlier content inside a folder of its own, which lets the tests look
// for leftover temporary files too.
class SaveFileBytesTest : public ::testing::Test {
protected:
    // Opening for writing truncates, so calling this again in a loop resets both content and
    // permissions for the next mode.
    QString earlierFile(QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ReadOther)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Earlier);
        f.close();
        EXPECT_TRUE(f.setPermissions(mode));
        return path;
    }
    QByteArray content() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    static constexpr SaveMode Modes[] = {SaveMode::Atomic, SaveMode::AtomicOwnerOnly, SaveMode::AtomicOrInPlace};
    static inline const QByteArray Earlier = "earlier\r\n";
    static inline const QByteArray New = QByteArray(100, 'n');
    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it.
    const QString path = dir.filePath("file.ini");
};

TEST_F(SaveFileBytesTest, AFullDiskKeepsTheEarlierFile)
{
    for (const SaveMode mode : Modes) {
        SCOPED_TRACE(int(mode));
        earlierFile();
        QString error;
        {
            // The 100 new bytes break the limit of 10, while the 9 earlier bytes lie below it. The
            // inner block ends the limit's lifetime before the checks.
            const FileSizeLimit fullDisk(10);
            EXPECT_FALSE(SaveFileBytes(path, New, &error, mode));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(content(), Earlier);
        // No half-written temporary file may be left beside the original.
        EXPECT_EQ(files(), QStringList {"file.ini"});
    }
}

TEST_F(SaveFileBytesTest, OnlyTheInPlaceModeWritesThroughAFolderThatTakesNoNewFile)
{
    for (const SaveMode mode : Modes) {
        SCOPED_TRACE(int(mode));
        earlierFile();
        // Declared after the earlier file is written, since an immutable folder takes no new file.
        const Immutable folder(dir.path());
        const bool inPlace = mode == SaveMode::AtomicOrInPlace;
        EXPECT_EQ(SaveFileBytes(path, New, nullptr, mode), inPlace);
        EXPECT_EQ(content(), inPlace ? New : Earlier);
    }
    // Without an existing file there is nothing to write through, so even the in-place mode has to
    // fail here.
    QFile::remove(path);
    const Immutable folder(dir.path());
    EXPECT_FALSE(SaveFileBytes(path, New, nullptr, SaveMode::AtomicOrInPlace));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SaveFileBytesTest, OwnerOnlyModeClosesAFileOthersCouldRead)
{
    earlierFile();
    ASSERT_TRUE(SaveFileBytes(path, New, nullptr, SaveMode::AtomicOwnerOnly));
    EXPECT_EQ(content(), New);
    // Keeps the owner, group and other digits. The 0x0700 digit is left out because Qt reports the
    // current user's own rights there, which would upset the comparison.
    const QFileDevice::Permissions ownerGroupOthers(0x7077);
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOthers, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(FileHelpers, EnsureFolderCreatesMissingLevelsAndReportsFailure)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath("one/two");
    // The second call below finds the folder already there, which counts as success.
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
