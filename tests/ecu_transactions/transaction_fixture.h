#pragma once

#include "editions/edition.h"
#include "fake_ecu_link.h"
#include "program/program_state.h"
#include "support/test_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program state whose link server is a FakeEcuLink, with a fake clock, so
// that time-outs cost nothing, and a dictionary whose entry k reads "Ek".
class TransactionTest : public ::testing::Test, protected TestProgram {
protected:
    TransactionTest() : TestProgram(makeFirstEdition(), 10'000.0)
    {
        auto link = std::make_unique<FakeEcuLink>();
        ecu = link.get();
        state.link.server.channel = std::move(link);
        state.link.PipeTimeout = 100'000;
        state.link.server.LinkMode = 1; // the mode the link server was in before a transaction
        state.session.SessionState = 2;
        loadDictionary();
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts.append(s.text);
        return texts;
    }

    QTemporaryDir dir;
    FakeEcuLink* ecu = nullptr;

private:
    void loadDictionary()
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (int k = 0; k <= 400; ++k)
            text += "E" + QByteArray::number(k) + "\r\n";
        // The axes dialog's section, whose entry k reads "Axes k".
        text += "[Frm_Assi]\r\n";
        for (int k = 1; k <= 17; ++k)
            text += "Axes " + QByteArray::number(k) + "\r\n";
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(writeFile(QStringLiteral("dmx.diz"), text));
        d.setPathAttualeLingua(writeFile(QStringLiteral("dmx.con"), "0\r\n"));
        d.LoadDizionario();
    }
};
