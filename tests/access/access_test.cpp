/*
 * Checks how a login entry becomes an access level, how password hashes are stored and parsed, and
 * when the password file is accepted. The login tests run entries through ApplyLoginEntry against
 * a store built in memory, while the file tests save a store, alter the modes or owners around it
 * and load it again. A refused file shows up as an empty store, and an empty store leaves only the
 * standard level. Cases that need another owner are skipped unless the tests run as root. The last
 * test joins the parts through LoginWithEntry, from the saved file to the refilled lists.
 */
#include "access/access_passwords.h"
#include "editions/edition.h"
#include "shell/login.h"
#include "forms/shell_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/real_failures.h"
#include "support/recording_prompts.h"
#include "forms/frm_vepcommutazione_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t NobodyUser = 65534;
// Needs no account on the machine, since chown takes a bare number; it only has to differ from the
// user running the tests.
constexpr uid_t AnotherUser = 1234;

// Few iterations keep the tests quick; the rule is the same.
constexpr int TestIterations = 64;

// Passwords the tests set for their own installation only.
const QString FullWord = QStringLiteral("WRENCHY");
const QString ExtendedWord = QStringLiteral("GASKT");
const QString HiddenWord = QStringLiteral("SPROCKT");

// Hashes the words anew on each call. The salt differs each time, so two stores from here open for
// the same words but do not hold equal hashes.
AccessPasswordStore testStore()
{
    AccessPasswordStore store;
    store.setHash(AccessPassword::FullAccessPassword, hashPassword(FullWord, TestIterations));
    store.setHash(AccessPassword::ExtendedAccessPassword, hashPassword(ExtendedWord, TestIterations));
    store.setHash(AccessPassword::HiddenConfigurationsPassword, hashPassword(HiddenWord, TestIterations));
    return store;
}

// One entry and the state expected after it. The hidden field is -1 when hidden configurations are
// shown and 0 when they are not.
struct LoginStep {
    QString entry;
    qint32 level;
    qint16 hidden;
};

class LoginTest : public ::testing::Test {
protected:
    LoginTest() : store(testStore()) {}

    void enter(const QString& entry) { ApplyLoginEntry(shell, store, entry); }

    AccessPasswordStore store;
    ShellData shell;
};

}

TEST_F(LoginTest, SequencesOfEntriesGiveTheLevelsOfTheRule)
{
    // The steps of a case run on one shell, so a later step starts from the level the earlier one
    // left.
    struct Case {
        const char* name;
        QList<LoginStep> steps;
    };
    // The levels are written as numbers, so a changed constant fails here too: 4420 is full, 4386
    // extended, 4369 standard. The hidden word changes the flag but not the level: after a full
    // login the shell stays at 4420, and from a new shell it stays at 4369, with the flag at -1
    // both times. An entry that matches nothing resets both, to 4369 and 0.
    const QList<Case> cases {
        {"full password in lower case", {{FullWord.toLower(), 4420, -1}}},
        {"extended password in mixed case", {{QStringLiteral("GaSkT"), 4386, -1}}},
        {"hidden configurations after a full login keep 4420",
         {{FullWord, 4420, -1}, {HiddenWord, 4420, -1}}},
        {"hidden configurations alone keep the standard level", {{HiddenWord, 4369, -1}}},
        {"empty entry logs out", {{FullWord, 4420, -1}, {QString(), 4369, 0}}},
        {"wrong entry logs out", {{ExtendedWord, 4386, -1}, {QStringLiteral("WRONG"), 4369, 0}}},
        {"blanks are not trimmed", {{FullWord + QLatin1Char(' '), 4369, 0}}},
        {"extended after full lowers to 4386", {{FullWord, 4420, -1}, {ExtendedWord, 4386, -1}}},
    };
    for (const Case& c : cases) {
        // A new shell for each case keeps one case's level from reaching the next; the fixture's
        // own shell is not used here.
        ShellData fresh;
        for (const LoginStep& step : c.steps) {
            ApplyLoginEntry(fresh, store, step.entry);
            EXPECT_EQ(fresh.AccessLevel, step.level) << c.name << " / " << step.entry.toStdString();
            EXPECT_EQ(fresh.ShowHiddenConfigurations, step.hidden) << c.name;
        }
    }
}

