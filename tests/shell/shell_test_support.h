/*
 * Gives the shell tests a recording window and a ready program state. RecordingWindow answers the
 * ShellWindow calls from memory, keeping the latest state of the forms beside an ordered call
 * list, so a test can check either the outcome or the sequence. ShellStateTest fills the ECU
 * blocks on construction and can load a small dictionary through real files in a temporary folder.
 * Tests usually change the state through value or loadDictionary, run a shell function with the
 * window, and then read the records.
 */
#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "shell/shell_window.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"

#include <QFile>
#include <QRegularExpression>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// Records what the shell does to the main window's forms: each form's
// visibility, place and enabled state, and the calls in order.
class RecordingWindow final : public ShellWindow {
public:
    TwipsSize size {16000.0, 9000.0};
    QSet<ShellForm> visible;
    QMap<ShellForm, TwipsRect> rects;
    QMap<ShellForm, bool> enabled;
    QStringList calls;
    bool displayTickEnabled = true;

    TwipsSize outerSize() const override { return size; }
    void showForm(ShellForm f) override { visible.insert(f); log("show", f); }
    void hideForm(ShellForm f) override { visible.remove(f); log("hide", f); }
    // Raising or centring a form is logged but does not make it visible; showForm alone adds to
    // the visible set.
    void bringToFront(ShellForm f) override { log("front", f); }
    void moveForm(ShellForm f, const TwipsRect& r) override { rects[f] = r; log("move", f); }
    // A form that has not been moved gives a default rectangle, since the map holds no entry for
    // it.
    TwipsRect formRect(ShellForm f) const override { return rects.value(f); }
    void setFormEnabled(ShellForm f, bool on) override { enabled[f] = on; log(on ? "enable" : "disable", f); }
    void centerOverWindow(ShellForm f) override { log("center", f); }
    void unloadForm(ShellForm f) override { visible.remove(f); log("unload", f); }
    void setDisplayTickEnabled(bool on) override { displayTickEnabled = on; calls << (on ? "timer2 on" : "timer2 off"); }
    void applyFontToWindow() override { calls << "font"; }

    void log(const char* what, ShellForm f)
    {
        calls << QString::fromLatin1(what) + QLatin1Char(' ') + QString::fromUtf8(shellFormName(f).data(),
                                                                                   shellFormName(f).size());
    }
    // The prefix is used as a regular expression and must be followed by a space, so "show" finds
    // "show FrmObd" but not a longer word starting the same way.
    QStringList callsOf(const QString& prefix) const { return calls.filter(QRegularExpression("^" + prefix + " ")); }
};

inline QString formName(ShellForm f)
{
    return QString::fromUtf8(shellFormName(f).data(), static_cast<qsizetype>(shellFormName(f).size()));
}

// A program state with every block of the dictionary given enough values.
class ShellStateTest : public ::testing::Test, protected TestProgram {
protected:
    ShellStateTest()
    {
        for (int b = 0; b < EcuBlockCount; ++b) {
            EcuBlock block;
            block.MessageId = b;
            // Gives the block 100 values, so tests can use indices 0 to 99 without sizing it
            // themselves.
            resizeBlockFields(block, 100);
            state.link.EcuBlocks.append(block);
        }
    }

    // Returns a reference, so a test can write through it. The block and the index must exist: do
    // not call it after clearing the blocks or their values.
    qint32& value(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }

    // A one-language dictionary whose entry k is `entries[k]`, current language 0.
    void loadDictionary(const QStringList& entries)
    {
        const QString dict = dir.filePath("dmx.diz");
        QFile file(dict);
        // A failed ASSERT returns from this helper alone, so the calling test would go on with the
        // dictionary not loaded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("###\r\n#English&1&EN\r\n");
        // Entries are stored as Latin-1, so a character outside that set would not come back
        // unchanged.
        for (const QString& e : entries)
            file.write(e.toLatin1() + "\r\n");
        file.close();
        QFile con(dir.filePath("dmx.con"));
        ASSERT_TRUE(con.open(QIODevice::WriteOnly));
        con.write("0\r\n");
        con.close();
        ClsLingue& d = state.language.LanguageDictionary;
        // Both paths must be set before loading, as LoadDizionario takes no arguments and relies
        // on them.
        d.setPathDizionario(dict);
        d.setPathAttualeLingua(dir.filePath("dmx.con"));
        d.LoadDizionario();
    }

    // The folder and the dictionary files in it are removed when the fixture is destroyed.
    QTemporaryDir dir;
};
