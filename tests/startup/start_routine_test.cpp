/*
 * Runs the whole start routine, Main, for two editions on a private copy of the install tree and
 * judges it by what it leaves behind. A test first alters files of the copy where it needs to,
 * then calls Main with an environment that points at the copy. The fake forms write into one
 * shared call log, so the order of splash, language chooser and main window can be checked, while
 * messages to the user end up in the recorded prompts. Everything else is read from ProgramState,
 * which must be released before the next one is made, because its end also ends the link server it
 * started.
 */
#include "program/start_routine.h"
#include "support/real_failures.h"
#include "support/test_paths.h"

#include "editions/edition.h"
#include "sample_identities.h"
#include "base/clock.h"
#include "config/config_save.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "forms/frm_lingua_ops.h"
#include "forms/frm_prima_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

// Real time, except that the long sleeps of a pause (100 ms steps) are
// skipped, so the start's 5 s pause costs nothing while the stand-in link
// server still answers in real time.
class SkipLongWaitsClock final : public Clock {
public:
    // Skipped time counts as passed, so a loop that waits for a deadline still gets there: 50
    // skipped steps of 100 ms move the reading on by 5'000'000 us plus the little real time they
    // took.
    double microseconds() override { return real_.microseconds() + skippedUs_; }
    void pumpEvents(int maxWaitMs) override
    {
        // Shorter waits, say 20 ms, are waited in full, since the link server needs real time to
        // answer. A skipped wait still pumps with 0 ms, so events that are already due get
        // handled.
        if (maxWaitMs >= 50) {
            skippedUs_ += maxWaitMs * 1000.0;
            maxWaitMs = 0;
        }
        real_.pumpEvents(maxWaitMs);
    }
    double skippedUs() const { return skippedUs_; }

private:
    RealClock real_;
    double skippedUs_ = 0.0;
};

// One list shared by all fake forms; the position of an entry shows the order of calls across the
// forms.
struct CallLog {
    QStringList calls;
};

// Keeps a reference to the log, which therefore has to outlive it; the flag of MakeTopmostOnNt
// goes into the text so that a test can check its value.
class RecordingSplash final : public FrmPrimaOps {
public:
    explicit RecordingSplash(CallLog& log) : log_(log) {}
    void Show() override { log_.calls << QStringLiteral("splash shown"); }
    void MakeTopmostOnNt(qint16 flag) override { log_.calls << QStringLiteral("splash topmost %1").arg(flag); }
    void SetFADEME(bool) override { log_.calls << QStringLiteral("splash fades"); }

private:
    CallLog& log_;
};

// Picks language 1 as a user would.
class RecordingChooser final : public FrmLinguaOps {
public:
    RecordingChooser(CallLog& log, ProgramState& state) : log_(log), state_(state) {}
    void ShowModal() override
    {
        // The number of blocks loaded so far dates the call: 0 means that the chooser came up
        // before the blocks were read.
        log_.calls << QStringLiteral("chooser shown, %1 blocks").arg(state_.link.EcuBlocks.size());
        // Main goes on with this index once ShowModal returns, just as if a user had picked the
        // language and closed the form.
        state_.language.LanguageDictionary.setIdLingua(1);
    }

private:
    CallLog& log_;
    ProgramState& state_;
};

// The tests take the entry of Load as the sign that the start got through to the main window.
class RecordingMainWindow final : public MDIFrmOps {
public:
    explicit RecordingMainWindow(CallLog& log) : log_(log) {}
    void Load() override { log_.calls << QStringLiteral("main window loaded"); }

private:
    CallLog& log_;
};

// Copies file by file and makes folders on the way, so empty folders are left out. Stops with
// false at the first file that can't be copied, which includes a target that exists, as
// QFile::copy never overwrites.
bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Puts the part of the path after "from" behind "to": with from "/a/X", the file
        // "/a/X/bin/f.ini" becomes to + "/bin/f.ini". This needs "from" without a slash at its
        // end, or the separator would be lost.
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
        // The link server in the copy must stay executable, or the start could not run it.
        QFile::setPermissions(target, QFileInfo(source).permissions());
    }
    return true;
}

// The program name serves as the folder name in the stage, as the program's own file name and as
// the suffix of the test name. The edition is kept as a function, so each test builds its own.
struct EditionCase {
    const char* program;
    Edition (*edition)();
};

// GoogleTest finds this by its argument type and prints the program name for a parameter; without
// it the raw bytes of the struct would be shown.
void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.program; }