TEST_F(LoginTest, TheFirstMatchingPasswordWinsWhenTwoAreEqual)
{
    // Puts the full word under the extended level as well, so both hashes match the entry. Full
    // comes out only if that password is tried first; the other order would give the lower level.
    store.setHash(AccessPassword::ExtendedAccessPassword, hashPassword(FullWord, TestIterations));
    EXPECT_EQ(ApplyLoginEntry(shell, store, FullWord), LoginOutcome::Full);
    EXPECT_EQ(shell.AccessLevel, AccessLevelFull);
}

TEST(LoginWithoutPasswords, OnlyTheStandardLevelIsReachable)
{
    const AccessPasswordStore none;
    ShellData shell;
    // Starts from full access with the flag set, so the first entry has to lower both. From a
    // standard shell the checks would hold even if ApplyLoginEntry did nothing.
    shell.AccessLevel = AccessLevelFull;
    shell.ShowHiddenConfigurations = -1;
    for (const QString& entry : {QString(), QStringLiteral("ANYTHING"), QStringLiteral(" ")}) {
        EXPECT_EQ(ApplyLoginEntry(shell, none, entry), LoginOutcome::Standard);
        EXPECT_EQ(shell.AccessLevel, AccessLevelStandard);
        EXPECT_EQ(shell.ShowHiddenConfigurations, 0);
    }
}

TEST(PasswordHashes, SaltedHashesDifferAndMatchOnlyTheirWord)
{
    const PasswordHash a = hashPassword(FullWord, TestIterations);
    const PasswordHash b = hashPassword(FullWord, TestIterations);
    // The same word hashed twice gets two salts, and therefore two hashes, so equal passwords
    // cannot be recognised by comparing stored values.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    // Letter case is ignored but length is not: "wrenchy" matches, while the first six letters,
    // "WRENCH", do not.
    EXPECT_TRUE(passwordMatches(a, FullWord.toLower()));
    EXPECT_FALSE(passwordMatches(a, FullWord.left(6)));
    EXPECT_FALSE(passwordMatches(a, QString()));
}

TEST(PasswordHashes, MalformedStoredTextsAreRejected)
{
    const QString good = hashPassword(FullWord, TestIterations).toText();
    // Must hold before the split below: parts[2] and parts[3] are indexed without a check, and a
    // text with fewer fields would be read past its end.
    ASSERT_TRUE(PasswordHash::fromText(good));
    const QStringList parts = good.split(':');
    // Apart from the empty text and the two-field one, each entry keeps the good fields and spoils
    // one, so the refusal can be traced to that field. The count 1000001 is just one above the
    // value that the next test expects to be read.
    for (const QString& bad : {
             QString(),
             QStringLiteral("plain:WRENCHY"),
             QStringLiteral("md5:10:") + parts[2] + ':' + parts[3],
             parts[0] + QStringLiteral(":0:") + parts[2] + ':' + parts[3],
             parts[0] + QStringLiteral(":99999999:") + parts[2] + ':' + parts[3],
             parts[0] + QStringLiteral(":1000001:") + parts[2] + ':' + parts[3],
             parts[0] + ':' + parts[1] + QStringLiteral(":!!:") + parts[3],
             parts[0] + ':' + parts[1] + ':' + parts[2] + QStringLiteral(":AAAA"),
         })
        EXPECT_FALSE(PasswordHash::fromText(bad)) << bad.toStdString();
}

