/*
 * Checks the byte records exchanged over the link: requests begin with a length written low byte
 * first, replies with one written high byte first, and both lengths count the 8-byte header.
 * Layouts are spelled out as hex, so an encoder and a decoder cannot agree on a different one
 * unnoticed. Framing is tested apart from decoding, as it judges a buffer before the whole record
 * has arrived.
 */
#include "link/link_records.h"
#include "base/hex.h"

#include <gtest/gtest.h>

namespace {

// Blanks are removed before the conversion, so expected records can be written as spaced byte
// pairs.
QByteArray hex(const char* text) { return HexToBytes(QString::fromLatin1(text).remove(QLatin1Char(' '))); }

// encodeLinkReply takes any type in the table below, 18 and 255 included, so refusing those is
// left to the decoder. Flags, mode and port keep their defaults.
QByteArray replyRecord(int type, int status, const QByteArray& payload)
{
    LinkReply r;
    r.type = type;
    r.status = static_cast<quint8>(status);
    r.payload = payload;
    return encodeLinkReply(r);
}

} // namespace

TEST(LinkRecords, RequestLayoutIsLowByteFirstWithFlagsInByteFive)
{
    // Eight bytes of header and one of text give the length 09 00. The command follows at index 2,
    // and the flags 0x30 stand at index 4, the fifth byte.
    LinkRequest reset;
    reset.command = LINK_RESET;
    reset.flags = 0x30;
    reset.text = linkZeroByteText();
    EXPECT_EQ(encodeLinkRequest(reset), hex("09 00 02 00 30 00 00 00 00"));

    LinkRequest quit;
    quit.command = LINK_QUIT;
    EXPECT_EQ(encodeLinkRequest(quit), hex("08 00 01 00 00 00 00 00"));

    // 300 text bytes need both length bytes: 308 = 0x0134.
    LinkRequest ids;
    ids.command = LINK_SET_FIRMWARE_IDS;
    ids.text = QByteArray(300, 'x');
    EXPECT_EQ(encodeLinkRequest(ids).left(3), hex("34 01 0A"));
}

TEST(LinkRecords, RequestThatCannotBeBuiltIsEmptyWithAReason)
{
    struct Case {
        int command;
        qsizetype textSize;
    };
    // The command has one byte in the record, so 256 and -1 cannot be written. The third case is
    // refused for its size alone: one byte more than fits beside the header.
    const Case cases[] = {{256, 0}, {-1, 0}, {LINK_SEND_FRAME, LINK_MAX_REQUEST_SIZE - LINK_HEADER_SIZE + 1}};
    for (const Case& c : cases) {
        LinkRequest r;
        r.command = c.command;
        r.text = QByteArray(c.textSize, 'a');
        QString error;
        EXPECT_TRUE(encodeLinkRequest(r, &error).isEmpty()) << c.command;
        EXPECT_FALSE(error.isEmpty()) << c.command;
    }
    LinkRequest largest;
    largest.command = LINK_SEND_FRAME;
    largest.text = QByteArray(LINK_MAX_REQUEST_SIZE - LINK_HEADER_SIZE, 'a');
    EXPECT_EQ(encodeLinkRequest(largest).size(), LINK_MAX_REQUEST_SIZE);
}

TEST(LinkRecords, RequestRoundTripsThroughTheServerSide)
{
    LinkRequest sent;
    sent.command = LINK_SEND_FRAME;
    sent.flags = 0x50;
    sent.text = hex("41 02 03 21 61");
    LinkRequest got;
    ASSERT_TRUE(decodeLinkRequest(encodeLinkRequest(sent), got));
    EXPECT_EQ(got.command, LINK_SEND_FRAME);
    EXPECT_EQ(got.flags, 0x50);
    EXPECT_EQ(got.text, sent.text);

    // The server decodes a record only when it is exactly as long as declared.
    EXPECT_FALSE(decodeLinkRequest(hex("09 00 02 00 00 00 00 00"), got));
    EXPECT_FALSE(decodeLinkRequest(hex("08 00 02 00 00 00 00 00 00"), got));
    // Read low byte first, 00 08 means 2048, so a length in reply order is refused.
    EXPECT_FALSE(decodeLinkRequest(hex("00 08 02 00 00 00 00 00"), got));
}

