#pragma once

// Where the value lines of a configuration file stand in its bytes, to cut a
// file inside a line or at a line end.

#include "config/config_file.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ConfigValueLine {
    QString key;
    qsizetype from = 0;   // first byte of the value
    qsizetype length = 0; // without its line end
    qsizetype end() const { return from + length + 2; } // after its CR LF
};

// Every line after a key line of a file whose lines end CR LF.
inline QList<ConfigValueLine> configValueLines(const QByteArray& bytes)
{
    QList<ConfigValueLine> out;
    QString key;
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype found = bytes.indexOf("\r\n", from);
        const qsizetype stop = found < 0 ? bytes.size() : found;
        const QString line = QString::fromLatin1(bytes.mid(from, stop - from));
        if (!key.isEmpty())
            out.append({key, from, stop - from});
        key = ConfigFileSectionKeys().contains(line) ? line : QString();
        from = stop + 2;
    }
    return out;
}

// The value line the middle of the file falls in; -1 for an empty file.
inline qsizetype middleValueLine(const QList<ConfigValueLine>& lines, qsizetype fileSize)
{
    for (qsizetype k = 0; k < lines.size(); ++k)
        if (lines[k].from + lines[k].length > fileSize / 2)
            return k;
    return -1;
}
