#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The three login passwords of an installation. They are never stored or
// compiled in as text: the installation keeps one salted PBKDF2-SHA256 hash
// of each upper-cased password in a file only its owner can change.
enum class AccessPassword : int {
    FullAccessPassword,
    ExtendedAccessPassword,
    HiddenConfigurationsPassword,
};
inline constexpr int AccessPasswordCount = 3;

// The key of each password in the hash file.
QString accessPasswordKey(AccessPassword which);
std::optional<AccessPassword> accessPasswordFromKey(const QString& key);

// One stored hash: "pbkdf2-sha256:<iterations>:<salt base64>:<hash base64>".
struct PasswordHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;

    QString toText() const;
    static std::optional<PasswordHash> fromText(const QString& text);
};

inline constexpr int DefaultPasswordIterations = 50'000;
inline constexpr int PasswordSaltBytes = 16;
inline constexpr int PasswordHashBytes = 32;

// A new hash of the password with a fresh random salt. The password is
// upper-cased first: logins compare without regard to case.
PasswordHash hashPassword(const QString& password, int iterations = DefaultPasswordIterations);
// True when the entry, upper-cased, is the hashed password. The final compare
// takes the same time whatever the bytes.
bool passwordMatches(const PasswordHash& stored, const QString& entry);
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// The hashes an installation has set; a missing one cannot be entered.
class AccessPasswordStore {
public:
    const std::optional<PasswordHash>& hash(AccessPassword which) const
    {
        return hashes_[static_cast<int>(which)];
    }
    void setHash(AccessPassword which, std::optional<PasswordHash> hash)
    {
        hashes_[static_cast<int>(which)] = std::move(hash);
    }
    bool matches(AccessPassword which, const QString& entry) const;
    bool isEmpty() const;

    // "<key>=<hash>" lines; unknown keys and malformed lines are skipped.
    static AccessPasswordStore fromFileText(const QByteArray& text);
    QByteArray toFileText() const;

private:
    std::array<std::optional<PasswordHash>, AccessPasswordCount> hashes_;
};

// "<root>/bin/access.ini".
QString accessPasswordsPath(const QString& rootFolder);
// Whoever can change the file, or put another in its place, sets the
// passwords: the file must belong to the user who runs the program or to
// root, and neither it nor any folder from its own up to "/" may be
// writable by others than its owner, root or that user (a sticky folder
// such as /tmp is allowed above the file's own folder).
enum class PasswordFileTrust { Trusted, FileOpenToOthers, FileOwnedByAnother, FolderOpenToOthers };
// The folders are judged whether or not the file exists yet.
PasswordFileTrust accessPasswordsTrust(const QString& path);
// The first folder, from the file's own up, that others could change, or ""
// when there is none.
QString accessPasswordsUntrustedFolder(const QString& path);
// True when this user may put a file in the file's folder, and so set the
// passwords again without sudo.
bool accessPasswordsFolderTakesFiles(const QString& path);
// True when the file is there but this user cannot read it.
bool accessPasswordsUnreadable(const QString& path);
// An empty store when the file is missing, cannot be read or is not trusted;
// the file opened is judged itself, not only the path before the open.
AccessPasswordStore loadAccessPasswords(const QString& path);
// Written through a temporary file, writable by its owner only; readable by
// its owner only, or, written by root, by every user.
bool saveAccessPasswords(const QString& path, const AccessPasswordStore& store, QString* error = nullptr);
