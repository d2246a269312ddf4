/*
 * Drives the link server with encoded request records and checks the decoded replies, with a
 * simulated ECU behind port 0 in place of a car. The fixture builds the ECU, then a port on it,
 * then the server, and the fault tests build all three again with one fault switched on. A request
 * goes through feed(), which returns the reply bytes in pieces together with a quit flag. The
 * remaining tests need no server: they cover the settings file, the control lines that steer the
 * simulated ECU, its start image and the timing of the wire.
 */
#include "sim_test_support.h"

#include "link_server.h"

#include "link/link_records.h"

namespace {

// Tests start with a server on default settings. No port is open yet, so a test that sends frames
// must first send LINK_OPEN_PORT.
class LinkServerTest : public ::testing::Test {
protected:
    void SetUp() override { makeServer({}); }

    // Builds the chain in order of dependence: the port needs the ECU and the server needs the
    // port. It can be called again with other settings, which also empties the list of opened
    // devices.
    void makeServer(const ServerSettings& settings)
    {
        ecu = makeStagedSimEcu(settings);
        ASSERT_TRUE(ecu);
        port = std::make_unique<SimEcuPort>(*ecu, 0, 0);
        opened.clear();
        server = std::make_unique<LinkServer>(
            settings, port.get(),
            [this](const QString& device, QString* error) -> std::unique_ptr<EcuPort> {
                // The opener notes the device and fails, so no test touches a real serial line.
                // Port 0 still works because its port is handed to the server directly.
                opened << device;
                *error = QStringLiteral("no such device");
                return nullptr;
            },
            [this](const QString& line) { log << line; });
    }

    static QByteArray record(int command, const QByteArray& text = {})
    {
        LinkRequest r;
        r.command = command;
        r.text = text;
        return encodeLinkRequest(r);
    }

    // The one reply record the bytes must produce.
    LinkReply exchange(const QByteArray& bytes)
    {
        const LinkOutput out = server->feed(bytes);
        // Not fatal, because ASSERT macros cannot be used in a function that returns a value. With
        // no piece at all the caller gets a default reply.
        EXPECT_EQ(out.pieces.size(), 1);
        LinkReply reply;
        if (out.pieces.isEmpty())
            return reply;
        EXPECT_EQ(decodeLinkReply(out.pieces[0].bytes, reply), LINK_PARSE_OK);
        return reply;
    }

    // Declared in this order so that destruction runs backwards: the server goes before the port
    // it was given, and the port before the ECU.
    std::unique_ptr<SimEcu> ecu;
    std::unique_ptr<SimEcuPort> port;
    std::unique_ptr<LinkServer> server;
    QStringList opened;
    QStringList log;
};

TEST_F(LinkServerTest, OpenPortZeroEndsWithTheIdentificationTail)
{
    const LinkReply r = exchange(record(LINK_OPEN_PORT, linkOpenPortText(0)));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.port, 0);
    EXPECT_EQ(r.payload, hex("00000000001B"));

    // The tail depends on the state of the ECU at the time of the open, so the port is opened
    // again after the switch. The payload is now a whole ECU frame whose last byte is the XOR of
    // the others: 42^01^04^21^01 = 67.
    ecu->enterBootLoader();
    EXPECT_EQ(exchange(record(LINK_OPEN_PORT, linkOpenPortText(0))).payload, hex("420104210167"));
}

TEST_F(LinkServerTest, ModeAndPortAreReportedInEveryReply)
{
    // The mode set here must show up in the later replies, even in one that fails, until
    // LINK_RESET puts it back to 0.
    EXPECT_EQ(exchange(record(LINK_SET_MODE, linkSetModeText(2))).mode, 2);
    const LinkReply frame = exchange(record(LINK_SEND_FRAME, hex("4102030C4C")));
    EXPECT_EQ(frame.mode, 2);
    EXPECT_EQ(frame.status, 0); // no port opened yet
    exchange(record(LINK_OPEN_PORT, linkOpenPortText(0)));
    const LinkReply live = exchange(record(LINK_SEND_FRAME, hex("4102030C4C")));
    EXPECT_EQ(live.status, 1);
    EXPECT_TRUE(live.payload.startsWith(hex("4201630C00")));
    EXPECT_EQ(exchange(record(LINK_RESET, linkZeroByteText())).mode, 0);
}

