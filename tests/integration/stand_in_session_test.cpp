#include "stand_in_fixture.h"
#include "support/test_paths.h"

#include "link/ecu_frame.h"

#include <QProcess>

namespace {

class StandInSession : public StandInFixture {};

TEST_F(StandInSession, ConnectReadEveryBlockWriteBlock3ReadTheMapAndQuit)
{
    startStandIn({});
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
    EXPECT_EQ(send(LINK_START, linkZeroByteText()), LINK_RESULT_OK);
    ASSERT_EQ(send(LINK_OPEN_PORT, linkOpenPortText(0)), LINK_RESULT_OK);
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(payload(), QByteArray::fromHex("00000000001B"));
    EXPECT_EQ(send(LINK_SET_MODE, linkSetModeText(2)), LINK_RESULT_OK);
    EXPECT_EQ(state->link.server.LinkMode, 2);

    // The loop below indexes EcuBlocks up to EcuBlockCount, so a wrong size has to end the test
    // here.
    ASSERT_EQ(state->link.EcuBlocks.size(), EcuBlockCount);
    for (int b = 0; b < EcuBlockCount; ++b) {
        ASSERT_EQ(readBlock(b), LINK_RESULT_OK) << b;
        EXPECT_EQ(status(), 1) << b;
        const QByteArray request = HexToBytes(state->link.EcuBlocks[b].RequestFrame);
        ASSERT_GE(payload().size(), 6) << b;
        // A reply repeats the fourth byte of its request, which ties it to the block that was
        // asked for.
        EXPECT_EQ(payload()[3], request[3]) << b;
        // The last byte of a frame is chosen so that the XOR over the whole frame, itself
        // included, comes to 0.
        EXPECT_EQ(ComputeXorChecksum(payload()), 0) << b;
    }

    ASSERT_EQ(readBlock(EcuBlockIndex::GasParameters), LINK_RESULT_OK);
    // Five bytes precede the data and one checksum byte follows it, so the data is the payload
    // less 6 bytes, starting at 5.
    QByteArray data = payload().mid(5, payload().size() - 6);
    data[2] = 41; // changeover temperature
    ASSERT_EQ(sendFrame(buildEcuRequest(CMD_WRITE_BLK3, data)), LINK_RESULT_OK);
    EXPECT_EQ(payload(), BuildEcuFrame(0x42, 0x01, CMD_WRITE_BLK3, QByteArray(1, '\0')));
    ASSERT_EQ(readBlock(EcuBlockIndex::GasParameters), LINK_RESULT_OK);
    EXPECT_EQ(payload().mid(5, data.size()), data);

    QByteArray map;
    // Each chunk is a start offset, low byte first, and a length. The offsets 0, 110, 220, 330 and
    // 440 each begin where the previous chunk ends; four lengths of 110 and a last one of 112 make
    // the 552 bytes checked below.
    for (const char* chunk : {"00006E", "6E006E", "DC006E", "4A016E", "B80170"}) {
        ASSERT_EQ(sendFrame(buildEcuRequest(CMD_READ_MAP, QByteArray::fromHex(chunk))), LINK_RESULT_OK) << chunk;
        const int length = static_cast<quint8>(QByteArray::fromHex(chunk)[2]);
        EXPECT_EQ(payload().size(), length + 6);
        map += payload().mid(5, length);
    }
    EXPECT_EQ(map.size(), 552);

    EXPECT_EQ(send(LINK_QUIT), LINK_RESULT_OK);
    EXPECT_TRUE(standInEnds(5000));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST(StandInProcess, EndsWhenItsInputCloses)
{
    QProcess p;
    p.start(stagePath("/TorvinQMX/bin/Vestrel"), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    // Closing the write channel gives the process end of file on its standard input, which must
    // make it leave by itself with code 0.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// The stand-in's standard error after a set-parent, noise, a reset and an
// unknown command, with the given linkserver.ini.
QString standInLog(const QByteArray& settings)
{
    StandIn standIn;
    // An empty log makes the callers' checks for expected lines fail, so a staging failure does
    // not pass unnoticed.
    if (!standIn.stage({.settings = settings}))
        return {};
    QProcess p;
    p.start(standIn.inBin(QStringLiteral("Nostrel")), {});
    EXPECT_TRUE(p.waitForStarted(5000));
    LinkRequest parent;
    parent.command = LINK_SET_PARENT_NAME;
    LinkRequest reset;
    reset.command = LINK_RESET;
    reset.text = linkZeroByteText();
    LinkRequest unknown;
    unknown.command = 12;
    p.write(encodeLinkRequest(parent) + QByteArray::fromHex("0102FFFF") + encodeLinkRequest(reset) + encodeLinkRequest(unknown));
    QByteArray out;
    // Output may come in pieces, so this collects for up to 100 waits of 50 ms, about 5 seconds,
    // and stops early once 24 bytes are there.
    for (int i = 0; i < 100 && out.size() < 24; ++i) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
    }
    // Three requests give three replies of 8 bytes; the noise gets none. The reply to the unknown
    // command therefore starts at byte 16, and it is well formed with status 0.
    EXPECT_EQ(out.size(), 24);
    LinkReply last;
    EXPECT_EQ(decodeLinkReply(out.mid(16), last), LINK_PARSE_OK);
    EXPECT_EQ(last.status, 0);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(5000));
    // Read only after the process has finished, so that the line logged at its end is included.
    return QString::fromLatin1(p.readAllStandardError());
}

TEST(StandInProcess, LogsEveryCommandWhenAskedAndSurvivesNoise)
{
    const QString log = standInLog("[log]\ncommands = 1\n");
    EXPECT_TRUE(log.contains(QStringLiteral("command 14"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("command 2"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("dropped"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("unknown link command 12"))) << log.toStdString();
}

TEST(StandInProcess, ByDefaultLogsItsStartItsErrorsAndItsEndOnly)
{
    const QString log = standInLog({});
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QStringLiteral("started"))) << log.toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("ending"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("dropped"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("unknown link command 12"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("command 14"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("command 2 "))) << log.toStdString();
}

TEST_F(StandInSession, AControlFileFromAnEarlierRunIsNotAppliedOnlyLinesWrittenAfterTheStart)
{
    ASSERT_TRUE(standIn.stage({.settings = "[ecu]\nstart_image = none\nidentity = S5\n"}));
    ASSERT_TRUE(standIn.writeControl("identity = S8\n"));
    state = &standIn.connect(clock, prompts);
    openSession();
    ASSERT_EQ(readBlock(EcuBlockIndex::Identification), LINK_RESULT_OK);
    const QByteArray atStart = payload();

    // The same line written now is taken: the S8 identity was not there.
    ASSERT_TRUE(standIn.writeControl("identity = S8\n"));
    EXPECT_TRUE(StandIn::waitFor(
        [&] { return readBlock(EcuBlockIndex::Identification) == LINK_RESULT_OK && payload() != atStart; }, 3000));
}

// The stand-in with a fault that starts after the four set-up commands.
struct FaultCase {
    // Selects the checks in the test body and also becomes the test's name, so it may hold only
    // letters, digits and underscores.
    const char* name;
    const char* setting;
    // What the client returns for the first block read after set-up, the fifth command of the
    // session.
    int expectedResult;
};

class StandInFaults : public StandInFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StandInFaults, ClientGetsTheDocumentedResultAndNeverHangs)
{
    const FaultCase c = GetParam();
    startStandIn(QByteArray("[faults]\n") + c.setting + "\n");
    openSession();
    const int result = readBlock(EcuBlockIndex::LiveData);
    EXPECT_EQ(result, c.expectedResult);
    const QString name = QString::fromLatin1(c.name);
    if (name == QLatin1String("silence") || name == QLatin1String("exit")) {
        // Without a reply the client gives up, reports the time-out and asks the program to exit.
        // The other faults must leave ExitRequested at 0, hence the early return.
        EXPECT_EQ(state->session.ExitRequested, 1);
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("Error 007 - Time Out"));
        return;
    }
    if (name == QLatin1String("status_zero")) {
        EXPECT_EQ(status(), 0);
        EXPECT_TRUE(payload().isEmpty());
    } else if (name == QLatin1String("checksum")) {
        // The client hands over a frame with a bad checksum as a normal result, so a caller has to
        // check the frame itself.
        EXPECT_EQ(status(), 1);
        EXPECT_NE(ComputeXorChecksum(payload()), 0);
        EXPECT_TRUE(payload().startsWith(QByteArray::fromHex("4201630C00")));
    } else if (name == QLatin1String("short_record")) {
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("Error 006 - Comunication error"));
    } else {
        // Split and merged records: the reply is whole, and the next
        // request gets its own reply, not the leftover copy.
        EXPECT_TRUE(payload().startsWith(QByteArray::fromHex("4201630C00")));
        EXPECT_EQ(readBlock(EcuBlockIndex::GasParameters), LINK_RESULT_OK);
        EXPECT_TRUE(payload().startsWith(QByteArray::fromHex("42014F0E00")));
    }
    EXPECT_EQ(state->session.ExitRequested, 0);
}

// The 4 in the settings matches the four commands of openSession: reset, start, open port and set
// mode. Adding a command there would make the fault strike during set-up.
INSTANTIATE_TEST_SUITE_P(
    Faults, StandInFaults,
    ::testing::Values(FaultCase{"silence", "silence_after = 4", LINK_RESULT_FAILED},
                      FaultCase{"exit", "exit_after = 4", LINK_RESULT_FAILED},
                      FaultCase{"status_zero", "status_zero_after = 4", LINK_RESULT_OK},
                      FaultCase{"checksum", "corrupt_checksum_after = 4", LINK_RESULT_OK},
                      FaultCase{"short_record", "short_record_after = 4", LINK_PARSE_BAD_HEADER},
                      FaultCase{"split", "split_reply_after = 4", LINK_RESULT_OK},
                      FaultCase{"merged", "merge_replies_after = 4", LINK_RESULT_OK}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
