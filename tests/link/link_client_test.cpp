/*
 * Checks one request and reply exchange with the link server, from the bytes written to the state,
 * result and message boxes that follow. A memory channel stands in for the pipe: a test scripts
 * what will arrive and when, then calls send, and time is read from the test program's clock. A
 * reply ends up in two places, the raw record returned to the caller and the parsed fields in
 * state.link.server. Failures fall into three groups with different effects: a failed send, a
 * malformed reply and silence, of which silence alone asks the program to exit. The later tests
 * feed late, split, joined and stale bytes to show that a request is not answered by another one's
 * reply.
 */
#include "link/link_client.h"

#include "editions/edition.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/memory_link_channel.h"
#include "support/test_program.h"

#include <gtest/gtest.h>

namespace {

// Spaces are removed first, so records can be written in readable groups.
QByteArray hex(const char* text) { return HexToBytes(QString::fromLatin1(text).remove(QLatin1Char(' '))); }

// Builds an encoded reply record; the eight header bytes come before the payload.
QByteArray reply(int type, int status, const QByteArray& payload = {}, int flags = 0, int mode = 2, int port = 0)
{
    LinkReply r;
    r.type = type;
    r.status = static_cast<quint8>(status);
    r.flags = static_cast<quint8>(flags);
    r.mode = static_cast<quint8>(mode);
    r.port = static_cast<quint8>(port);
    r.payload = payload;
    return encodeLinkReply(r);
}

class LinkClientTest : public ::testing::Test, protected TestProgram {
protected:
    // One reply window, half a second. Complete silence is given three of them.
    static constexpr std::int64_t kWindowUs = 500'000;

    // The TestProgram base is built before this body runs, so its clock and state exist when the
    // channel needs them.
    LinkClientTest() : TestProgram(makeFirstEdition(), LINK_POLL_MS * 1000.0)
    {
        auto memory = std::make_unique<MemoryLinkChannel>(clock);
        // The state owns the channel after the move; this plain pointer is kept for scripting and
        // is valid as long as the state holds that channel.
        channel = memory.get();
        state.link.server.channel = std::move(memory);
    }

    // Leaves the received record in raw, including records that are then refused.
    int send(int command, const QByteArray& text = {}) { return SendLinkCommand(state, command, text, kWindowUs, raw); }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts.append(s.text);
        return texts;
    }

    MemoryLinkChannel* channel = nullptr;
    QByteArray raw;
};

// Length 8 with the high byte first, then type 1 and status 1, later mode 2 and port 5, and no
// payload.
const QByteArray kGoodReply = hex("00 08 01 01 00 02 05 00");

} // namespace

TEST_F(LinkClientTest, RequestsCarryTheirTextAndTheCurrentFlags)
{
    state.link.server.LinkFlags = 0x30;
    struct Case {
        int command;
        QByteArray text;
        QByteArray record;
    };
    // Requests give their length low byte first, unlike replies, and it counts the eight header
    // bytes: one text byte makes 09 00. The flags sit at byte 4. The time-out of 70000 is 0x11170,
    // of which the low 16 bits go out as 70 11, followed by two zero bytes.
    const Case cases[] = {
        {LINK_RESET, linkZeroByteText(), hex("09 00 02 00 30 00 00 00 00")},
        {LINK_QUIT, {}, hex("08 00 01 00 30 00 00 00")},
        {LINK_SET_REPLY_TIMEOUT, linkReplyTimeoutText(70000), hex("0C 00 08 00 30 00 00 00 70 11 00 00")},
        {LINK_OPEN_PORT, linkOpenPortText(5), hex("09 00 03 00 30 00 00 00 05")},
        {LINK_CYCLIC_READ, linkCyclicReadText(12, true), hex("0A 00 0B 00 30 00 00 00 0C 01")},
        {LINK_SEND_FRAME, hex("41 02 03 21 61"), hex("0D 00 06 00 30 00 00 00 41 02 03 21 61")},
    };
    for (const Case& c : cases) {
        // The answer is scripted before sending, because send returns only when the exchange is
        // over.
        channel->scriptReply(kGoodReply);
        EXPECT_EQ(send(c.command, c.text), LINK_RESULT_OK) << c.command;
        EXPECT_EQ(channel->written.last(), c.record) << c.command;
    }
}