TEST_F(LinkServerTest, PortsWithoutADeviceGiveStatusZero)
{
    // Number 200 has no device name, so the opener is not even called. Number 33 maps to
    // /dev/ttyUSB0 and fails in the opener, and the reply still names the port that was asked for.
    // The list of opened devices below tells the two cases apart.
    const LinkReply unmapped = exchange(record(LINK_OPEN_PORT, linkOpenPortText(200)));
    EXPECT_EQ(unmapped.status, 0);
    EXPECT_TRUE(unmapped.payload.isEmpty());
    const LinkReply missing = exchange(record(LINK_OPEN_PORT, linkOpenPortText(33)));
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.port, 33);
    EXPECT_EQ(opened, QStringList {QStringLiteral("/dev/ttyUSB0")});
    // After a failed open, frames go nowhere.
    EXPECT_EQ(exchange(record(LINK_SEND_FRAME, hex("4102032161"))).status, 0);
}

TEST_F(LinkServerTest, ProfileTimeoutAndCyclicReadAreAcknowledged)
{
    EXPECT_EQ(exchange(record(LINK_GET_PROFILE, linkZeroByteText())).payload, hex("00"));
    exchange(record(LINK_PROFILE_BLUETOOTH, linkZeroByteText()));
    EXPECT_EQ(exchange(record(LINK_GET_PROFILE, linkZeroByteText())).payload, hex("01"));
    EXPECT_EQ(exchange(record(LINK_SET_REPLY_TIMEOUT, linkReplyTimeoutText(3000))).status, 1);
    // Read from the server itself, since the check on the reply shows only that the request was
    // accepted.
    EXPECT_EQ(server->replyTimeoutMs(), 3000);
    EXPECT_EQ(exchange(record(LINK_CYCLIC_READ, linkCyclicReadText(12, true))).status, 1);
}

TEST_F(LinkServerTest, QuitIsAnsweredBeforeTheEnd)
{
    // The reply and the quit flag come out of the same call, so a caller has to send the pieces
    // before it acts on quit.
    const LinkOutput out = server->feed(record(LINK_QUIT));
    EXPECT_TRUE(out.quit);
    ASSERT_EQ(out.pieces.size(), 1);
    LinkReply r;
    EXPECT_EQ(decodeLinkReply(out.pieces[0].bytes, r), LINK_PARSE_OK);
}

TEST_F(LinkServerTest, BadInputGetsAParsableRefusalOrIsDropped)
{
    // Unknown command, and a known one with a text it cannot use.
    for (const QByteArray& bad : {record(9), record(42, hex("01")), record(LINK_OPEN_PORT), record(LINK_SET_MODE, hex("0102"))}) {
        // A refusal is still one complete record, with status 0 and no payload, so the client does
        // not have to wait for a time-out.
        const LinkReply r = exchange(bad);
        EXPECT_EQ(r.status, 0) << bad.toHex().toStdString();
        EXPECT_TRUE(r.payload.isEmpty());
    }
    // Noise in front of a record is dropped and the record still answered.
    const LinkReply after = exchange(hex("FFFF0300") + record(LINK_START, linkZeroByteText()));
    // The noise is FF FF 03 00, which is the 4 bytes the log line counts.
    EXPECT_EQ(after.status, 1);
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("dropped 4 bytes")));
    // A record cut short waits, and is given up when the line goes quiet.
    EXPECT_TRUE(server->feed(record(LINK_START, linkZeroByteText()).left(5)).pieces.isEmpty());
    // Throws away the five waiting bytes, so that the next record is not taken for their
    // continuation.
    server->idle();
    EXPECT_EQ(exchange(record(LINK_START, linkZeroByteText())).status, 1);
}

