/*
 * Runs the real password-setting program as a child process and checks its exit code, its messages
 * and the file it leaves. The fixture gives each test its own install folder with a bin inside. A
 * test typically saves a known store there, changes owners or modes, calls runTool and compares
 * the file with the bytes read beforehand. Tests that start the tool as another user run a copy
 * placed where that user can reach it, and they need root.
 */
#include "access/access_passwords.h"

#include "support/real_failures.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TestIterations = 64;
constexpr uid_t AnotherUser = 1234;

// The exit code stays -1 when the tool did not finish in time or was ended by a signal, which sets
// those apart from a refusal by the tool itself. The errors hold all of standard error, where the
// success message "password set" also appears.
struct ToolRun {
    int exitCode = -1;
    QString errors;
};

constexpr uid_t Nobody = 65534;

// The child's own start, before the tool runs: another user, a limit.
using ChildStart = std::function<void()>;

// The tool where every user may reach and run it: the build tree may lie in
// a folder only its owner may enter.
class ReachableTool {
public:
    ReachableTool()
    {
        folder_.setAutoRemove(true);
        const QString copy = path();
        EXPECT_TRUE(folder_.isValid());
        // QTemporaryDir creates the folder with mode 0700; without this another user could not
        // enter it, whatever the copy's own mode.
        EXPECT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TORVIN_SET_PASSWORD_TOOL), copy)) << copy.toStdString();
        EXPECT_EQ(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
    }
    QString path() const { return folder_.filePath(QStringLiteral("torvin_set_password")); }

private:
    // In /tmp, not $TMPDIR, which may lie in the same closed folder.
    QTemporaryDir folder_ {QStringLiteral("/tmp/torvin-tool-XXXXXX")};
};

