#pragma once

#include "link/link_data.h"
#include "link/message_dictionary.h"
#include "startup/clock.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The block table of the project's own message dictionary.
inline LinkData sampleLink()
{
    LinkData link;
    FakeClock clock;
    RecordingPrompts prompts;
    const auto result = LoadMessageDictionary(QStringLiteral(TORVIN_SOURCE_DIR "/install/bin/SetObd.ini"), link, clock, prompts);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    return link;
}

class ConfigFileTest : public ::testing::Test {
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
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    RecordingPrompts prompts;
};
