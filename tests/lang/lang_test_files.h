/*
 * Gives the language tests a scratch folder per test, with helpers to write and read raw bytes in
 * it.
 */
#pragma once

#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class LangFileTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& content) { return dir.writeBytes(name, content); }
    /* The "<missing>" fallback lets a test tell an absent file from an empty one. */
    QByteArray read(const QString& name) { return ScratchFolder::readBytes(dir.filePath(name), "<missing>"); }

    ScratchFolder dir;
};
