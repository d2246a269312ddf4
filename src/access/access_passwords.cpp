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

#include <unistd.h>

namespace {

const QString HashScheme = QStringLiteral("pbkdf2-sha256");

// Each Enter derives up to three keys on the window's thread: a tampered
// file asking for more would freeze the login.
constexpr int MaxPasswordIterations = 20 * DefaultPasswordIterations;

QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUpper().toUtf8(), salt,
                                              iterations, PasswordHashBytes);
}

QByteArray randomSalt()
{
    QByteArray salt(PasswordSaltBytes, Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& byte : salt)
        byte = static_cast<char>(random->bounded(256));
    return salt;
}

std::optional<QByteArray> fromBase64(const QString& text)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

bool openToOthers(const QFileInfo& info)
{
    return info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

bool ownedByUserOrRoot(const QFileInfo& info)
{
    return info.ownerId() == 0 || info.ownerId() == geteuid();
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
    for (int i = 0; i < AccessPasswordCount; ++i) {
        const auto which = static_cast<AccessPassword>(i);
        if (accessPasswordKey(which) == key)
            return which;
    }
    return std::nullopt;
}

QString PasswordHash::toText() const
{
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
    if (!salt || salt->isEmpty() || !hash || hash->size() != PasswordHashBytes)
        return std::nullopt;
    return PasswordHash {iterations, *salt, *hash};
}

PasswordHash hashPassword(const QString& password, int iterations)
{
    PasswordHash result;
    result.iterations = iterations;
    result.salt = randomSalt();
    result.hash = deriveKey(password, result.salt, iterations);
    return result;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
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
        if (line.startsWith(QLatin1Char('#')) || equals < 1)
            continue;
        const std::optional<AccessPassword> which = accessPasswordFromKey(line.left(equals).trimmed());
        if (!which)
            continue;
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
        if (const std::optional<PasswordHash>& stored = hash(which))
            text += (accessPasswordKey(which) + QLatin1Char('=') + stored->toText()).toLatin1() + '\n';
    }
    return text;
}

QString accessPasswordsPath(const QString& rootFolder)
{
    return QDir(rootFolder).filePath(QStringLiteral("bin/access.ini"));
}

PasswordFileTrust accessPasswordsTrust(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (folder.exists() && (!ownedByUserOrRoot(folder) || openToOthers(folder)))
        return PasswordFileTrust::FolderOpenToOthers;
    if (!file.exists())
        return PasswordFileTrust::Trusted;
    if (!ownedByUserOrRoot(file))
        return PasswordFileTrust::FileOwnedByAnother;
    if (openToOthers(file))
        return PasswordFileTrust::FileOpenToOthers;
    return PasswordFileTrust::Trusted;
}

bool accessPasswordsUnreadable(const QString& path)
{
    QFile file(path);
    return file.exists() && !OpenRegularFileForReading(file);
}

AccessPasswordStore loadAccessPasswords(const QString& path)
{
    QFile file(path);
    if (accessPasswordsTrust(path) != PasswordFileTrust::Trusted || !OpenRegularFileForReading(file))
        return {};
    // The file holds three short lines; anything longer is not ours.
    return AccessPasswordStore::fromFileText(file.read(64 * 1024));
}

bool saveAccessPasswords(const QString& path, const AccessPasswordStore& store, QString* error)
{
    // Root's file is read by the program of whichever user runs it; only
    // root can change it, as the login's trust asks.
    return SaveFileBytes(path, store.toFileText(), error,
                         geteuid() == 0 ? SaveMode::AtomicOwnerWrites : SaveMode::AtomicOwnerOnly);
}