// Feeds input to the tool as its standard input and waits for it to end. An empty childStart runs
// the built tool in place as the current user; a given one runs the reachable copy, which is
// removed when the function returns.
ToolRun runTool(const QStringList& arguments, const QByteArray& input, const ChildStart& childStart = {})
{
    // Run as another user, the tool must be where that user can reach it.
    std::optional<ReachableTool> reachable;
    if (childStart)
        reachable.emplace();
    QProcess tool;
    // The modifier runs in the child after the fork and before the tool is loaded, so a changed
    // user or limit holds for the tool and not for the test process.
    if (childStart)
        tool.setChildProcessModifier(childStart);
    tool.start(reachable ? reachable->path() : QStringLiteral(TORVIN_SET_PASSWORD_TOOL), arguments);
    tool.write(input);
    // Gives the tool the end of its input; one that reads on after the password would otherwise
    // wait until the timeout.
    tool.closeWriteChannel();
    ToolRun run;
    // A tool ended by a signal also counts as finished, so the exit status is tested before the
    // code is taken.
    if (tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit)
        run.exitCode = tool.exitCode();
    run.errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

AccessPasswordStore threeLevels()
{
    AccessPasswordStore store;
    store.setHash(AccessPassword::FullAccessPassword, hashPassword(QStringLiteral("WRENCHY"), TestIterations));
    store.setHash(AccessPassword::ExtendedAccessPassword, hashPassword(QStringLiteral("GASKT"), TestIterations));
    store.setHash(AccessPassword::HiddenConfigurationsPassword, hashPassword(QStringLiteral("SPROCKT"), TestIterations));
    return store;
}

// A failed ASSERT returns from this helper only: the failure is recorded and the calling test goes
// on.
void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void setOwner(const QString& path, uid_t owner)
{
    // The group is left as it is, since gid_t(-1) tells chown not to change it.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0) << path.toStdString();
}

class SetPasswordToolTest : public ::testing::Test {
protected:
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure is
    // recorded with EXPECT. The root member is already built when this body runs.
    SetPasswordToolTest() { EXPECT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin"))); }

    QString bin() const { return root.filePath(QStringLiteral("bin")); }
    QString path() const { return accessPasswordsPath(root.path()); }

    ScratchFolder root;
};

}

TEST_F(SetPasswordToolTest, SettingOneLevelKeepsTheOtherTwo)
{
    const AccessPasswordStore earlier = threeLevels();
    ASSERT_TRUE(saveAccessPasswords(path(), earlier));
    const ToolRun run = runTool({QStringLiteral("--root"), root.path(), QStringLiteral("hidden")}, "newword\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const AccessPasswordStore now = loadAccessPasswords(path());
    // Hashing the same word again would bring a new salt and another hash, so equal hashes mean
    // the stored values were carried over.
    EXPECT_EQ(now.hash(AccessPassword::FullAccessPassword)->hash, earlier.hash(AccessPassword::FullAccessPassword)->hash);
    EXPECT_EQ(now.hash(AccessPassword::ExtendedAccessPassword)->hash,
              earlier.hash(AccessPassword::ExtendedAccessPassword)->hash);
    // The word was sent as "newword" with a line end and matches "NEWWORD": the line end is not
    // part of the password and letter case does not count.
    EXPECT_TRUE(now.matches(AccessPassword::HiddenConfigurationsPassword, QStringLiteral("NEWWORD")));
}

// A file the login would not trust cannot give its other levels to the new
// file: the tool writes nothing and says which file or folder, its mode and
// what to do.
TEST_F(SetPasswordToolTest, AFileOrFolderOthersCouldHaveChangedIsRefusedAndLeftAsItWas)
{
    // The arrange step spoils a good install; named is the path the message must contain and shown
    // the mode or owner it must report.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool needsRoot;
        bool fileThere;
        QString named;
        QString shown;
    };
    // The file or folder at fault must be named, not just the install: mode 0660 on the file names
    // the file, while 0757 on bin names bin. The case without a file shows that an open folder is
    // refused even when there are no other levels to keep.
    const QList<Case> cases {
        {"a file its group may write", [&] { setMode(path(), 0660); }, false, true, path(), "mode 0660"},
        {"a file anyone may write", [&] { setMode(path(), 0646); }, false, true, path(), "mode 0646"},
        {"a file of another ordinary user", [&] { setOwner(path(), AnotherUser); }, true, true, path(),
         "owner uid 1234"},
        {"a folder anyone may write", [&] { setMode(bin(), 0757); }, false, true, bin(), "mode 0757"},
        {"a folder anyone may write, no file yet", [&] { QFile::remove(path()); setMode(bin(), 0777); }, false, false,
         bin(), "mode 0777"},
        {"a folder of another ordinary user", [&] { setOwner(bin(), AnotherUser); }, true, true, bin(),
         "owner uid 1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;
        // Puts the folder right before saving, as the case before may have left it open or with
        // another owner.
        setMode(bin(), 0755);
        setOwner(bin(), geteuid());
        QFile::remove(path());
        ASSERT_TRUE(saveAccessPasswords(path(), threeLevels()));
        c.arrange();
        // Read after arrange, so it is what the tool finds, and the comparison below shows only
        // the tool's own changes.
        const QByteArray before = ScratchFolder::readBytes(path());
        const ToolRun run = runTool({QStringLiteral("--root"), root.path(), QStringLiteral("hidden")}, "newword\n");
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(c.named)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.shown)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Nothing was written"))) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("password set"))) << run.errors.toStdString();
        EXPECT_EQ(QFile::exists(path()), c.fileThere);
        EXPECT_EQ(ScratchFolder::readBytes(path()), before);
        // Hidden files are counted too, so a temporary file left behind under a dotted name would
        // also show.
        EXPECT_EQ(QDir(bin()).entryList(QDir::Files | QDir::Hidden).size(), c.fileThere ? 1 : 0);
    }
    setMode(bin(), 0755);
    setOwner(bin(), geteuid());
}

// The README's way, followed as the user who owns the install or with sudo
// on an install of root's: the password opens its level in the program of
// the user who runs it.
TEST_F(SetPasswordToolTest, APasswordSetByTheFoldersOwnerOpensItsLevelForTheUserOfTheProgram)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's run needs root to make";
    // The child runs as another user, who must be able to pass through the install folder to reach
    // bin.
    setMode(root.path(), 0755);
    const struct {
        const char* name;
        uid_t folderOwner;
        ChildStart asWhom;
    } cases[] {
        {"set with sudo on root's install", 0, {}},
        {"set by the user on his own install", Nobody, [] {
             // The group is changed first, because after setuid the process no longer has the
             // right to change it. Exit code 99 tells a failed switch from the tool's own 0 or 1.
             if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                 _exit(99);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so the owner seen below belongs to a newly written
        // one.
        QFile::remove(path());
        setOwner(bin(), c.folderOwner);
        const ToolRun run = runTool({QStringLiteral("--root"), root.path(), QStringLiteral("full")}, "wrenchy\n", c.asWhom);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("password set"))) << run.errors.toStdString();
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &written), 0);
        EXPECT_EQ(written.st_uid, c.folderOwner);
        // The mask 022 holds the write bits of group and others: 0644 gives 0, while 0664 would
        // give 020.
        EXPECT_EQ(written.st_mode & 022, 0u) << "no one but its owner changes it";
        // Made only after the run and the stat, and gone at the end of the round, so the next
        // round can again remove the file and change owners as root.
        const OrdinaryUser programUser;
        EXPECT_EQ(accessPasswordsTrust(path()), PasswordFileTrust::Trusted);
        EXPECT_FALSE(accessPasswordsUnreadable(path()));
        EXPECT_TRUE(loadAccessPasswords(path()).matches(AccessPassword::FullAccessPassword, QStringLiteral("WRENCHY")));
    }
    setOwner(bin(), geteuid());
}

