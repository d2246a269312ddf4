/*
 * Checks parseReplayTrace on bytes held in memory and LoadReplayTrace on files in a temporary
 * folder. The parser tests settle which lines yield a frame and which traces yield no result at
 * all. The load tests begin with a trace already in place and look at the arrays, the position and
 * the link flag afterwards. The two arrays run in parallel: the time at an index belongs to the
 * frame at that index.
 */
#include "pages/settings/replay_trace.h"
#include "settings_test_support.h"

TEST(ReplayTrace, OnlyReceivedFrameLinesAreTaken)
{
    const QByteArray trace = "TORVIN trace header\r\n"
                             "0 CMD read live data\r\n"
                             "15 T 4102032161\r\n"
                             "17 R 4201630C00\r\n";
    const std::optional<ReplayData> parsed = parseReplayTrace(trace);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ReplayFrames, QStringList {"4201630C00"});
    EXPECT_EQ(parsed->ReplayTimes, QList<qint32> {17});
    EXPECT_EQ(parsed->ReplayPosition, 0);
}

TEST(ReplayTrace, LinesTakenOnlyWithASingleBlankAndACapitalR)
{
    // A line with the wrong blanks or letter is passed over without spoiling the trace, while a
    // line that merely lacks its frame text still counts and yields an empty frame.
    const struct {
        const char* name;
        QByteArray trace;
        QStringList frames;
    } cases[] {
        {"two blanks before R", "17  R 42\r\n20 R 43\r\n", {"43"}},
        {"lower-case r", "17 r 42\r\n20 R 43\r\n", {"43"}},
        {"missing frame field", "20 R\r\n", {""}},
        {"extra fields ignored", "20 R 43 tail\r\n", {"43"}},
        {"no final line end", "20 R 43", {"43"}},
        {"two frames in order", "1 R 41\r\n2 T 00\r\n3 R 42\r\n", {"41", "42"}},
    };
    for (const auto& c : cases) {
        const std::optional<ReplayData> parsed = parseReplayTrace(c.trace);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->ReplayFrames, c.frames) << c.name;
    }
}

TEST(ReplayTrace, BadTracesGiveNothing)
{
    for (const QByteArray& bad : {
             QByteArray(),
             QByteArray("header only\r\n15 T 4102\r\n"),
             QByteArray("x R 4201\r\n"),
             QByteArray("2147483648 R 4201\r\n"),
             // A lone LF does not end a line: everything is one line.
             QByteArray("header\n17 R 4201\n"),
         })
        EXPECT_FALSE(parseReplayTrace(bad)) << bad.toStdString();
    // The lowest qint32 is still a valid time, whereas 2147483648 above is one past the highest
    // and costs the whole trace.
    EXPECT_TRUE(parseReplayTrace("-2147483648 R 42\r\n"));
}

class ReplayLoadTest : public SettingsTest {
protected:
    // The QFile closes on return, so the content is on disk before the caller uses the path.
    QString writeTrace(const QByteArray& content)
    {
        const QString path = root.filePath("trace.vfl");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Position 1 and flag 0 are the opposite of what a good load leaves behind (0 and 1), so a
    // change can be told from no change.
    ReplayData replay {{"OLD1", "OLD2"}, {5, 6}, 1};
    quint8 linkLost = 0;
};

TEST_F(ReplayLoadTest, AGoodTraceReplacesTheArraysAndGoesOffline)
{
    ASSERT_TRUE(LoadReplayTrace(writeTrace("h\r\n17 R 4201630C00\r\n"), replay, linkLost));
    EXPECT_EQ(replay.ReplayFrames, QStringList {"4201630C00"});
    EXPECT_EQ(replay.ReplayTimes, QList<qint32> {17});
    EXPECT_EQ(replay.ReplayPosition, 0);
    EXPECT_EQ(linkLost, 1);
}

TEST_F(ReplayLoadTest, AFailedLoadLeavesTheLoadedTraceAndTheSessionAlone)
{
    // The bad time comes after a good frame: nothing of it may stay behind.
    for (const QString& path : {writeTrace("1 R 41\r\nx R 42\r\n"), writeTrace("no frames\r\n"),
                                root.filePath("missing.vfl")}) {
        EXPECT_FALSE(LoadReplayTrace(path, replay, linkLost));
        EXPECT_EQ(replay.ReplayFrames, (QStringList {"OLD1", "OLD2"}));
        EXPECT_EQ(replay.ReplayTimes, (QList<qint32> {5, 6}));
        EXPECT_EQ(replay.ReplayPosition, 1);
        EXPECT_EQ(linkLost, 0);
    }
}
