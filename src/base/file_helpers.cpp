#include "base/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <csignal>

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

bool writeAll(QFile& file, qint64 offset, const QByteArray& bytes)
{
    return file.seek(offset) && file.write(bytes) == bytes.size();
}

// For a folder that takes no temporary file the file is written over where
// it stands, never emptied first. The room the new bytes need is taken before
// any byte changes (the file grows by blanks, which its readers skip, or the
// last byte to be written is written over with itself), so a full disk or a
// file-size limit refuses the save before it changes anything; a longer
// earlier content is cut off only once the new one stands whole.
bool rewriteInPlace(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    const auto fail = [&](auto&& undo) {
        if (error)
            *error = file.errorString();
        undo();
        return false;
    };
    const auto nothing = [] {};
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return fail(nothing);
    const QByteArray earlier = file.readAll();
    const qsizetype last = bytes.size() - 1;
    const bool roomTaken = bytes.size() > earlier.size()
        ? writeAll(file, earlier.size(), QByteArray(bytes.size() - earlier.size(), ' '))
        : bytes.isEmpty() || writeAll(file, last, earlier.mid(last, 1));
    if (!roomTaken) // the blanks a cut growth left go
        return fail([&] { (void)file.resize(earlier.size()); });
    // Not a limit (the room was taken): the earlier bytes go back if they can.
    if (!writeAll(file, 0, bytes))
        return fail([&] { (void)writeAll(file, 0, earlier); });
    return bytes.size() >= earlier.size() || file.resize(bytes.size()) || fail(nothing);
}

// Before any byte is in the file; the creator's umask plays no part.
bool restrictPermissions(QSaveFile& file, SaveMode mode)
{
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (mode == SaveMode::AtomicOwnerOnly)
        return file.setPermissions(owner);
    if (mode == SaveMode::AtomicOwnerWrites)
        return file.setPermissions(owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

} // namespace

bool FileExists(const QString& path)
{
    QFile file(path);
    return OpenRegularFileForReading(file);
}

std::optional<QString> PathInsideFolder(const QString& folder, const QString& relative)
{
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(path)
        || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

bool IsRegularFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool OpenRegularFileForReading(QFile& file)
{
    return IsRegularFile(file.fileName()) && file.open(QIODevice::ReadOnly);
}

bool SaveFileBytes(const QString& path, const QByteArray& bytes, QString* error, SaveMode mode)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (mode == SaveMode::AtomicOrInPlace && IsRegularFile(path))
            return rewriteInPlace(path, bytes, error);
        if (error)
            *error = file.errorString();
        return false;
    }
    const bool saved = restrictPermissions(file, mode)
        && file.write(bytes) == bytes.size()
        // The commit renames the file over the target even when its last
        // flush failed, so a full disk would leave a cut file in its place.
        && file.flush() && file.commit();
    if (!saved) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
    }
    return saved;
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool EnsureFolder(const QString& path)
{
    if (FolderExists(path))
        return true;
    return !path.isEmpty() && QDir().mkpath(path);
}

QString GetParentFolder(const QString& path)
{
    const qsizetype separators = std::count_if(path.cbegin(), path.cend(), isSeparator);
    if (separators < 2)
        return QString();
    qsizetype last = path.size() - 1;
    while (!isSeparator(path[last]))
        --last;
    return path.left(last);
}

void TakeFileSizeLimitAsWriteError()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