TEST_F(LinkClientTest, GoodReplyFillsTheLinkState)
{
    // An old payload shows that a reply without one empties the field rather than leaving it.
    state.link.server.LinkReplyPayload = "old";
    channel->scriptReply(kGoodReply);
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
    const LinkServerState& link = state.link.server;
    EXPECT_EQ(raw, kGoodReply);
    EXPECT_EQ(link.LinkReplyType, 1);
    EXPECT_TRUE(link.LinkReplyPayload.isEmpty());
    EXPECT_EQ(link.LinkStatus, 1);
    EXPECT_EQ(link.LinkMode, 2);
    EXPECT_EQ(link.LinkPort, 5);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LinkClientTest, EcuFrameComesBackAsThePayload)
{
    const QByteArray frame = hex("42 01 04 21 00 66");
    channel->scriptReply(reply(0, 1, frame));
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 21 61")), LINK_RESULT_OK);
    EXPECT_EQ(state.link.server.LinkReplyPayload, frame);
}

// What is stored depends on how far parsing got. With an unusable header the type becomes -1 and
// the status, mode and port keep their old 9. With a good header but a bad payload or type, those
// fields are taken from the record. The payload is emptied in both cases.
TEST_F(LinkClientTest, MalformedRepliesGiveTheirResultAndOneCommunicationBox)
{
    struct Case {
        const char* name;
        QByteArray record;
        int result;
        int type;
        QByteArray payload;
        bool headerStored;
    };
    // Read high byte first, 08 00 is 2048 and not 8, and 7 is less than the header alone. Type 12
    // is refused here with 21 payload bytes, while the next test accepts it with 20.
    const Case cases[] = {
        {"length low byte first", hex("08 00 01 01 00 02 05 00"), LINK_PARSE_BAD_HEADER, -1, {}, false},
        {"length below a header", hex("00 07 01 01 00 02 05"), LINK_PARSE_BAD_HEADER, -1, {}, false},
        {"type 12 of 29 bytes", reply(12, 1, QByteArray(21, 'z'), 0, 3, 4), LINK_PARSE_SHORT_PAYLOAD, 12, {}, true},
        {"type 4 of 8 bytes", reply(4, 1, {}, 0, 3, 4), LINK_PARSE_SHORT_PAYLOAD, 4, {}, true},
        {"type 20", reply(20, 1, hex("01 02"), 0, 3, 4), LINK_PARSE_BAD_TYPE, 20, {}, true},
    };
    for (const Case& c : cases) {
        LinkServerState& link = state.link.server;
        link.LinkStatus = 9;
        link.LinkMode = 9;
        link.LinkPort = 9;
        link.LinkReplyPayload = "old";
        prompts.shown.clear();
        channel->scriptReply(c.record);
        EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 21 61")), c.result) << c.name;
        EXPECT_EQ(raw, c.record) << c.name;
        EXPECT_EQ(link.LinkReplyType, c.type) << c.name;
        EXPECT_EQ(link.LinkReplyPayload, c.payload) << c.name;
        EXPECT_EQ(link.LinkStatus, c.headerStored ? 1 : 9) << c.name;
        EXPECT_EQ(link.LinkMode, c.headerStored ? 3 : 9) << c.name;
        EXPECT_EQ(link.LinkPort, c.headerStored ? 4 : 9) << c.name;
        ASSERT_EQ(prompts.shown.size(), 1) << c.name;
        EXPECT_EQ(prompts.shown[0].text, "Error 006 - Comunication error");
        EXPECT_EQ(prompts.shown[0].title, "Comunication  error");
        EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
        // A malformed reply costs one box, but the program goes on.
        EXPECT_EQ(state.session.ExitRequested, 0) << c.name;
    }
}

