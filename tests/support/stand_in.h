#pragma once

// The staged stand-in link server (Nostrel or Vestrel) for tests, in a
// scratch install tree of its own, with a program state driving it.
//
//   StandIn standIn;
//   ASSERT_TRUE(standIn.stage({.settings = "[engine]\nrpm = 900\n", .linkWindowUs = 300'000}));
//   ProgramState& state = standIn.connect(clock, prompts);
//   state.session.ConnectRequested = 1;              // the test's forms, requests...
//   ASSERT_TRUE(standIn.tickUntil([&] { return state.session.SessionState == SessionStates::Online; }));
//   standIn.writeControl("rpm = 3000\n");            // taken by the running stand-in
//   ASSERT_TRUE(StandIn::waitFor([&] { ... }, 5000)); // events pumped, bounded time
//   ASSERT_TRUE(standIn.waitForFreeMailbox());        // before a click the page may refuse
//   standIn.stop();                                   // also done when the object goes
//
// stage() makes a new tree each time (run1, run2, ... in one scratch folder),
// so one test can start the stand-in twice. By default the tree holds bin/
// with the program and the message dictionary, lng/ with the default LPG
// preset, any moreFiles of the staged tree, and bin/linkserver.ini with
// exactly the given settings; wholeTree copies the edition's whole staged
// install tree instead and adds the settings to its linkserver.ini. A
// control file left in the stage is never copied. The stand-in applies only
// control lines written after its start, so write them once it has answered
// a request.
//
// Every request the program sends is recorded (requests()). StandInTest is
// the test fixture around it, with a real clock and recorded prompts. For
// the real main window on the stand-in see stand_in_window.h.

#include "editions/edition.h"
#include "support/test_paths.h"
#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/message_dictionary.h"
#include "session/session_tick.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/user_prompts.h"
#include "support/no_serial_devices.h"
#include "support/recording_link_channel.h"
#include "support/recording_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

class StandIn {
public:
    struct Setup {
        QByteArray settings {}; // linkserver.ini, or what is added to the staged one
        int linkWindowUs = 0;   // > 0: the dictionary's link window, so that silence ends soon
        bool wholeTree = false; // the edition's whole staged install tree
        Edition edition = makeFirstEdition();
        QStringList moreFiles {}; // without wholeTree: further staged files, by their path in the tree
    };

    static constexpr const char* ControlFileName = "linkserver.control";

    StandIn() = default;
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    ~StandIn() { stop(); }

    // A fresh install tree; false, after a test failure, when it cannot be made.
    bool stage(const Setup& setup)
    {
        // A stand-in still there from an earlier start ends with its input.
        requests_ = nullptr;
        state.reset();
        edition_ = setup.edition;
        if (!scratch_.isValid())
            return fail("no scratch folder");
        root_ = QDir(scratch_.path()).filePath(QStringLiteral("run%1").arg(++runs_));
        const bool copied = setup.wholeTree ? copyWholeTree() : copyProgramAndData();
        if (!copied)
            return false;
        for (const QString& relative : setup.moreFiles) {
            if (!copyInto(relative))
                return false;
        }
        if (setup.linkWindowUs > 0 && !shortenLinkWindow(setup.linkWindowUs))
            return false;
        return setup.wholeTree ? appendFile(inBin(QStringLiteral("linkserver.ini")), "\n" + setup.settings)
                               : writeFile(inBin(QStringLiteral("linkserver.ini")), setup.settings);
    }

    // A program state with the tree's dictionary and paths, the stand-in
    // started and every request recorded. The test sets its own forms.
    ProgramState& connect(Clock& clock, UserPrompts& prompts)
    {
        state = std::make_unique<ProgramState>(edition_, clock, prompts);
        SilentPrompts quiet;
        EXPECT_TRUE(LoadMessageDictionary(dictionary(), state->link, clock, quiet));
        StartLinkServer(*state, bin());
        auto recording = std::make_unique<RecordingLinkChannel>(std::move(state->link.server.channel));
        requests_ = recording.get();
        state->link.server.channel = std::move(recording);

        StartupPaths& paths = state->startup.paths;
        paths.RootFolder = root_;
        paths.MessageDictionaryPath = dictionary();
        paths.PortComPath = inBin(QStringLiteral("PortCom.ini"));
        state->startup.config.DefaultLpgPresetPath = preset();
        state->startup.values.FaultVersionId = QByteArray::fromHex("420104210066");
        state->session.SerialDevices = &devices_;
        return *state;
    }

    // Writes the whole control file anew.
    bool writeControl(const QByteArray& lines) const { return writeFile(inBin(QLatin1String(ControlFileName)), lines); }

    // Session ticks until the condition holds, at most maxTicks of them.
    bool tickUntil(const std::function<bool()>& done, int maxTicks = 40)
    {
        for (int i = 0; i < maxTicks && !done(); ++i)
            Timer1_Timer(*state);
        return done();
    }