TEST(PasswordHashes, AStoredCountUpToTwentyTimesTheDefaultIsRead)
{
    const QStringList parts = hashPassword(FullWord, TestIterations).toText().split(':');
    // The hash was made with 64 iterations, so under this count it no longer fits its word. That
    // does not matter here, as fromText only parses and no password is matched.
    const std::optional<PasswordHash> read = PasswordHash::fromText(parts[0] + QStringLiteral(":1000000:") + parts[2] + ':' + parts[3]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->iterations, 1'000'000);
}

TEST(PasswordHashes, ConstantTimeCompareNeedsEqualLengthAndBytes)
{
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
    // Two empty arrays count as equal, so a caller that must refuse a missing value has to test
    // for that itself.
    EXPECT_TRUE(constantTimeEquals(QByteArray(), QByteArray()));
}

// Root's file is read by the program of every user; anyone else's only by
// its owner.
QFileDevice::Permissions othersMayRead()
{
    return geteuid() == 0 ? QFileDevice::ReadGroup | QFileDevice::ReadOther : QFileDevice::Permissions();
}

// Root's file is read by the program of every user (0644); an ordinary
// user's only by him (0600). No one but the owner may change either.
TEST(PasswordFile, HoldsNoPasswordInTheClearAndOnlyItsOwnerMayChangeIt)
{
    const struct {
        const char* name;
        bool byRoot;
        mode_t mode;
    } cases[] {
        {"written by root", true, 0644},
        {"written by an ordinary user", false, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by an ordinary user, only the second case remains.
        if (c.byRoot && geteuid() != 0)
            continue; // root's file needs root to write
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        const QString path = accessPasswordsPath(root.path());
        EXPECT_EQ(path, root.filePath("bin/access.ini"));
        // QTemporaryDir makes its folder with mode 0700, which another user cannot pass through.
        // Opening it to 0755 and giving bin to that user lets the save below create its file
        // there.
        if (!c.byRoot && geteuid() == 0) {
            // The ordinary user's own install.
            ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
            ASSERT_EQ(::chown(QFile::encodeName(root.filePath("bin")).constData(), NobodyUser, NobodyUser), 0);
        }
        {
            // The block ends OrdinaryUser before the file is examined, so the stat and the read
            // that follow run as the user who started the test.
            std::optional<OrdinaryUser> ordinary;
            if (!c.byRoot)
                ordinary.emplace();
            ASSERT_TRUE(saveAccessPasswords(path, testStore()));
        }
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
        // The mask drops the file-type bits and keeps the permission bits with setuid, setgid and
        // sticky: a regular file's 0100644 becomes 0644.
        EXPECT_EQ(written.st_mode & 07777, c.mode) << std::oct << (written.st_mode & 07777);

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Looks for each word as set, in lower case and in base64, since a merely encoded password
        // would be as readable as a plain one.
        for (const QString& word : {FullWord, ExtendedWord, HiddenWord}) {
            EXPECT_FALSE(text.contains(word.toLatin1()));
            EXPECT_FALSE(text.contains(word.toLower().toLatin1()));
            EXPECT_FALSE(text.contains(word.toLatin1().toBase64()));
        }
        // Declared after root, so it is destroyed first and the temporary folder is removed once
        // OrdinaryUser has ended.
        std::optional<OrdinaryUser> ordinary;
        if (!c.byRoot)
            ordinary.emplace();
        const AccessPasswordStore loaded = loadAccessPasswords(path);
        ShellData shell;
        ApplyLoginEntry(shell, loaded, ExtendedWord.toLower());
        EXPECT_EQ(shell.AccessLevel, AccessLevelAdvanced);
    }
}

// Whoever may change any folder on the way to the file could put another
// file there: every folder from the file's own up to "/" is judged, with a
// sticky folder (as /tmp) allowed above the file's own.
TEST(PasswordFile, EveryFolderFromTheFilesOwnUpToTheRootIsJudged)
{
    QTemporaryDir scratch;
    const QString install = QDir(scratch.path()).filePath("install");
    const QString bin = QDir(install).filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString path = accessPasswordsPath(install);
    // ASSERT_EQ returns without a value on failure, so it needs a function returning void, as this
    // lambda does.
    const auto setMode = [](const QString& folder, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0) << folder.toStdString();
    };
    // The same mode is judged by place: 01777 on install is accepted, but on bin, the file's own
    // folder, it is not. Without the sticky bit, 0777 on install is refused, and so is 0775, where
    // only the group may write.
    const struct {
        const char* name;
        QString folder;
        mode_t mode;
        uid_t owner; // uid_t(-1): left as it is
        bool trusted;
    } cases[] {
        {"every folder the owner's alone", install, 0755, uid_t(-1), true},
        {"a folder above bin anyone may write", install, 0777, uid_t(-1), false},
        {"a folder above bin its group may write", install, 0775, uid_t(-1), false},
        {"a folder two above bin anyone may write", scratch.path(), 0777, uid_t(-1), false},
        {"a sticky folder above bin anyone may write", install, 01777, uid_t(-1), true},
        {"bin itself sticky, anyone may write it", bin, 01777, uid_t(-1), false},
        {"a folder above bin of another user", install, 0755, AnotherUser, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != uid_t(-1) && geteuid() != 0)
            continue;
        // Undoes the case before. A folder left at 0777 or owned by the other user would be
        // refused again and hide what the current case shows.
        for (const QString& folder : {scratch.path(), install, bin}) {
            setMode(folder, 0755);
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), geteuid(), gid_t(-1)), 0);
        }
        QFile::remove(path);
        ASSERT_TRUE(saveAccessPasswords(path, testStore()));
        // The folder is changed only after the save, so the file itself is in order and the
        // verdict comes from the folder alone.
        setMode(c.folder, c.mode);
        if (c.owner != uid_t(-1))
            ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), c.owner, gid_t(-1)), 0);
        EXPECT_EQ(accessPasswordsTrust(path),
                  c.trusted ? PasswordFileTrust::Trusted : PasswordFileTrust::FolderOpenToOthers);
        // The call names the very folder that was changed, not just bin, and gives an empty string
        // when nothing is wrong.
        EXPECT_EQ(accessPasswordsUntrustedFolder(path), c.trusted ? QString() : c.folder);
        EXPECT_EQ(loadAccessPasswords(path).isEmpty(), !c.trusted);
    }
    // The last case leaves install with another owner; ownership goes back, and scratch returns to
    // the 0700 that QTemporaryDir gives, before the folder is removed.
    for (const QString& folder : {scratch.path(), install, bin})
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), geteuid(), gid_t(-1)), 0);
    setMode(scratch.path(), 0700);
}