// Without sudo on root's install the tool says what stands in the way.
TEST_F(SetPasswordToolTest, AUserWhoseFolderTakesNoFileIsToldToSetItAsItsOwnerAndNothingIsWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's run needs root to make";
    setMode(root.path(), 0755);
    // The folder belongs to root and the child runs as Nobody, so the child cannot create a file
    // there.
    setOwner(bin(), 0);
    const ToolRun run = runTool({QStringLiteral("--root"), root.path(), QStringLiteral("full")}, "wrenchy\n", [] {
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(99);
    });
    // Exactly 1 means the tool started and refused by itself; 99 would be a failed change of user
    // and -1 a crash or a timeout.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(bin() + QStringLiteral(" (mode 0755, owner uid 0) takes no file from you")))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("with sudo"))) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("password set"))) << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(path()));
    setOwner(bin(), geteuid());
}

// Root's file only root may read cannot give its other levels to the new
// file: the tool says it cannot read it and the one way that works there.
TEST_F(SetPasswordToolTest, AFileTheUserCannotReadIsNamedWithTheWayToSetItAgain)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's run needs root to make";
    setMode(root.path(), 0755);
    // The file is root's in both cases and only the folder's owner differs, yet the advice changes
    // with it: sudo in root's folder, the user himself in his own.
    const struct {
        const char* name;
        uid_t folderOwner;
        QString way;
    } cases[] {
        {"in root's folder", 0, "Set the password with sudo"},
        {"in the user's own folder", Nobody, "set the password as its owner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setOwner(bin(), 0);
        QFile::remove(path());
        ASSERT_TRUE(saveAccessPasswords(path(), threeLevels()));
        // Narrowed to 0600 so that the child, who is not the owner, cannot read it.
        setMode(path(), 0600);
        // Comes after the save, so the file keeps root as its owner inside a folder that may now
        // belong to the user.
        setOwner(bin(), c.folderOwner);
        const QByteArray before = ScratchFolder::readBytes(path());
        const ToolRun run = runTool({QStringLiteral("--root"), root.path(), QStringLiteral("full")}, "wrenchy\n", [] {
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(99);
        });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(path() + QStringLiteral(" (mode 0600, owner uid 0) cannot be read by you")))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.way)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Nothing was written"))) << run.errors.toStdString();
        EXPECT_EQ(ScratchFolder::readBytes(path()), before);
    }
    setOwner(bin(), geteuid());
}

// A file-size limit fails the write: the tool says so and the file stays.
TEST_F(SetPasswordToolTest, AWriteCutByAFileSizeLimitIsSaidAndLeavesTheFileAsItWas)
{
    ASSERT_TRUE(saveAccessPasswords(path(), threeLevels()));
    const QByteArray before = ScratchFolder::readBytes(path());
    const ToolRun run = runTool({QStringLiteral("--root"), root.path(), QStringLiteral("hidden")}, "newword\n", [] {
        // The limit is 64 bytes, soft and hard. "FullAccessPassword=" and
        // "ExtendedAccessPassword=" already take 42 of them, so with the hashes the new file
        // cannot fit.
        const rlimit limit {64, 64};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(99);
    });
    // Going over the limit raises SIGXFSZ, which ends a process by default and would leave -1
    // here. A 1 shows that the tool outlived the signal and reported the failed write.
    EXPECT_EQ(run.exitCode, 1) << "ended by the limit's signal, or " << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(path())) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Nothing was written"))) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("password set"))) << run.errors.toStdString();
    EXPECT_EQ(ScratchFolder::readBytes(path()), before);
    // Just the old file remains in bin, so the cut write left no partial file beside it.
    EXPECT_EQ(QDir(bin()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