// Starts on a private copy of the staged install tree, so the stand-in link
// server it starts (and may end) is its own.
class StartRoutineTest : public ::testing::TestWithParam<EditionCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        edition = GetParam().edition();
        root = dir.filePath(QString::fromLatin1(GetParam().program));
        ASSERT_TRUE(copyTree(stagePath("/") + GetParam().program, root));
        QDir().mkpath(documents());
        // The splash and the main window must exist before makeState, which hands their raw
        // pointers to the state.
        splash = std::make_unique<RecordingSplash>(log);
        mainWindow = std::make_unique<RecordingMainWindow>(log);
        makeState();
    }

    // A fresh program state; the earlier one ends its stand-in.
    void makeState()
    {
        // Assigning the new state directly would build it while the old one still lives, and two
        // link servers of one install could then overlap.
        state.reset();
        state = std::make_unique<ProgramState>(edition, clock, prompts);
        // The chooser holds a reference to the state, so it is rebuilt with each one; the other
        // two fakes know only the log and are kept.
        chooser = std::make_unique<RecordingChooser>(log, *state);
        state->forms.FrmPrima = splash.get();
        state->forms.FrmLingua = chooser.get();
        state->forms.MDIFrm = mainWindow.get();
    }
    void TearDown() override
    {
        state.reset(); // ends the stand-in
        stale.kill();
        stale.waitForFinished(2000);
    }
    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }
    QString bin() const { return root + QStringLiteral("/bin"); }
    StartEnvironment environment() const
    {
        StartEnvironment e;
        e.programFolder = bin();
        e.ownFileName = QString::fromLatin1(GetParam().program);
        e.documentsFolder = documents();
        // A fixed font answer keeps the start independent of the desktop the tests run on.
        e.systemFont = [](QString& name, quint8& charset) {
            name = QStringLiteral("DejaVu Sans");
            charset = 0;
            return true;
        };
        return e;
    }
    void writeFile(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QString languageSelection() const
    {
        return root + QStringLiteral("/lng/") + edition.languageSelectionFile;
    }

    QString languageDictionary() const
    {
        return root + QStringLiteral("/lng/") + edition.languageDictionaryFile;
    }
    // For a dictionary that can't be read: Main must still return true, and the single message is
    // a Warning, not the Critical one that goes with a start that ends. Counting the file name
    // catches a text that names the path twice.
    void expectTheDictionaryNamedOnceAndTheMainWindowLoaded()
    {
        ASSERT_TRUE(Main(*state, environment()));
        EXPECT_TRUE(log.calls.contains(QStringLiteral("main window loaded")));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::Warning);
        const QString& text = prompts.shown.last().text;
        EXPECT_EQ(text.count(edition.languageDictionaryFile), 1) << text.toStdString();
    }

    // Members are destroyed in reverse order, so the folder is removed last, and the log outlives
    // the fakes that refer to it.
    QTemporaryDir dir;
    Edition edition;
    QString root;
    SkipLongWaitsClock clock;
    RecordingPrompts prompts;
    CallLog log;
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<RecordingSplash> splash;
    std::unique_ptr<RecordingChooser> chooser;
    std::unique_ptr<RecordingMainWindow> mainWindow;
    QProcess stale;
};

