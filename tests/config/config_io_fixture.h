/*
 * Puts a program state into the condition the save and load tests start from. The constructor
 * installs the simulated link, loads the dictionary, sets the paths and the language, and then
 * reads all blocks over that link, so the order of its steps matters. Tests then change the
 * state's blocks or write files into the scratch folder, run an operation, and look at what the
 * simulator and the prompts recorded.
 */
#pragma once

#include "sim_ecu_link.h"
#include "support/test_paths.h"

#include "config/config_file.h"
#include "editions/edition.h"
#include "link/message_dictionary.h"
#include "session/session_download_step.h"
#include "config/config_lines.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// A program state connected to the in-memory simulated ECU, with the staged
// sample tree's dictionary, configuration lines and presets, a fake clock and
// a language dictionary whose entry k reads "Ek".
class ConfigIoTest : public ::testing::Test, protected TestProgram {
protected:
    static inline const QString Stage = stagePath("/TorvinOBD/");

    explicit ConfigIoTest(const Edition& e = makeFirstEdition()) : TestProgram(e, 10'000.0)
    {
        auto channel = std::make_unique<SimEcuLink>(clock);
        // The state takes over the channel on the next line, so the plain pointer is fetched
        // first. It stays valid only as long as the state keeps this channel.
        sim = channel.get();
        state.link.server.channel = std::move(channel);
        SilentPrompts quiet;
        const QString dictionary = Stage + QStringLiteral("bin/SetObd.ini");
        // A constructor cannot use the ASSERT macros, so a failed load is recorded here and the
        // setup carries on.
        EXPECT_TRUE(LoadMessageDictionary(dictionary, state.link, clock, quiet));
        state.link.PipeTimeout = 100'000;
        state.link.server.LinkMode = 1;
        StartupPaths& p = state.startup.paths;
        p.MessageDictionaryPath = dictionary;
        p.LanguageFolder = Stage + QStringLiteral("lng/");
        p.PresetSuffix = QStringLiteral(".xmx");
        p.TempConfigPath = dir.filePath(QStringLiteral("mx.tmp"));
        ConfigData& c = state.startup.config;
        c.ConfigLines = LoadConfigurationLines(Stage + QStringLiteral("lng/ConfigScObd.ini"), clock, quiet);
        c.DefaultLpgPresetPath = presetPath(QStringLiteral("06 LPG_STL14"));
        c.DefaultCngPresetPath = presetPath(QStringLiteral("02 CNG_STM14"));
        loadLanguage();
        connect();
    }

    static QString presetPath(const QString& name) { return Stage + QStringLiteral("lng/") + name + QStringLiteral(".xmx"); }

    // What a connection leaves: every block read and decoded, block 0 as
    // the bare identification.
    void connect()
    {
        state.session.SessionState = SessionStates::Online;
        for (int b = 0; b < state.link.EcuBlocks.size(); ++b) {
            QByteArray reply;
            // A block that cannot be read is skipped and keeps the content it had.
            if (readBlockReply(state, b, reply) != 0)
                continue;
            storeAndDecode(state, b, reply);
        }
        QByteArray& id = state.link.EcuBlocks[EcuBlockIndex::Identification].LastReply;
        // Drops the five leading bytes and the checksum at the end, so block 0 holds bare data
        // while the other blocks keep their whole reply.
        id = id.mid(5, id.size() - 6);
        // Clears the record of the reads above, so that tests see only the frames they cause
        // themselves.
        sim->forget();
    }

    QByteArray blockBytes(int block) const { return state.link.EcuBlocks[block].LastReply; }

    QString writeFile(const QString& name, const QStringList& lines) { return dir.writeLines(name, lines); }

    // The lines of a preset with some sections replaced.
    static QStringList presetLines(const QString& name, const QList<std::pair<QString, QString>>& replace = {})
    {
        QStringList lines = *ReadConfigFileLines(presetPath(name));
        // Each value goes into the line directly below its key. An empty string therefore leaves
        // the key in place with an empty value.
        for (const auto& [key, value] : replace) {
            const qsizetype k = lines.indexOf(key);
            EXPECT_GE(k, 0) << key.toStdString();
            if (k >= 0)
                lines[k + 1] = value;
        }
        return lines;
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts.append(s.text);
        return texts;
    }

    ScratchFolder dir;
    // Not owned: the channel belongs to the link server in the state.
    SimEcuLink* sim = nullptr;

private:
    // Each entry reads as its own number, so a shown text tells which entry was asked for: E74 is
    // general entry 74, and S24 is entry 24 of the form's section.
    void loadLanguage()
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (int k = 0; k <= 400; ++k)
            text += "E" + QByteArray::number(k) + "\r\n";
        text += "[FrmSalvaAprifile]\r\n";
        for (int k = 1; k <= 30; ++k)
            text += "S" + QByteArray::number(k) + "\r\n";
        ClsLingue& d = state.language.LanguageDictionary;
        // Both paths have to be set before LoadDizionario reads the files.
        d.setPathDizionario(dir.writeBytes(QStringLiteral("dmx.diz"), text));
        d.setPathAttualeLingua(dir.writeBytes(QStringLiteral("dmx.con"), "0\r\n"));
        d.LoadDizionario();
    }
};