TEST(PasswordFile, RewritingALooserFileTightensIt)
{
    QTemporaryDir root;
    const QString path = root.filePath("access.ini");
    QFile loose(path);
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.write("# old\n");
    loose.close();
    // Opens the file to 0666, so the save has to take rights away from an existing file, not just
    // choose them for a new one.
    ASSERT_TRUE(loose.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                     | QFileDevice::ReadGroup | QFileDevice::WriteOther | QFileDevice::WriteGroup));
    ASSERT_TRUE(saveAccessPasswords(path, testStore()));
    EXPECT_EQ(QFileInfo(path).permissions()
                  & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther | QFileDevice::WriteGroup),
              othersMayRead());
}

TEST(PasswordFile, AFileOthersMayChangeIsNotTrusted)
{
    QTemporaryDir root;
    const QString path = root.filePath("access.ini");
    ASSERT_TRUE(saveAccessPasswords(path, testStore()));
    EXPECT_EQ(accessPasswordsTrust(path), PasswordFileTrust::Trusted);
    for (const QFileDevice::Permission others : {QFileDevice::WriteGroup, QFileDevice::WriteOther}) {
        // Sets the whole mode, not one more bit, so the rounds stay apart: 0620 first, then 0602.
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | others));
        EXPECT_EQ(accessPasswordsTrust(path), PasswordFileTrust::FileOpenToOthers);
        EXPECT_TRUE(loadAccessPasswords(path).isEmpty());
    }
}

