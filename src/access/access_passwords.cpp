/*
 * Keeps login passwords as salted PBKDF2 hashes and checks entries against them. hashPassword
 * derives a key from a fresh salt; passwordMatches derives it again with the stored salt and
 * iteration count and compares. AccessPasswordStore reads and writes one key=hash line for each
 * password that is set. Loading judges the folders from the file's own up to the root, then the
 * file by its path, and once more the file it opened; a failure on the way gives an empty store,
 * in which no password matches.
 */
#include "access/access_passwords.h"

#include "base/file_helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first of the four text parts. fromText refuses a different one, so changing it makes
// existing hash lines unreadable.
const QString HashScheme = QStringLiteral("pbkdf2-sha256");

// Each Enter derives up to three keys on the window's thread: a tampered
// file asking for more would freeze the login.
constexpr int MaxPasswordIterations = 20 * DefaultPasswordIterations;

QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations)
{
    // Upper-casing makes passwords case-insensitive: "abc" and "ABC" give the same key. Hashing
    // and checking both come through here, so changing the conversion would stop stored hashes
    // from matching.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUpper().toUtf8(), salt,
                                              iterations, PasswordHashBytes);
}

QByteArray randomSalt()
{
    QByteArray salt(PasswordSaltBytes, Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    // The array starts uninitialized, so the loop has to fill it all. bounded excludes its limit,
    // which gives 0 to 255.
    for (char& byte : salt)
        byte = static_cast<char>(random->bounded(256));
    return salt;
}

std::optional<QByteArray> fromBase64(const QString& text)
{
    // Without the abort option, decoding would skip stray characters and return a different salt
    // or hash instead of failing.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

bool ownedByUserOrRoot(uid_t owner) { return owner == 0 || owner == geteuid(); }

// Group write counts as well: mode 0664 is open to others, 0644 is not.
bool openToOthers(mode_t mode) { return (mode & (S_IWGRP | S_IWOTH)) != 0; }

// Only its owner, root or this user, can change the folder's entries. Above
// the file's own folder a sticky folder others may write (as /tmp) counts
// too: in it no one else can rename or remove what is root's or the user's.
bool folderTrusted(const struct stat& info, bool fileFolder)
{
    // A root-owned /tmp with mode 1777 passes as a folder further up, but not as the one holding
    // the file.
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    return S_ISDIR(info.st_mode) && ownedByUserOrRoot(info.st_uid)
        && (!openToOthers(info.st_mode) || (!fileFolder && sticky));
}

// stat follows symbolic links, so the target is judged, not the link.
bool statOf(const QString& path, struct stat& info) { return ::stat(QFile::encodeName(path).constData(), &info) == 0; }

// Root's file or the user's, a regular file only its owner may change.
bool fileTrusted(const struct stat& info)
{
    return S_ISREG(info.st_mode) && ownedByUserOrRoot(info.st_uid) && !openToOthers(info.st_mode);
}

}

QString accessPasswordKey(AccessPassword which)
{
    switch (which) {
    case AccessPassword::FullAccessPassword:
        return QStringLiteral("FullAccessPassword");
    case AccessPassword::ExtendedAccessPassword:
        return QStringLiteral("ExtendedAccessPassword");
    case AccessPassword::HiddenConfigurationsPassword:
        return QStringLiteral("HiddenConfigurationsPassword");
    }
    return QString();
}

std::optional<AccessPassword> accessPasswordFromKey(const QString& key)
{
    // Walks the enum by number, so its values must run from 0 without gaps. The comparison is
    // case-sensitive.
    for (int i = 0; i < AccessPasswordCount; ++i) {
        const auto which = static_cast<AccessPassword>(i);
        if (accessPasswordKey(which) == key)
            return which;
    }
    return std::nullopt;
}

QString PasswordHash::toText() const
{
    // Base64 has no ':' in its alphabet, so fromText can split the four parts apart again.
    return QStringLiteral("%1:%2:%3:%4")
        .arg(HashScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

std::optional<PasswordHash> PasswordHash::fromText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 4 || parts[0] != HashScheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > MaxPasswordIterations)
        return std::nullopt;
    const std::optional<QByteArray> salt = fromBase64(parts[2]);
    const std::optional<QByteArray> hash = fromBase64(parts[3]);
    // A hash of another length could not equal what deriveKey returns. The salt may have any
    // length but zero.
    if (!salt || salt->isEmpty() || !hash || hash->size() != PasswordHashBytes)
        return std::nullopt;
    return PasswordHash {iterations, *salt, *hash};
}

PasswordHash hashPassword(const QString& password, int iterations)
{
    PasswordHash result;
    // Kept with the hash, so a later check repeats this count even if the default has changed.
    result.iterations = iterations;
    result.salt = randomSalt();
    result.hash = deriveKey(password, result.salt, iterations);
    return result;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differences of all bytes instead of stopping at the first, so the time taken
    // does not tell how far the two agree.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool passwordMatches(const PasswordHash& stored, const QString& entry)
{
    return constantTimeEquals(deriveKey(entry, stored.salt, stored.iterations), stored.hash);
}

bool AccessPasswordStore::matches(AccessPassword which, const QString& entry) const
{
    const std::optional<PasswordHash>& stored = hash(which);
    // A password that is not set matches nothing, not even an empty entry.
    return stored && passwordMatches(*stored, entry);
}

bool AccessPasswordStore::isEmpty() const
{
    for (const std::optional<PasswordHash>& stored : hashes_) {
        if (stored)
            return false;
    }
    return true;
}

AccessPasswordStore AccessPasswordStore::fromFileText(const QByteArray& text)
{
    AccessPasswordStore store;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromLatin1(rawLine).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Below 1 covers both a line without '=' (-1) and one with nothing before it (0).
        if (line.startsWith(QLatin1Char('#')) || equals < 1)
            continue;
        const std::optional<AccessPassword> which = accessPasswordFromKey(line.left(equals).trimmed());
        if (!which)
            continue;
        // The split was at the first '=', so base64 padding stays in the value. A line that does
        // not parse sets nothing.
        if (std::optional<PasswordHash> parsed = PasswordHash::fromText(line.mid(equals + 1)))
            store.setHash(*which, std::move(parsed));
    }
    return store;
}

QByteArray AccessPasswordStore::toFileText() const
{
    QByteArray text = "# Login password hashes of this installation; set them with torvin_set_password.\n";
    for (int i = 0; i < AccessPasswordCount; ++i) {
        const auto which = static_cast<AccessPassword>(i);
        // Passwords that are not set get no line.
        if (const std::optional<PasswordHash>& stored = hash(which))
            text += (accessPasswordKey(which) + QLatin1Char('=') + stored->toText()).toLatin1() + '\n';
    }
    return text;
}

QString accessPasswordsPath(const QString& rootFolder)
{
    return QDir(rootFolder).filePath(QStringLiteral("bin/access.ini"));
}

// Returns the first folder that fails, or an empty string when none does.
QString accessPasswordsUntrustedFolder(const QString& path)
{
    // The folders the open passes through, links resolved.
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // The canonical path is empty when the folder does not exist, which leaves nothing to judge.
    if (folder.isEmpty())
        return QString();
    bool fileFolder = true;
    // The strict rule on sticky folders holds for the first round only. For
    // /opt/app/bin/access.ini the loop judges /opt/app/bin, /opt/app, /opt and /. A folder that
    // stat cannot read counts as failed.
    for (QDir at(folder);; fileFolder = false) {
        struct stat info {};
        if (!statOf(at.path(), info) || !folderTrusted(info, fileFolder))
            return at.path();
        if (at.isRoot())
            return QString();
        at.setPath(QFileInfo(at.path()).path());
    }
}

PasswordFileTrust accessPasswordsTrust(const QString& path)
{
    if (!accessPasswordsUntrustedFolder(path).isEmpty())
        return PasswordFileTrust::FolderOpenToOthers;
    struct stat file {};
    // A missing file has no owner or mode to object to; loading it still ends in an empty store,
    // because the open fails.
    if (!statOf(path, file))
        return PasswordFileTrust::Trusted;
    if (!ownedByUserOrRoot(file.st_uid))
        return PasswordFileTrust::FileOwnedByAnother;
    if (openToOthers(file.st_mode))
        return PasswordFileTrust::FileOpenToOthers;
    return PasswordFileTrust::Trusted;
}

bool accessPasswordsFolderTakesFiles(const QString& path)
{
    // Adding an entry to a folder takes both write and search permission. AT_EACCESS asks for the
    // effective user, the one geteuid gives; the default would be the real user.
    return ::faccessat(AT_FDCWD, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK, AT_EACCESS)
        == 0;
}

bool accessPasswordsUnreadable(const QString& path)
{
    QFile file(path);
    // A missing file does not count as unreadable.
    return file.exists() && !OpenRegularFileForReading(file);
}

AccessPasswordStore loadAccessPasswords(const QString& path)
{
    if (accessPasswordsTrust(path) != PasswordFileTrust::Trusted)
        return {};
    // What was opened is judged again: the path may name another file by
    // now. Non-blocking, so that a FIFO put there does not hold the open.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return {};
    QFile file;
    struct stat opened {};
    // Once this succeeds, the QFile closes the descriptor; until then it has to be closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {};
    }
    // fileTrusted also demands a regular file, which the check by path does not.
    if (::fstat(descriptor, &opened) != 0 || !fileTrusted(opened))
        return {};
    // The file holds three short lines; anything longer is not ours.
    return AccessPasswordStore::fromFileText(file.read(64 * 1024));
}

// Writes just what the store holds, so to change one password, load the others into it first.
bool saveAccessPasswords(const QString& path, const AccessPasswordStore& store, QString* error)
{
    // Root's file is read by the program of whichever user runs it; only
    // root can change it, as the login's trust asks.
    return SaveFileBytes(path, store.toFileText(), error,
                         geteuid() == 0 ? SaveMode::AtomicOwnerWrites : SaveMode::AtomicOwnerOnly);
}
