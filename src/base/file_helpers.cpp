#include "base/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// For a folder that takes no temporary file: the file keeps its place and
// its mode, but a write that breaks off leaves it cut.
bool rewriteInPlace(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    if (!written && error)
        *error = file.errorString();
    return written;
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
    const bool saved = (mode != SaveMode::AtomicOwnerOnly
                        // Restricted before any byte is in it.
                        || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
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