TEST_P(StartRoutineTest, StartsOnTheSampleInstallAndLoadsTheMainWindow)
{
    ASSERT_TRUE(Main(*state, environment()));
    // The whole list is compared, so a chooser entry would fail the test too: the sample install
    // already has a language chosen.
    EXPECT_EQ(log.calls, (QStringList {QStringLiteral("splash shown"), QStringLiteral("splash topmost -1"),
                                       QStringLiteral("main window loaded")}));
    // Any message fails the test and is printed, which tells why a start went wrong.
    for (const auto& shown : prompts.shown)
        ADD_FAILURE() << qPrintable(shown.title) << ": " << qPrintable(shown.text);

    const StartupPaths& paths = state->startup.paths;
    EXPECT_EQ(paths.RootFolder, root);
    EXPECT_EQ(paths.MessageDictionaryPath, bin() + QLatin1Char('/') + edition.messageDictionaryFile);
    EXPECT_EQ(paths.DataFolder, documents() + QStringLiteral("/VEP_Data/"));
    EXPECT_TRUE(QDir(paths.DataFolder).exists());
    EXPECT_EQ(state->installerLog.PcCode.size(), 8);
    EXPECT_TRUE(QFile::exists(documents() + QStringLiteral("/sdk_id.ini")));

    // The start loads the 48P image, generation 2 being the preset.
    EXPECT_EQ(state->session.HardwareGeneration, 2);
    const auto s8 = sample_data::identityBytes(sample_data::S8);
    // Only the first 38 bytes of the sample identity are compared, with their length fixed because
    // the data may hold zero bytes.
    EXPECT_EQ(state->firmware.ReferenceFirmwareId, QByteArray(reinterpret_cast<const char*>(s8.data()), 38));
    EXPECT_EQ(state->firmware.FirmwareIdAddress, "00FFE000");

    EXPECT_EQ(state->link.EcuBlocks.size(), 22);
    EXPECT_EQ(state->link.EcuBlocks[3].Values.value(4), 2);
    EXPECT_GT(state->link.PipeTimeout, 0);
    EXPECT_EQ(state->startup.values.FaultVersionId, QByteArray::fromHex("420104210066"));
    EXPECT_EQ(state->session.OfflineDefaultsPending, 1);
    EXPECT_EQ(state->shell.CurrentPage, 16);
    EXPECT_EQ(state->shell.AccessLevel, 4369);
    EXPECT_EQ(state->installerLog.InstallerLogEraseIndex, -1);
    EXPECT_TRUE(state->session.NewHw3Firmware && state->session.InstallerLogSupported
                && state->session.SecondGenHw5Firmware);
    EXPECT_FALSE(state->startup.config.ConfigLines.isEmpty());
    EXPECT_NE(state->startup.config.ConfigLines.first(), "NULLA");
    EXPECT_FALSE(state->startup.config.PresetNames.isEmpty());
    EXPECT_FALSE(state->language.FontName.isEmpty());
    // The link server answered every command of the start (no time-out).
    EXPECT_EQ(state->session.ExitRequested, 0);
    EXPECT_EQ(clock.skippedUs(), 0.0); // no stale link server, no pause
}

TEST_P(StartRoutineTest, ChooserIsShownBeforeTheMessageDictionaryWhenNoLanguageIsChosen)
{
    writeFile(languageSelection(), "-1\r\n");
    ASSERT_TRUE(Main(*state, environment()));
    // Entry 1 is the one right after "splash shown". value() gives an empty string when the list
    // is shorter, so a missing chooser fails the check instead of running past the end.
    EXPECT_EQ(log.calls.value(1), "chooser shown, 0 blocks");
    EXPECT_EQ(state->language.LanguageDictionary.IdLingua(), 1);
    // Qt's own dialogs speak the chosen language.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST_P(StartRoutineTest, ANegativeLanguageIndexCountsAsNotChosen)
{
    // Not just -1 but a different negative index, too, has to lead to the chooser.
    writeFile(languageSelection(), "-2\r\n");
    ASSERT_TRUE(Main(*state, environment()));
    EXPECT_EQ(log.calls.value(1), "chooser shown, 0 blocks");
    EXPECT_EQ(state->language.LanguageDictionary.IdLingua(), 1);
}

// An empty file, another file, one cut before its first language's header.
TEST_P(StartRoutineTest, ADictionaryWithoutALanguageEndsTheStartWithAMessage)
{
    const QByteArray contents[] {"", "[Var]\r\nPetrol time\r\n15\r\n", "\r\n###"};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        // Main has already run on the state of the previous round, so each content gets a fresh
        // one; the log and the prompts belong to the fixture and have to be emptied separately.
        makeState();
        log.calls.clear();
        prompts.shown.clear();
        writeFile(languageDictionary(), content);
        // Without a selection file the start would normally show the chooser. Here it must not,
        // since the dictionary offers nothing to choose from.
        QFile::remove(languageSelection());
        EXPECT_FALSE(Main(*state, environment()));
        EXPECT_FALSE(log.calls.contains(QStringLiteral("main window loaded")));
        EXPECT_FALSE(log.calls.join(u' ').contains(QStringLiteral("chooser shown")));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::Critical);
        const QString& text = prompts.shown.last().text;
        EXPECT_EQ(text.count(edition.languageDictionaryFile), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("holds no language"))) << text.toStdString();
    }
}

TEST_P(StartRoutineTest, ChooserIsShownOnFirstUseWithoutSelectionFile)
{
    QFile::remove(languageSelection());
    ASSERT_TRUE(Main(*state, environment()));
    // Only the start of the entry is compared; how many blocks were loaded by then is left open.
    EXPECT_TRUE(log.calls.value(1).startsWith(QLatin1String("chooser shown")));
}

TEST_P(StartRoutineTest, MissingMessageDictionaryEndsTheStartWithAMessage)
{
    QFile::remove(bin() + QLatin1Char('/') + edition.messageDictionaryFile);
    EXPECT_FALSE(Main(*state, environment()));
    EXPECT_FALSE(log.calls.contains(QStringLiteral("main window loaded")));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::Critical);
    const QString& text = prompts.shown.last().text;
    EXPECT_TRUE(text.contains(edition.messageDictionaryFile));
    // The path stands once.
    EXPECT_EQ(text.count(edition.messageDictionaryFile), 1) << text.toStdString();
}

