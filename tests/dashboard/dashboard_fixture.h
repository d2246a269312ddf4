/*
 * Gives the dashboard tests a program state that has blocks of the right size and no data in them.
 * Tests write single values through the short accessors and then call the code under test on the
 * same state. Dictionary texts go through real files in a temporary directory, so they are read by
 * the program's own loader.
 */
#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <memory>

// A program state whose block table has the field counts of our message
// dictionary, every value 0, as before the first download.
class DashboardTest : public ::testing::Test, protected TestProgram {
protected:
    static constexpr std::array<int, EcuBlockCount> FieldCounts {38, 54, 12, 57, 64, 8,   16, 32, 32, 32, 17,
                                                                 71, 88, 32, 45, 88, 32, 120, 67, 62, 27, 16};

    // An edition other than the first is passed in by a derived fixture.
    explicit DashboardTest(const Edition& edition = makeFirstEditionRecord())
        : TestProgram(edition)
    {
        state.link.EcuBlocks = sizedBlocks(FieldCounts);
        // Copied after the blocks have been sized; before that the filtered copy would have no
        // fields to write to.
        state.link.FilteredLive = state.link.EcuBlocks[EcuBlockIndex::LiveData];
    }

    static Edition makeFirstEditionRecord() { return makeFirstEdition(); }

    // Returns a reference, so tests can assign a value or set single bits in place.
    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    qint32& filtered(int index) { return state.link.FilteredLive.Values[index]; }
    void setMapFlags(quint8 flags) { state.map.MapDescriptor[15] = static_cast<char>(flags); }

    // Loads a dictionary file written from the entries of one language
    // ("English", current language 0).
    void loadDictionary(const QStringList& entries)
    {
        // Entries are numbered from 0 in the order of the list, one to a line. toLatin1 limits
        // them to Latin-1 characters.
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (const QString& e : entries)
            text += e.toLatin1() + "\r\n";
        writeFile(QStringLiteral("dmx.diz"), text);
        writeFile(QStringLiteral("dmx.con"), "0\r\n");
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(dir.filePath(QStringLiteral("dmx.diz")));
        d.setPathAttualeLingua(dir.filePath(QStringLiteral("dmx.con")));
        d.LoadDizionario();
    }

    void writeFile(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper
        // only, not the test that called it. The file is closed when f goes out of scope, so its
        // content can be read right after the call.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir dir;
};