TEST_F(LinkClientTest, PayloadLengthsThatAreAccepted)
{
    struct Case {
        int type;
        QByteArray payload;
        QByteArray expected;
    };
    // Type 3 may come without a payload, and of two bytes it keeps the first.
    const Case cases[] = {
        {12, QByteArray(20, 'z'), QByteArray(20, 'z')},
        {3, {}, {}},
        {3, hex("07 08"), hex("07")},
        {17, hex("01"), hex("01")},
    };
    for (const Case& c : cases) {
        channel->scriptReply(reply(c.type, 1, c.payload));
        EXPECT_EQ(send(LINK_GET_PROFILE, linkZeroByteText()), LINK_RESULT_OK) << c.type;
        EXPECT_EQ(state.link.server.LinkReplyPayload, c.expected) << c.type;
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LinkClientTest, FlagBitsOfARepliesHighNibbleStayForGood)
{
    // Of 0x35 the high nibble 0x30 is kept and the 5 is dropped. The second reply carries no flags
    // and still does not clear it, so the third request goes out with 0x30.
    channel->scriptReply(reply(1, 1, {}, 0x35));
    channel->scriptReply(reply(1, 1, {}, 0x00));
    channel->scriptReply(kGoodReply);
    send(LINK_RESET, linkZeroByteText());
    send(LINK_RESET, linkZeroByteText());
    EXPECT_EQ(state.link.server.LinkFlags, 0x30);
    send(LINK_RESET, linkZeroByteText());
    EXPECT_EQ(static_cast<quint8>(channel->written.last().at(4)), 0x30);
}

TEST_F(LinkClientTest, ThreeSilentWindowsTimeOutAndAskForTheExit)
{
    // The fields are preset to show what a time-out changes: the pending connect request is
    // withdrawn, while the last status and payload stay.
    state.session.ConnectRequested = 1;
    state.link.server.LinkStatus = 1;
    state.link.server.LinkReplyPayload = "kept";
    const double start = clock.microseconds();
    channel->scriptSilence();
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_FAILED);
    const double waited = clock.microseconds() - start;
    EXPECT_GT(waited, 3.0 * kWindowUs);
    // Three windows make 1.5 seconds; the upper bound allows a few polling steps more, so a fourth
    // window would fail here.
    EXPECT_LT(waited, 3.0 * kWindowUs + 4 * LINK_POLL_MS * 1000.0);
    EXPECT_TRUE(raw.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "Error 007 - Time Out");
    EXPECT_EQ(prompts.shown[0].title, edition.windowTitle);
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Information);
    EXPECT_EQ(state.session.LinkLost, 1);
    EXPECT_EQ(state.session.ConnectRequested, 0);
    EXPECT_EQ(state.session.ExitRequested, 1);
    EXPECT_EQ(state.link.server.LinkStatus, 1);
    EXPECT_EQ(state.link.server.LinkReplyPayload, "kept");
}

TEST_F(LinkClientTest, ReplyLateInTheThirdWindowIsStillTaken)
{
    // The record arrives at 1.25 seconds, inside the third window, so no earlier window may give
    // up for good.
    channel->scriptAnswer({{2.5 * kWindowUs, kGoodReply}});
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state.session.ExitRequested, 0);
}