TEST_P(StartRoutineTest, AMissingLanguageDictionaryIsNamedOnceAndTheStartGoesOn)
{
    ASSERT_TRUE(QFile::remove(languageDictionary()));
    expectTheDictionaryNamedOnceAndTheMainWindowLoaded();
}

TEST_P(StartRoutineTest, AnUnreadableLanguageDictionaryIsNamedOnceAndTheStartGoesOn)
{
    ASSERT_TRUE(QFile::remove(languageDictionary()));
    ASSERT_TRUE(QDir().mkpath(languageDictionary())); // a folder cannot be read as a file
    expectTheDictionaryNamedOnceAndTheMainWindowLoaded();
}

TEST_P(StartRoutineTest, StaleLinkServerOfThisInstallIsEndedAndTheStartPauses)
{
    // Started from the copy's own bin folder, so its path is the one this install's start looks
    // for.
    stale.start(bin() + QLatin1Char('/') + edition.linkServerProgram, {});
    ASSERT_TRUE(stale.waitForStarted(5000));
    ASSERT_TRUE(Main(*state, environment()));
    EXPECT_TRUE(stale.state() == QProcess::NotRunning || stale.waitForFinished(5000));
    EXPECT_EQ(stale.exitStatus(), QProcess::CrashExit);
    // Only the last fraction of the 5 s pause is waited in real time.
    EXPECT_GE(clock.skippedUs(), 4'800'000.0);
    // The new link server answers.
    EXPECT_EQ(state->session.ExitRequested, 0);
    // Ending the old server is not reported to the user.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_P(StartRoutineTest, WithoutDocumentsFolderTheDataFolderIsTheRoots)
{
    StartEnvironment e = environment();
    // With a documents folder the data would go to VEP_Data inside it; nullopt makes the path fall
    // back to Data under the root.
    e.documentsFolder = std::nullopt;
    ASSERT_TRUE(Main(*state, e));
    EXPECT_EQ(state->startup.paths.DataFolder, root + QStringLiteral("/Data/"));
}

// The program in a process of its own that starts as any new process does,
// with the file-size limit's signal at its default: under a full quota a save
// says it failed and the program goes on.
TEST_P(StartRoutineTest, ASaveBeyondTheFileSizeLimitSaysItFailedAndTheProgramGoesOn)
{
    // In this style the child runs the test binary anew and repeats the test from SetUp up to the
    // EXPECT_EXIT, so Main starts in a fresh process and not in a fork of one that has already run
    // other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The values double as exit codes of the child, 0 to 3 in this order, so a failure shows which
    // ending was reached.
    enum Ending { SaidAndWentOn, NotStarted, Saved, SaidNothing };
    const auto startAndSaveUnderALimit = [&] {
        // At its default this signal ends the process. Unless the program itself deals with it,
        // the child dies by the signal and returns no exit code at all.
        std::signal(SIGXFSZ, SIG_DFL);
        if (!Main(*state, environment()))
            return NotStarted;
        // Messages from the start are dropped, so that the count below covers the save alone.
        prompts.shown.clear();
        bool saved = false;
        {
            // The inner block confines the limit to the save; set earlier, it would also hit the
            // files written during the start.
            const FileSizeLimit fullQuota(1000);
            saved = SaveMemoryToConfigurationFile(*state, state->startup.paths.DataFolder + QStringLiteral("car.cmx"));
        }
        if (saved)
            return Saved;
        return prompts.shown.size() == 1 && prompts.shown[0].icon == UserPrompts::Icon::Critical ? SaidAndWentOn
                                                                                                : SaidNothing;
    };
    // The child cleans up by hand because _Exit runs neither TearDown nor destructors, and the
    // copied tree would stay on the disk.
    EXPECT_EXIT(
        {
            const Ending ending = startAndSaveUnderALimit();
            state.reset(); // ends its stand-in
            dir.remove();
            std::_Exit(ending);
        },
        ::testing::ExitedWithCode(SaidAndWentOn), "");
}

// Runs each test once per edition, with the program name at the end of the test name, as in
// StartsOnTheSampleInstallAndLoadsTheMainWindow/TorvinOBD. The names must differ and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editions, StartRoutineTest,
                         ::testing::Values(EditionCase {"TorvinOBD", makeFirstEdition},
                                           EditionCase {"TorvinQMX", makeSecondEdition}),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