    // Pumps events until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Every page refuses an edit while a request waits in the one-slot
    // mailbox (PostRequest), its own cyclic reads included. Pumps events
    // until the mailbox is free; click before pumping again, or the next
    // cyclic read may take it first.
    static bool waitForFreeMailbox(const ProgramState& program, int timeoutMs = 60000)
    {
        return waitFor([&] { return program.link.PendingRequest == 0; }, timeoutMs);
    }
    bool waitForFreeMailbox(int timeoutMs = 60000) const { return waitForFreeMailbox(*state, timeoutMs); }

    bool isRunning() const
    {
        const auto* process = requests_ ? dynamic_cast<const ProcessLinkChannel*>(&requests_->inner()) : nullptr;
        return process && process->isRunning();
    }

    // Asks a running stand-in to end and waits for it; nothing when the
    // program already ended it.
    void stop()
    {
        if (!state || state->session.ExitRequested != 0 || !isRunning())
            return;
        SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);
        waitFor([&] { return !isRunning(); }, 5000);
    }

    RecordingLinkChannel& requests() { return *requests_; }
    const Edition& edition() const { return edition_; }
    QString root() const { return root_; }
    QString bin() const { return QDir(root_).filePath(QStringLiteral("bin")); }
    QString inBin(const QString& name) const { return QDir(bin()).filePath(name); }
    QString dictionary() const { return inBin(edition_.messageDictionaryFile); }
    QString preset() const
    {
        return QDir(root_).filePath(QStringLiteral("lng/06 LPG_STL14") + edition_.presetSuffix());
    }

    std::unique_ptr<ProgramState> state;

private:
    static bool fail(const QString& what)
    {
        ADD_FAILURE() << what.toStdString();
        return false;
    }

    QString stageRoot() const { return stagePath("/") + edition_.programName; }

    // A plain copy: a scratch tree needs none of QFile::copy's care for a
    // crash midway (a temporary file, synced to disk, renamed), which cost
    // more than the rest of a whole tree's staging.
    bool copyInto(const QString& relative) const
    {
        const QString target = QDir(root_).filePath(relative);
        std::error_code error;
        if (!QDir().mkpath(QFileInfo(target).path())
            || !std::filesystem::copy_file(pathOf(QDir(stageRoot()).filePath(relative)), pathOf(target), error))
            return fail(QStringLiteral("cannot copy ") + relative);
        return true;
    }
    static std::filesystem::path pathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

    bool copyProgramAndData() const
    {
        const QString preset = QStringLiteral("lng/06 LPG_STL14") + edition_.presetSuffix();
        for (const QString& relative : {QStringLiteral("bin/") + edition_.linkServerProgram,
                                        QStringLiteral("bin/") + edition_.messageDictionaryFile, preset}) {
            if (!copyInto(relative))
                return false;
        }
        return true;
    }

    // Everything but the program itself (the test is the program) and a
    // control file someone left in the stage.
    bool copyWholeTree() const
    {
        const QStringList skipped {QStringLiteral("bin/") + edition_.programName,
                                   QStringLiteral("bin/") + QLatin1String(ControlFileName)};
        QDirIterator it(stageRoot(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(stageRoot()).relativeFilePath(it.next());
            if (!skipped.contains(relative) && !copyInto(relative))
                return false;
        }
        return true;
    }

    bool shortenLinkWindow(int windowUs) const
    {
        QFile in(dictionary());
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + dictionary());
        QList<QByteArray> lines = in.readAll().split('\n');
        in.close();
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].trimmed().compare("[AttesaPipe_usec]", Qt::CaseInsensitive) == 0)
                lines[i + 1] = QByteArray::number(windowUs) + "\r";
        }
        return writeFile(dictionary(), lines.join('\n'));
    }

    static bool writeFile(const QString& path, const QByteArray& content, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile out(path);
        if (!out.open(mode) || out.write(content) != content.size())
            return fail(QStringLiteral("cannot write ") + path);
        return true;
    }
    static bool appendFile(const QString& path, const QByteArray& content)
    {
        return writeFile(path, content, QIODevice::Append);
    }

    QTemporaryDir scratch_;
    int runs_ = 0;
    QString root_;
    Edition edition_ = makeFirstEdition();
    NoSerialDevices devices_;
    RecordingLinkChannel* requests_ = nullptr;
};

// A test with the stand-in: startStandIn() stages the tree and connects
// `state` to it; the tear-down stops it.
class StandInTest : public ::testing::Test {
protected:
    void startStandIn(const StandIn::Setup& setup)
    {
        ASSERT_TRUE(standIn.stage(setup));
        state = &standIn.connect(clock, prompts);
    }

    void TearDown() override { standIn.stop(); }

    RealClock clock;
    RecordingPrompts prompts;
    StandIn standIn;
    ProgramState* state = nullptr;
};