// The exchange with the link server itself succeeds here, so the result is OK and no box appears;
// the status tells that the ECU did not answer. States 2, 3 and 5 react to status 0 with a
// reconnect, the other states listed do not. In state 2, status 2 has the same effect and status 1
// has none.
TEST_F(LinkClientTest, EcuSilenceAsksForAReconnectOnlyWhileTheSessionUsesTheLink)
{
    struct Case {
        qint32 sessionState;
        int status;
        quint8 connectRequested;
    };
    const Case cases[] = {
        {0, 0, 0}, {2, 0, 1}, {3, 0, 1}, {4, 0, 0}, {5, 0, 1}, {6, 0, 0}, {7, 0, 0}, {2, 1, 0}, {2, 2, 1},
    };
    for (const Case& c : cases) {
        state.session.SessionState = c.sessionState;
        state.session.ConnectRequested = 0;
        channel->scriptReply(reply(0, c.status));
        EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 21 61")), LINK_RESULT_OK);
        EXPECT_EQ(state.session.ConnectRequested, c.connectRequested)
            << "state " << c.sessionState << " status " << c.status;
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LinkClientTest, FailedWriteShowsBothBoxesAndDoesNotWait)
{
    channel->failWrites = QStringLiteral("Broken pipe");
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_FAILED);
    // The first box carries the channel's own error text, the second is fixed. No pumping and no
    // exit request follow, since there is no reply to wait for.
    EXPECT_EQ(shownTexts(), QStringList({"WritePipe_Err: Broken pipe", "Error 008 - Pipe send error "}));
    EXPECT_EQ(prompts.shown[1].title, "Comunication error");
    EXPECT_EQ(prompts.shown[1].icon, UserPrompts::Icon::Critical);
    EXPECT_EQ(clock.pumpCount(), 0);
    EXPECT_EQ(state.session.ExitRequested, 0);
}

TEST_F(LinkClientTest, RequestThatCannotBeBuiltIsASendFailure)
{
    // The command number is refused before anything reaches the channel. The first box must give
    // some reason after its prefix, whatever its wording.
    EXPECT_EQ(send(300), LINK_RESULT_FAILED);
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[0].text.startsWith("WritePipe_Err: "));
    EXPECT_GT(prompts.shown[0].text.size(), QString("WritePipe_Err: ").size());
    EXPECT_TRUE(channel->written.isEmpty());
}

TEST_F(LinkClientTest, WithoutALinkServerEveryTransactionIsASendFailure)
{
    // This destroys the object that the fixture's channel pointer refers to, so the pointer must
    // not be used after this line.
    state.link.server.channel.reset();
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_FAILED);
    EXPECT_EQ(shownTexts().size(), 2);
    EXPECT_EQ(prompts.shown[1].text, "Error 008 - Pipe send error ");
}

TEST_F(LinkClientTest, ReplyAlreadyThereIsTakenWithoutWaiting)
{
    channel->scriptReply(kGoodReply);
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
    // The pipe is looked at before the first wait, so a reply already there costs no polling step.
    EXPECT_EQ(clock.pumpCount(), 0);
}