TEST(LinkRecords, ReplyHeaderFieldsAndEmptyPayload)
{
    LinkReply r;
    EXPECT_EQ(decodeLinkReply(hex("00 08 01 01 00 02 05 00"), r), LINK_PARSE_OK);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.mode, 2);
    EXPECT_EQ(r.port, 5);
    EXPECT_TRUE(r.payload.isEmpty());
}

TEST(LinkRecords, ReplyPayloadByType)
{
    const QByteArray ten = hex("01 02 03 04 05 06 07 08 09 0A");
    struct Case {
        int type;
        QByteArray payload; // sent after the header
        int result;
        QByteArray expected;
    };
    // What follows the header is cut to what the type calls for. Types 0, 6 and 17 keep all of it,
    // while 1, 2, 5 and 9 drop it. Type 3 keeps one byte if there is one, type 4 must have it, and
    // type 11 keeps the first two and needs both. Type 12 wants exactly 20 bytes, so 19 and 21
    // both fail.
    const Case cases[] = {
        {0, ten, LINK_PARSE_OK, ten},
        {0, {}, LINK_PARSE_OK, {}},
        {1, ten, LINK_PARSE_OK, {}},
        {2, ten, LINK_PARSE_OK, {}},
        {5, ten, LINK_PARSE_OK, {}},
        {9, ten, LINK_PARSE_OK, {}},
        {3, ten, LINK_PARSE_OK, hex("01")},
        {3, {}, LINK_PARSE_OK, {}},
        {4, ten, LINK_PARSE_OK, hex("01")},
        {4, {}, LINK_PARSE_SHORT_PAYLOAD, {}},
        {6, ten, LINK_PARSE_OK, ten},
        {10, {}, LINK_PARSE_OK, {}},
        {17, ten, LINK_PARSE_OK, ten},
        {11, ten, LINK_PARSE_OK, hex("01 02")},
        {11, hex("01"), LINK_PARSE_SHORT_PAYLOAD, {}},
        {12, QByteArray(20, 'z'), LINK_PARSE_OK, QByteArray(20, 'z')},
        {12, QByteArray(21, 'z'), LINK_PARSE_SHORT_PAYLOAD, {}},
        {12, QByteArray(19, 'z'), LINK_PARSE_SHORT_PAYLOAD, {}},
        {18, ten, LINK_PARSE_BAD_TYPE, {}},
        {255, {}, LINK_PARSE_BAD_TYPE, {}},
    };
    for (const Case& c : cases) {
        LinkReply r;
        EXPECT_EQ(decodeLinkReply(replyRecord(c.type, 1, c.payload), r), c.result) << "type " << c.type;
        EXPECT_EQ(r.payload, c.expected) << "type " << c.type;
    }
}

TEST(LinkRecords, BadReplyTypeStillCarriesTheHeaderFields)
{
    // 0x14 is type 20, which is refused, but the length is right, so the header fields are filled
    // in before the type is judged.
    LinkReply r;
    EXPECT_EQ(decodeLinkReply(hex("00 08 14 01 35 02 07 00"), r), LINK_PARSE_BAD_TYPE);
    EXPECT_EQ(r.type, 20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.flags, 0x35);
    EXPECT_EQ(r.mode, 2);
    EXPECT_EQ(r.port, 7);
}

TEST(LinkRecords, ReplyWithBadHeader)
{
    // The second record is as long as it declares, 7 bytes, yet shorter than a header, so a
    // matching length alone is not enough.
    const QByteArray bad[] = {
        {},
        hex("00 07 01 01 00 02 05"),
        hex("08 00 01 01 00 02 05 00"),    // length written low byte first
        hex("00 09 01 01 00 02 05 00"),    // one byte missing
        hex("00 08 01 01 00 02 05 00 00"), // one byte too many
    };
    for (const QByteArray& record : bad) {
        LinkReply r;
        EXPECT_EQ(decodeLinkReply(record, r), LINK_PARSE_BAD_HEADER) << record.toHex().constData();
    }
}

