/*
 * Covers the parts of the link client that deal with a real child process. One test starts the
 * link server from a folder that does not contain it and follows the failure through the message
 * boxes to the exit request. The other sends bytes through cat, which returns what it gets, to
 * check writing, reading and discarding on ProcessLinkChannel.
 */
#include "link/link_channel.h"
#include "link/link_client.h"

#include "editions/edition.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pumps until `count` bytes have arrived or a generous bound has passed.
bool waitForCount(LinkChannel& channel, Clock& clock, qint64 count)
{
    // The bound is ten seconds on the given clock. It keeps a dead child from hanging the test,
    // and the final comparison turns a timeout into false.
    const double giveUp = clock.microseconds() + 10'000'000.0;
    while (channel.bytesAvailable() < count && clock.microseconds() < giveUp)
        channel.waitForBytes(clock, LINK_POLL_MS);
    return channel.bytesAvailable() >= count;
}

} // namespace

TEST(LinkClientProcess, MissingLinkServerShowsItsBoxAndLaterTransactionsTimeOut)
{
    const Edition edition = makeFirstEdition();
    FakeClock clock(LINK_POLL_MS * 1000.0);
    RecordingPrompts prompts;
    ProgramState state(edition, clock, prompts);
    QTemporaryDir emptyFolder;
    ASSERT_TRUE(emptyFolder.isValid());

    StartLinkServer(state, emptyFolder.path());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "Error 005 - Can't create process");
    EXPECT_EQ(prompts.shown[0].title, edition.windowTitle);
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::None);

    // The missing server is reported once at the start but does not stop the program. The next
    // command runs into a time-out, Error 007, and that is what asks for the exit; with no channel
    // at all the result would be the send failure, Error 008.
    EXPECT_EQ(SendLinkCommand(state, LINK_RESET, linkZeroByteText(), 100'000), LINK_RESULT_FAILED);
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].text, "Error 007 - Time Out");
    EXPECT_EQ(state.session.ExitRequested, 1);
}

TEST(LinkClientProcess, ChildProcessCarriesBytesBothWaysAndStaleOnesAreDropped)
{
    // The echo program comes from the system, so the test is skipped where it is not installed.
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    if (cat.isEmpty())
        GTEST_SKIP() << "no cat to echo through";
    RealClock clock;
    ProcessLinkChannel channel;
    QString error;
    ASSERT_TRUE(channel.start(cat, error)) << error.toStdString();
    EXPECT_TRUE(channel.isRunning());

    // The record begins with a zero byte, so its size has to be given; a plain literal would end
    // at once.
    const QByteArray record("\x00\x08\x01\x01\x00\x02\x05\x00", 8);
    ASSERT_TRUE(channel.write(record, error));
    ASSERT_TRUE(waitForCount(channel, clock, record.size()));
    EXPECT_EQ(channel.readAll(), record);

    ASSERT_TRUE(channel.write("stale", error));
    // Waits until the bytes are back before discarding. Discarding earlier could miss them, and
    // they would arrive afterwards.
    ASSERT_TRUE(waitForCount(channel, clock, 5));
    channel.discardPending();
    EXPECT_EQ(channel.bytesAvailable(), 0);
    EXPECT_TRUE(channel.readAll().isEmpty());
}
