#include "base/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }
}

bool FileExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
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