TEST(LinkRecords, ReplyEncodingIsHighByteFirst)
{
    LinkReply r;
    r.type = 0;
    r.status = 1;
    r.mode = 2;
    r.port = 3;
    // The largest payload fills the record to its limit: 0x0109 is 265, made of 8 header bytes and
    // 257 of payload. With one byte more the encoder returns an empty record instead of cutting
    // the payload.
    r.payload = QByteArray(LINK_MAX_ECU_FRAME, 'p');
    const QByteArray record = encodeLinkReply(r);
    ASSERT_EQ(record.size(), LINK_MAX_REPLY_SIZE);
    EXPECT_EQ(record.left(7), hex("01 09 00 01 00 02 03"));
    r.payload.append('p');
    EXPECT_TRUE(encodeLinkReply(r).isEmpty());
}

TEST(LinkRecords, FramingOfReplies)
{
    using State = LinkRecordFraming::State;
    struct Case {
        QByteArray buffer;
        State state;
        int length;
    };
    // The length stays 0 until both its bytes are there; after that it is reported even when it is
    // bad. Bytes past a complete record, such as the last 00 08, belong to the next one, so a
    // caller must take only as many as the length says.
    const Case cases[] = {
        {{}, State::NeedMore, 0},
        {hex("00"), State::NeedMore, 0},
        {hex("00 0A"), State::NeedMore, 10},
        {hex("00 0A 00 01 00 00 00 00 41"), State::NeedMore, 10},
        {hex("00 0A 00 01 00 00 00 00 41 42"), State::Complete, 10},
        {hex("00 0A 00 01 00 00 00 00 41 42 00 08"), State::Complete, 10},
        {hex("00 07"), State::BadLength, 7},
        {hex("08 00"), State::BadLength, 0x0800},
        {hex("01 09"), State::NeedMore, LINK_MAX_REPLY_SIZE},
        {hex("01 0A"), State::BadLength, LINK_MAX_REPLY_SIZE + 1},
    };
    for (const Case& c : cases) {
        const LinkRecordFraming f = frameLinkReply(c.buffer);
        EXPECT_EQ(f.state, c.state) << c.buffer.toHex().constData();
        EXPECT_EQ(f.length, c.length) << c.buffer.toHex().constData();
    }
}

TEST(LinkRecords, FramingOfRequests)
{
    using State = LinkRecordFraming::State;
    EXPECT_EQ(frameLinkRequest(hex("09 00 02 00 00 00 00 00")).state, State::NeedMore);
    EXPECT_EQ(frameLinkRequest(hex("09 00 02 00 00 00 00 00 00")).state, State::Complete);
    EXPECT_EQ(frameLinkRequest(hex("07 00")).state, State::BadLength);
    // Requests may be longer than any reply.
    const LinkRecordFraming big = frameLinkRequest(hex("34 01"));
    EXPECT_EQ(big.state, State::NeedMore);
    EXPECT_EQ(big.length, 308);
}

TEST(LinkRecords, CommandTexts)
{
    // Only the low 16 bits reach the text: 70000 is 0x11170, so 70 11 is left, which is 4464.
    EXPECT_EQ(linkReplyTimeoutText(70000), hex("70 11 00 00"));
    EXPECT_EQ(linkReplyTimeoutText(1500), hex("DC 05 00 00"));
    EXPECT_EQ(linkReplyTimeoutMilliseconds(hex("DC 05 00 00")), 1500);
    EXPECT_EQ(linkOpenPortText(5), hex("05"));
    EXPECT_EQ(linkSetModeText(2), hex("02"));
    EXPECT_EQ(linkCyclicReadText(12, true), hex("0C 01"));
    EXPECT_EQ(linkCyclicReadText(18, false), hex("12 00"));
    EXPECT_EQ(linkFirmwareIdsText({"A1", "B2", "C3"}), QByteArray("A1//B2//C3"));
    EXPECT_EQ(linkFirmwareIdsText({}), QByteArray());
    EXPECT_EQ(linkParentNameText(QStringLiteral("TorvinOBD.exe")), QByteArray("TorvinOBD.exe"));
    EXPECT_EQ(linkZeroByteText(), hex("00"));
}
