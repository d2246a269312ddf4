/*
 * Gives the configuration tests a link filled from the project's message dictionary and a fixture
 * with a scratch folder and recorded prompts.
 */
#pragma once

#include "link/link_data.h"
#include "support/test_paths.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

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
    // The clock and prompts end with this function; the link is returned by value. A failed load
    // is reported by EXPECT, and the caller still receives the link as it stands.
    const auto result = LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"), link, clock, prompts);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    return link;
}

class ConfigFileTest : public ::testing::Test {
protected:
    QString writeBytes(const QString& name, const QByteArray& content) { return dir.writeBytes(name, content); }
    QString writeLines(const QString& name, const QStringList& lines) { return dir.writeLines(name, lines); }
    QByteArray read(const QString& path) { return ScratchFolder::readBytes(path); }

    ScratchFolder dir;
    RecordingPrompts prompts;
};