// A reply may reach the pipe in pieces, late, or together with another one;
// each request must still get its own reply.
TEST_F(LinkClientTest, ReplyInTwoPiecesWithinTheWindowIsJoined)
{
    const QByteArray record = reply(0, 1, hex("42 01 04 21 00 66"));
    // The first five bytes already contain the length, 14 for 8 header and 6 payload bytes, so the
    // client can tell that the record is incomplete and go on waiting.
    channel->scriptAnswer({{0, record.left(5)}, {0.5 * kWindowUs, record.mid(5)}});
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 21 61")), LINK_RESULT_OK);
    EXPECT_EQ(raw, record);
    EXPECT_EQ(state.link.server.LinkReplyPayload, hex("42 01 04 21 00 66"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LinkClientTest, PieceLeftOverFromAnEarlierReplyDoesNotAnswerTheNextRequest)
{
    const QByteArray first = reply(0, 1, hex("42 01 04 21 00 66"));
    const QByteArray second = reply(0, 1, hex("42 01 04 0D 00 4A"));
    // The first reply's tail comes after its window has ended.
    channel->scriptAnswer({{0, first.left(5)}, {1.5 * kWindowUs, first.mid(5)}});
    channel->scriptReply(second);

    const double start = clock.microseconds();
    // The window ends with five of 14 bytes, which are parsed as they are and refused. The return
    // comes before the tail arrives at 1.5 windows.
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 21 61")), LINK_PARSE_BAD_HEADER);
    EXPECT_EQ(raw, first.left(5));
    EXPECT_LT(clock.microseconds() - start, 1.5 * kWindowUs);
    EXPECT_EQ(shownTexts(), QStringList({"Error 006 - Comunication error"}));

    // Lets the tail reach the pipe before the next request. It then lies there as stale bytes,
    // which must be discarded and not taken for the start of the second reply.
    clock.advance(kWindowUs);
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 0D 4D")), LINK_RESULT_OK);
    EXPECT_EQ(raw, second);
    EXPECT_EQ(channel->discarded, first.mid(5));
    EXPECT_EQ(state.session.ExitRequested, 0);
}

TEST_F(LinkClientTest, StaleBytesInThePipeAreDroppedBeforeWriting)
{
    // The stale record has status 0 and the fresh one status 1, so LinkStatus also shows which of
    // them was parsed.
    const QByteArray stale = reply(0, 0);
    const QByteArray fresh = reply(0, 1, hex("42 01 04 21 00 66"));
    channel->arriveNow(stale);
    channel->scriptReply(fresh);
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41 02 03 21 61")), LINK_RESULT_OK);
    EXPECT_EQ(raw, fresh);
    EXPECT_EQ(channel->discarded, stale);
    EXPECT_EQ(state.link.server.LinkStatus, 1);
}

TEST_F(LinkClientTest, TwoRecordsReadTogetherYieldTheFirstAndTheNextRequestGetsItsOwn)
{
    const QByteArray a = reply(0, 1, hex("0A"));
    const QByteArray b = reply(0, 1, hex("0B"));
    const QByteArray c = reply(0, 1, hex("0C"));
    // Both records are there at once. The length in the first marks where it ends, so raw holds a
    // alone, and b must not answer the next request, which gets c.
    channel->scriptAnswer({{0, a + b}});
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41")), LINK_RESULT_OK);
    EXPECT_EQ(raw, a);
    EXPECT_EQ(state.link.server.LinkReplyPayload, hex("0A"));

    channel->scriptReply(c);
    EXPECT_EQ(send(LINK_SEND_FRAME, hex("41")), LINK_RESULT_OK);
    EXPECT_EQ(state.link.server.LinkReplyPayload, hex("0C"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LinkClientTest, ImpossibleLengthIsParsedAtOnceButAShortRecordAwaitsTheWindowEnd)
{
    struct Case {
        const char* name;
        QByteArray arrived;
        bool waitsForWindowEnd;
    };
    // The first three declare lengths of 2048, 7 and 266, which no further bytes could make valid,
    // so waiting is pointless. The cut record declares 14 bytes and has 10, and a single byte does
    // not even complete the length, so in both cases more could still come.
    const Case cases[] = {
        {"low byte first", hex("08 00 01 01 00 02 05 00"), false},
        {"length 7", hex("00 07 01 01 00 02 05"), false},
        {"above the largest reply", hex("01 0A 00 01 00 02 05 00"), false},
        {"record cut short", reply(0, 1, hex("42 01 04 21 00 66")).left(10), true},
        {"one byte", hex("00"), true},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        channel->scriptReply(c.arrived);
        const double start = clock.microseconds();
        EXPECT_EQ(send(LINK_SEND_FRAME, hex("41")), LINK_PARSE_BAD_HEADER) << c.name;
        const double waited = clock.microseconds() - start;
        EXPECT_EQ(raw, c.arrived) << c.name;
        // Once some bytes have arrived, the wait ends after one window and not after the three
        // that silence gets.
        if (c.waitsForWindowEnd) {
            EXPECT_GT(waited, static_cast<double>(kWindowUs)) << c.name;
            EXPECT_LT(waited, 2.0 * kWindowUs) << c.name;
        } else {
            EXPECT_EQ(waited, 0.0) << c.name;
        }
        EXPECT_EQ(shownTexts(), QStringList({"Error 006 - Comunication error"})) << c.name;
        EXPECT_EQ(state.session.ExitRequested, 0) << c.name;
    }
}
