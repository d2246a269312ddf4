#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <cstdint>

// The two records exchanged with the link server over its standard input and
// output, shared by the program and our stand-in link server so that both
// sides agree byte for byte.
//
// LinkRequest (program -> link server), 8-byte header then the text:
//   1-2 total length, LOW byte first; 3 command; 4 0; 5 flags; 6-8 0; 9.. text
// LinkReply (link server -> program), 8-byte header then the payload:
//   1-2 total length, HIGH byte first; 3 type; 4 status; 5 flags; 6 mode;
//   7 port; 8 unused; 9.. payload

// Link command numbers (byte 3 of a request). 7, 9, 12 and 13 are never sent.
inline constexpr int LINK_QUIT = 1;
inline constexpr int LINK_RESET = 2;
inline constexpr int LINK_OPEN_PORT = 3;
inline constexpr int LINK_SET_MODE = 4;
inline constexpr int LINK_START = 5;
inline constexpr int LINK_SEND_FRAME = 6;
inline constexpr int LINK_SET_REPLY_TIMEOUT = 8;
inline constexpr int LINK_SET_FIRMWARE_IDS = 10;
inline constexpr int LINK_CYCLIC_READ = 11;
inline constexpr int LINK_SET_PARENT_NAME = 14;
inline constexpr int LINK_PROFILE_BLUETOOTH = 15;
inline constexpr int LINK_PROFILE_CABLE = 16;
inline constexpr int LINK_GET_PROFILE = 17;

inline constexpr int LINK_HEADER_SIZE = 8;
// One ECU frame is at most 257 bytes, so no reply is longer than this.
inline constexpr int LINK_MAX_ECU_FRAME = 257;
inline constexpr int LINK_MAX_REPLY_SIZE = LINK_HEADER_SIZE + LINK_MAX_ECU_FRAME;
// Requests also carry texts such as the firmware-id list, so only the 16-bit
// length field limits them.
inline constexpr int LINK_MAX_REQUEST_SIZE = 0xFFFF;
inline constexpr int LINK_MAX_REPLY_TYPE = 17;

// Results of parsing a reply record.
inline constexpr int LINK_PARSE_OK = 0;
inline constexpr int LINK_PARSE_BAD_HEADER = 1;
inline constexpr int LINK_PARSE_BAD_TYPE = 2;
inline constexpr int LINK_PARSE_SHORT_PAYLOAD = 3;

struct LinkRequest {
    int command = 0;
    quint8 byte4 = 0;
    quint8 flags = 0;
    quint8 byte6 = 0;
    quint8 byte7 = 0;
    quint8 byte8 = 0;
    QByteArray text;
};

struct LinkReply {
    int type = 0;
    quint8 status = 0;
    quint8 flags = 0;
    quint8 mode = 0;
    quint8 port = 0;
    quint8 byte8 = 0;
    QByteArray payload;
};

// The whole request record, or an empty array (with the reason in *error)
// when it cannot be built: a command outside 0..255 or a text too long for
// the 16-bit length.
QByteArray encodeLinkRequest(const LinkRequest& request, QString* error = nullptr);

// The server side of encodeLinkRequest: the record must be exactly as long as
// its low-byte-first length field says, and at least 8 bytes.
bool decodeLinkRequest(const QByteArray& record, LinkRequest& out);

// The whole reply record, written by the link server in one piece; empty when
// the payload is longer than any reply may be (LINK_MAX_ECU_FRAME), since the
// program would reject such a record.
QByteArray encodeLinkReply(const LinkReply& reply);

// Parses one reply record. Result 0 ok, 1 bad header (fewer than 8 bytes or
// a high-byte-first length that differs from the byte count), 2 type above
// 17, 3 payload too short for its type. The header fields of `out` are filled
// for results 0, 2 and 3; the payload only for result 0.
int decodeLinkReply(const QByteArray& record, LinkReply& out);

// Whether a buffer that accumulates the bytes of one record holds it whole.
struct LinkRecordFraming {
    enum class State {
        NeedMore,  // fewer bytes than the length field declares (or no length yet)
        Complete,  // the first `length` bytes are one record
        BadLength, // the declared length is impossible; nothing will complete it
    };
    State state = State::NeedMore;
    int length = 0; // the declared length, 0 while fewer than 2 bytes arrived
};

// Replies: high byte first; a declared length below 8 or above
// LINK_MAX_REPLY_SIZE is BadLength.
LinkRecordFraming frameLinkReply(const QByteArray& buffer);
// Requests: low byte first; a declared length below 8 is BadLength.
LinkRecordFraming frameLinkRequest(const QByteArray& buffer);

// The text bytes of each link command.
QByteArray linkZeroByteText(); // LINK_RESET, LINK_START, LINK_PROFILE_*, LINK_GET_PROFILE
QByteArray linkOpenPortText(int port);
QByteArray linkSetModeText(int mode);
// Only the low 16 bits of the time travel: low byte, second byte, 0, 0.
QByteArray linkReplyTimeoutText(std::int64_t milliseconds);
std::int64_t linkReplyTimeoutMilliseconds(const QByteArray& text);
QByteArray linkFirmwareIdsText(const QList<QByteArray>& ids);
QByteArray linkCyclicReadText(int block, bool on);
QByteArray linkParentNameText(const QString& fileName);
