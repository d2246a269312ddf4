#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary folder for tests that read or write data files. Files are
// written byte for byte, or as lines each ended by CR LF.
class ScratchFolder {
public:
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    QString writeBytes(const QString& name, const QByteArray& content) const
    {
        const QString file = filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(content);
        return file;
    }

    QString writeLines(const QString& name, const QStringList& lines) const
    {
        return writeBytes(name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }

    // The file's bytes, or `missing` when it cannot be read.
    static QByteArray readBytes(const QString& file, const QByteArray& missing = {})
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : missing;
    }

private:
    QTemporaryDir dir_;
};
