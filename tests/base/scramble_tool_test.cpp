/*
 * Runs the scramble tool as a separate process and checks its output with the program's own file
 * readers. A sample file is scrambled, then read back by the program or decoded by the tool, and
 * compared with the plain original. Exit codes tell success from refusal.
 */
#include "base/text_file.h"

#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ScrambleToolTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& content) { return dir.writeBytes(name, content); }
    static QByteArray readBack(const QString& path) { return ScratchFolder::readBytes(path); }

    // Gives -1 when the tool does not start, crashes or runs beyond 30 seconds, which keeps those
    // cases apart from its own exit code 1.
    static int runTool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral(TORVIN_SCRAMBLE_TOOL), arguments);
        if (!tool.waitForFinished(30000))
            return -1;
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    ScratchFolder dir;
    FakeClock clock;
    RecordingPrompts prompts;
};

// Holds bytes above 127, control characters, an empty line and a final CR LF, so a loss in any of
// them shows up in the comparisons.
const QByteArray kSample = "[MSG]\r\n1;Block one;0\r\n\xE4\xF6\xFC\xDF \x01\x7F\r\n\r\nlast\r\n";

} // namespace

TEST_F(ScrambleToolTest, ProgramReadsTheWrittenFileAsThePlainOne)
{
    const QString plain = write("plain.ini", kSample);
    const QString scrambled = dir.filePath("scrambled.ini");
    ASSERT_EQ(runTool({plain, scrambled}), 0);

    EXPECT_TRUE(IsScrambledTextFile(scrambled, clock));
    EXPECT_NE(readBack(scrambled), kSample);
    EXPECT_EQ(ReadDataFileLines(scrambled, clock, prompts), ReadPlainTextFile(plain));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ScrambleToolTest, OutputDependsOnlyOnTheSeed)
{
    const QString plain = write("plain.ini", kSample);
    const QString first = dir.filePath("a.ini");
    const QString again = dir.filePath("b.ini");
    const QString other = dir.filePath("c.ini");
    ASSERT_EQ(runTool({"--seed", "42", plain, first}), 0);
    ASSERT_EQ(runTool({"--seed", "42", plain, again}), 0);
    ASSERT_EQ(runTool({"--seed", "43", plain, other}), 0);
    EXPECT_EQ(readBack(first), readBack(again));
    EXPECT_NE(readBack(first), readBack(other));
    // A different seed changes the stored bytes but not the lines that are read from them.
    EXPECT_EQ(ReadDataFileLines(other, clock, prompts), ReadPlainTextFile(plain));
}

TEST_F(ScrambleToolTest, DecodeGivesBackTheExactBytes)
{
    const QString plain = write("plain.ini", kSample);
    const QString scrambled = dir.filePath("scrambled.ini");
    const QString decoded = dir.filePath("decoded.ini");
    ASSERT_EQ(runTool({plain, scrambled}), 0);
    ASSERT_EQ(runTool({"--decode", scrambled, decoded}), 0);
    EXPECT_EQ(readBack(decoded), kSample);
}

TEST_F(ScrambleToolTest, BadCallsFailAndWriteNothing)
{
    const QString plain = write("plain.ini", kSample);
    const QString out = dir.filePath("out.ini");
    EXPECT_EQ(runTool({dir.filePath("missing.ini"), out}), 1);
    // The plain sample lacks the scrambled header, so there is nothing to decode.
    EXPECT_EQ(runTool({"--decode", plain, out}), 1);
    EXPECT_EQ(runTool({"--seed", "x", plain, out}), 1);
    EXPECT_EQ(runTool({plain}), 1);
    // Checked once after all four calls, as they share the output path.
    EXPECT_FALSE(QFile::exists(out));
}
