/*
 * Gives the diagnosis tests a program state whose ECU blocks they can fill by hand and whose
 * dictionary they can choose. Both dictionary loaders set the two file paths first and then call
 * LoadDizionario, which reads from them. setValue plays the ECU's part by changing single values
 * of a block.
 */
#pragma once

#include "editions/edition.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program state with all blocks, a fake clock and a dictionary of the
// given entries (entry k = line k of the language).
class DiagnosisTest : public ::testing::Test, protected TestProgram {
protected:
    DiagnosisTest()
    {
        state.link.EcuBlocks = blankBlocks(64);
    }

    void loadDictionary(const QStringList& entries)
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (const QString& e : entries)
            text += e.toLatin1() + "\r\n";
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(write(QStringLiteral("dmx.diz"), text));
        d.setPathAttualeLingua(write(QStringLiteral("dmx.con"), "0\r\n"));
        d.LoadDizionario();
    }

    // The sample install tree's dictionary in one of its languages.
    void loadShippedDictionary(int language)
    {
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(sourcePath(QStringLiteral("/install/lng/dmx.diz")));
        d.setPathAttualeLingua(write(QStringLiteral("dmx.con"), QByteArray::number(language) + "\r\n"));
        d.LoadDizionario();
        // The assertion leaves only this helper, so a caller that must stop as well wraps the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(d.IdLingua(), language);
    }

    // The file closes when the function returns, so the content is on disk before the caller uses
    // the path. A second write under the same name replaces the first.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void setValue(int block, int index, qint32 v) { state.link.EcuBlocks[block].Values[index] = v; }

    QTemporaryDir dir;
};
