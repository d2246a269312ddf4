/*
 * Builds a program state and a folder tree that tests can alter freely. The constructor fills the
 * ECU block table and points the startup paths into a temporary folder, and the helpers then set
 * single values, install a dictionary or create and read files there. The folder disappears with
 * the fixture, so files do not carry over from one test to the next.
 */
#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A program state with every block given enough values, over a temporary
// install root with a bin and a pdf folder.
class SettingsTest : public ::testing::Test, protected TestProgram {
protected:
    SettingsTest()
    {
        for (int b = 0; b < EcuBlockCount; ++b) {
            EcuBlock block;
            // The id equals the list position, which is what lets value() find a block by plain
            // index.
            block.MessageId = b;
            resizeBlockFields(block, 100);
            state.link.EcuBlocks.append(block);
        }
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("pdf");
        QDir(root.path()).mkpath("lng");
        state.startup.paths.RootFolder = root.path();
        state.startup.paths.ProgramFolder = root.filePath("bin");
        state.startup.paths.PortComPath = root.filePath("bin/PortCom.ini");
        state.startup.paths.ManualsFolder = root.filePath("pdf/");
        state.startup.paths.FontSettingsPath = root.filePath("lng/font.con");
    }

    // Returns a reference, so a test sets a value by assigning to the call. Both indexes must
    // exist already.
    qint32& value(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }

    // A dictionary of two languages; entries are {English, German} pairs, one
    // pair per entry index, the markers the same in both.
    void loadDictionary(const QList<QStringList>& entries, int current = 0)
    {
        const QString dict = root.filePath("lng/dmx.diz");
        QFile file(dict);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QStringList headers {QStringLiteral("#English&1&EN"), QStringLiteral("#Deutsch&1&DE")};
        for (int language = 0; language < 2; ++language) {
            file.write("###\r\n" + headers[language].toLatin1() + "\r\n");
            // An entry with one text serves both languages, because value() falls back to the
            // first text.
            for (const QStringList& e : entries)
                file.write(e.value(language, e.value(0)).toLatin1() + "\r\n");
        }
        // Closing writes out the buffered text, which has to be on disk before LoadDizionario runs
        // below.
        file.close();
        QFile con(root.filePath("lng/dmx.con"));
        ASSERT_TRUE(con.open(QIODevice::WriteOnly));
        con.write(QByteArray::number(current) + "\r\n");
        con.close();
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(dict);
        d.setPathAttualeLingua(root.filePath("lng/dmx.con"));
        d.LoadDizionario();
    }

    void touch(const QString& relativePath)
    {
        QFile file(root.filePath(relativePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The marker text keeps a file that cannot be opened apart from an empty one.
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir root;
};