// A pipe in the file's place passes the check by its path, which judges the
// owner and the mode only; what was opened is judged again, as a regular file.
TEST(PasswordFile, APipeInThePlaceOfTheFileIsNotRead)
{
    QTemporaryDir root;
    const QString path = root.filePath("access.ini");
    // Mode 0600 and the caller as owner are what the check by path looks at, so the pipe passes
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Held open for reading and writing, the pipe holds the text of a trusted file.
    const int pipe = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    // The descriptor must stay open until after the load, because a pipe loses its content when
    // its last descriptor closes.
    ASSERT_GE(pipe, 0);
    const QByteArray text = testStore().toFileText();
    ASSERT_EQ(::write(pipe, text.constData(), size_t(text.size())), text.size());
    EXPECT_EQ(accessPasswordsTrust(path), PasswordFileTrust::Trusted);
    // The pipe holds a complete store, so a loader that read it would return three hashes; an
    // empty result means the content was not taken.
    EXPECT_TRUE(loadAccessPasswords(path).isEmpty());
    ::close(pipe);
}

TEST(PasswordFile, UnknownKeysAndBrokenLinesAreSkipped)
{
    const QByteArray full = hashPassword(FullWord, TestIterations).toText().toLatin1();
    // One good line, ended by CR LF, stands among a comment, a broken hash, an unknown key with a
    // valid hash and a line with no key. Only the good one gives a hash, and the bad ones do not
    // stop the parsing.
    const AccessPasswordStore store = AccessPasswordStore::fromFileText(
        "# comment\nFullAccessPassword=" + full + "\r\nExtendedAccessPassword=garbage\nOtherPassword=" + full
        + "\n=x\n");
    EXPECT_TRUE(store.hash(AccessPassword::FullAccessPassword));
    EXPECT_FALSE(store.hash(AccessPassword::ExtendedAccessPassword));
    EXPECT_FALSE(store.hash(AccessPassword::HiddenConfigurationsPassword));
    EXPECT_TRUE(loadAccessPasswords(QStringLiteral("/nonexistent/access.ini")).isEmpty());
}

namespace {

// Takes the place of the changeover form and keeps the lines of each refill, so both the number of
// calls and their content can be checked.
class RecordingChangeover final : public FRM_VEPCommutazioneOps {
public:
    void RiempiCmbSwtch(const QStringList& lines) override { refills.append(lines); }
    QList<QStringList> refills;
};

}

TEST(LoginDialog, EnterAppliesTheHashFileAndRefillsTheChangeoverLists)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
    ASSERT_TRUE(saveAccessPasswords(accessPasswordsPath(root.path()), testStore()));
    const Edition edition = makeFirstEdition();
    FakeClock clock(0.0);
    RecordingPrompts prompts;
    // Declared after edition, clock and prompts, which it is built from, so it is destroyed before
    // them.
    ProgramState state(edition, clock, prompts);
    state.startup.paths.RootFolder = root.path();
    state.startup.config.ConfigLines = {QStringLiteral("[Key]"), QStringLiteral("value")};
    RecordingChangeover changeover;
    // A plain pointer to a local object: the login reaches the recorder through the form slot, as
    // it would a real form.
    state.forms.FRM_VEPCommutazione = &changeover;

    EXPECT_EQ(LoginWithEntry(state, FullWord.toLower()), LoginOutcome::Full);
    EXPECT_EQ(state.shell.AccessLevel, AccessLevelFull);
    EXPECT_EQ(state.shell.ShowHiddenConfigurations, -1);
    EXPECT_EQ(LoginWithEntry(state, QString()), LoginOutcome::Standard);
    EXPECT_EQ(state.shell.ShowHiddenConfigurations, 0);
    // Both logins refill, the one that logs out included. The size is asserted first because the
    // next line indexes the list.
    ASSERT_EQ(changeover.refills.size(), 2);
    EXPECT_EQ(changeover.refills[0], state.startup.config.ConfigLines);
}
