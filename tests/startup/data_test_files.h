#pragma once

#include "base/clock.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A scratch folder for the data-file tests; files are written as given, or
// as lines joined by CR LF with a final CR LF.
class DataFileTest : public ::testing::Test {
protected:
    QString writeBytes(const QString& name, const QByteArray& content) { return dir.writeBytes(name, content); }
    QString writeLines(const QString& name, const QStringList& lines) { return dir.writeLines(name, lines); }
    QString missing() const { return dir.filePath(QStringLiteral("missing.txt")); }

    ScratchFolder dir;
    FakeClock clock;
    RecordingPrompts prompts;
};
