#pragma once

// A file that opens but whose first read fails with an I/O error, as a
// failing disk or network share gives: this process's memory read from
// address 0, which is never mapped.

#include <QFile>
#include <QString>

inline QString fileThatOpensButCannotBeRead() { return QStringLiteral("/proc/self/mem"); }

inline bool opensButCannotBeRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char byte = 0;
    return file.read(&byte, 1) < 0;
}