TEST_F(LinkServerTest, TwoRecordsInOneReadGetTwoReplies)
{
    // Each reply is a piece of its own here, unlike with the merge fault, where one piece holds
    // two records.
    const LinkOutput out = server->feed(record(LINK_RESET, linkZeroByteText()) + record(LINK_START, linkZeroByteText()));
    EXPECT_EQ(out.pieces.size(), 2);
}

struct FaultCase {
    const char* name;
    // A pointer to member, so one test body can set whichever fault counter the case names.
    int LinkFaults::*field;
};

// The base fixture takes no parameter, so WithParamInterface adds it here.
class LinkServerFaultTest : public LinkServerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LinkServerFaultTest, StartsAfterTheGivenNumberOfReplies)
{
    ServerSettings settings;
    // The fault begins after two good replies. Opening the port uses up the first and one frame
    // the second, so the third request meets it. SetUp has already built a server without faults,
    // which makeServer replaces.
    settings.faults.*(GetParam().field) = 2;
    makeServer(settings);
    const QByteArray open = record(LINK_OPEN_PORT, linkOpenPortText(0));
    const QByteArray frame = record(LINK_SEND_FRAME, hex("4102030D4D"));
    EXPECT_EQ(exchange(open).status, 1);
    EXPECT_EQ(exchange(frame).status, 1);
    const LinkOutput out = server->feed(frame);
    // The name selects the checks below, so a new case needs a branch of its own.
    const QString name = QString::fromLatin1(GetParam().name);
    // Joined again so that a reply sent in two pieces can be decoded as one record.
    QByteArray all;
    for (const auto& p : out.pieces)
        all += p.bytes;
    LinkReply r;
    if (name == QLatin1String("silence")) {
        EXPECT_TRUE(out.pieces.isEmpty());
        EXPECT_FALSE(out.quit);
    } else if (name == QLatin1String("exit")) {
        EXPECT_TRUE(out.pieces.isEmpty());
        EXPECT_TRUE(out.quit);
    } else if (name == QLatin1String("status zero")) {
        EXPECT_EQ(decodeLinkReply(all, r), LINK_PARSE_OK);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.payload.isEmpty());
    } else if (name == QLatin1String("checksum")) {
        EXPECT_EQ(decodeLinkReply(all, r), LINK_PARSE_OK);
        // The XOR over an intact frame, its checksum included, is 0. The record around it must
        // still parse, so the damage is in the ECU frame alone.
        EXPECT_NE(ComputeXorChecksum(r.payload), 0);
    } else if (name == QLatin1String("short")) {
        // Two views of the same bytes: the decoder rejects them as a record, while the framing
        // step asks for more.
        EXPECT_EQ(decodeLinkReply(all, r), LINK_PARSE_BAD_HEADER);
        EXPECT_EQ(frameLinkReply(all).state, LinkRecordFraming::State::NeedMore);
    } else if (name == QLatin1String("split")) {
        ASSERT_EQ(out.pieces.size(), 2);
        EXPECT_GT(out.pieces[1].pauseBeforeMs, 0);
        EXPECT_EQ(decodeLinkReply(all, r), LINK_PARSE_OK);
    } else if (name == QLatin1String("merge")) {
        ASSERT_EQ(out.pieces.size(), 1);
        // The framing step reports the length of the first record only. Twice that length means
        // that a second one of equal size follows directly.
        const LinkRecordFraming f = frameLinkReply(all);
        ASSERT_EQ(f.state, LinkRecordFraming::State::Complete);
        EXPECT_EQ(all.size(), 2 * f.length);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkServerFaultTest,
    ::testing::Values(FaultCase{"silence", &LinkFaults::silenceAfter}, FaultCase{"exit", &LinkFaults::exitAfter},
                      FaultCase{"status zero", &LinkFaults::statusZeroAfter},
                      FaultCase{"checksum", &LinkFaults::corruptChecksumAfter},
                      FaultCase{"short", &LinkFaults::shortRecordAfter}, FaultCase{"split", &LinkFaults::splitReplyAfter},
                      FaultCase{"merge", &LinkFaults::mergeRepliesAfter}),
    [](const auto& info) {
        // Spaces are not allowed in test names, so "status zero" becomes "status_zero".
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST(ServerSettingsFile, ReadsPortsFaultsAndEngineInputs)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("linkserver.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Mixes good entries with bad ones: port number 300, an unknown engine key and a fault count
    // that is not a number.
    f.write("[port0]\nserve = /dev/ttyUSB3\n[ports]\n7 = /dev/pts/9\n300 = /dev/x\n[wire]\nbaud = 19200\n"
            "[engine]\nrpm = 2500\nbogus = 1\n[faults]\nsplit_reply_after = 4\nsilence_after = x\n");
    // Closing flushes the text to disk before the settings are read back by name.
    f.close();
    const ServerSettings s = readServerSettings(f.fileName());
    EXPECT_EQ(s.port0Device, QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(s.portDevices.value(7), QStringLiteral("/dev/pts/9"));
    EXPECT_FALSE(s.portDevices.contains(300));
    EXPECT_EQ(s.wireBaud, 19200);
    EXPECT_EQ(s.engine.rpmTarget, 2500);
    EXPECT_EQ(s.faults.splitReplyAfter, 4);
    // The unreadable value leaves the counter at -1, and the key is listed among the problems.
    EXPECT_EQ(s.faults.silenceAfter, -1);
    EXPECT_TRUE(s.problems.contains(QStringLiteral("engine/bogus")));
    EXPECT_TRUE(s.problems.contains(QStringLiteral("faults/silence_after")));
    // Port 7 has an entry in the file, while port 1 has none and falls back to the name its number
    // stands for.
    EXPECT_EQ(deviceForPort(s, 7), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(deviceForPort(s, 1), QStringLiteral("/dev/ttyS0"));
}

TEST(ControlLines, DriveTheEngineAndTheCar)
{
    auto ecu = makeStagedSimEcu();
    ASSERT_TRUE(ecu);
    // Lines that cannot be applied come back unchanged: "what = 1" has an unknown key and "load"
    // has no value. The comment line is skipped without being reported.
    const QStringList unknown = applyControlLines(
        QStringLiteral("# comment\nkey = 0\nrpm = 3000\ncar = kline\nidentity = S5old\nwhat = 1\nload\n"), *ecu);
    EXPECT_FALSE(ecu->inputs().keyOn);
    EXPECT_EQ(ecu->inputs().rpmTarget, 3000);
    EXPECT_EQ(ecu->car().kind(), SimCar::Kind::KLine);
    EXPECT_EQ(static_cast<quint8>(ecu->identity()[1]), 0x04);
    EXPECT_EQ(unknown, (QStringList {QStringLiteral("what = 1"), QStringLiteral("load")}));
}

} // namespace

namespace {

TEST(ControlLines, SwitchTheEcuFaults)
{
    auto ecu = makeStagedSimEcu();
    ASSERT_TRUE(ecu);
    // Command numbers are hexadecimal in either case, but the length after the colon is decimal:
    // "0C:60" gives 60 under key 0x0C. A switch accepts 1 but not 2.
    const QStringList unknown = applyControlLines(
        QStringLiteral("silent_commands = 0C, 0d\nshort_reply = 0C:60\nprocedure_result = 1:-3\n"
                       "erase_silent = 1\nrestart_delay_ms = 400\nflash_write_silent_at = x\nshort_tables = 2\n"),
        *ecu);
    EXPECT_EQ(ecu->faults().silentCommands, (QSet<int> {0x0C, 0x0D}));
    EXPECT_EQ(ecu->faults().shortReply.value(0x0C), 60);
    EXPECT_EQ(ecu->faults().procedureResult.value(1), -3);
    EXPECT_TRUE(ecu->faults().eraseSilent);
    EXPECT_EQ(unknown, (QStringList {QStringLiteral("flash_write_silent_at = x"), QStringLiteral("short_tables = 2")}));
    EXPECT_FALSE(ecu->handle(request(0x0C), 10).answered);

    // A restart leaves the ECU busy for the delay.
    ecu->handle(request(CMD_ENTER_BOOT), 20);
    // The restart at 30 ms with a delay of 400 ms keeps the ECU busy until about 430, so the read
    // at 200 is silent and the one at 500 is answered.
    EXPECT_TRUE(ecu->handle(request(CMD_RESTART), 30).answered);
    EXPECT_FALSE(ecu->handle(request(CMD_READ_MEM1), 200).answered);
    EXPECT_TRUE(ecu->handle(request(CMD_READ_MEM1), 500).answered);
}

TEST(StartImage, BlocksMapAndAxesComeFromAConfigurationFile)
{
    auto ecu = makeStagedSimEcu();
    ASSERT_TRUE(ecu);
    QByteArray block3 = ecu->blocks().replyFrame(3);
    // Index 7 is the five header bytes plus 2.
    block3[7] = 44; // data byte 2
    // Must follow the change above, since the checksum covers all bytes before it.
    block3[block3.size() - 1] = static_cast<char>(ComputeXorChecksum(block3.left(block3.size() - 1)));
    QByteArray text = "[INFO]\r\nsample\r\n[BLK_3]\r\n" + block3.toHex().toUpper() + "\r\n";
    // Four chunks of 110 and a last one of 112 make 552 cells. Chunk c is filled with c + 1, so
    // cell 0 must read 1 and cell 551 must read 5.
    for (int c = 0; c < 5; ++c) {
        const int length = c == 4 ? 112 : 110;
        const QByteArray chunk = BuildEcuFrame(0x42, 0x01, 0x12, QByteArray(1, '\0') + QByteArray(length, char(c + 1)));
        text += "[MAP_" + QByteArray::number(c) + "]\r\n" + chunk.toHex().toUpper() + "\r\n";
    }
    // A line of the wrong length is left out.
    text += "[BLK_2]\r\n4201040D00XX\r\n[NOTE]\r\n";
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("06 LPG_STL14.xmx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // Kept from before the load, to show that the malformed line leaves block 2 as it was.
    const QByteArray block2 = ecu->blocks().data(2);
    ASSERT_TRUE(ecu->loadStartImage(f.fileName()));
    EXPECT_EQ(ecu->blocks().intValue(3, 2), 44);
    EXPECT_EQ(ecu->blocks().data(2), block2);
    EXPECT_EQ(static_cast<quint8>(ecu->fuelMap()[0]), 1);
    EXPECT_EQ(static_cast<quint8>(ecu->fuelMap()[551]), 5);
    EXPECT_FALSE(ecu->loadStartImage(dir.filePath(QStringLiteral("missing.xmx"))));
}

TEST(SimulatedWire, EachByteTakesTenBitTimesWithNothingRoundedUp)
{
    struct Case {
        qsizetype bytes;
        int baud;
        std::int64_t ns;
    };
    // Ten bits per byte: 45 bytes are 450 bits, and 450 / 115200 s is 3906250 ns. One byte at
    // 19200 baud is 520833.3 ns, cut to 520833. A baud rate of 0 gives no delay instead of a
    // division by zero.
    const Case cases[] = {
        {45, 115200, 3'906'250}, // a block read: 5 bytes out, 40 back
        {9, 115200, 781'250},
        {1, 19200, 520'833},
        {200, 0, 0}, // no simulated wire
    };
    for (const Case& c : cases)
        EXPECT_EQ(wireTime(c.bytes, c.baud).count(), c.ns) << c.bytes << " bytes at " << c.baud << " baud";
}

} // namespace
