#pragma once

#include "startup/clock.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A scratch folder for the data-file tests; files are written as given, or
// as lines joined by CR LF with a final CR LF.
class DataFileTest : public ::testing::Test {
protected:
    QString writeBytes(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QString writeLines(const QString& name, const QStringList& lines)
    {
        return writeBytes(name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }

    QString missing() const { return dir.filePath(QStringLiteral("missing.txt")); }

    QTemporaryDir dir;
    FakeClock clock;
    RecordingPrompts prompts;
};
