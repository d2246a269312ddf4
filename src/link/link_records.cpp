/*
 * Builds, frames and parses the request and reply records of the link, and the texts that requests
 * carry. Both directions share one framing routine and one length writer, told apart by byte order
 * and maximum length. A reader first frames its growing buffer to find where a record ends, then
 * decodes exactly that many bytes; the decoders reject a record with surplus or absent bytes.
 * Nothing here keeps state between calls.
 */
#include "link/link_records.h"

namespace {

// The cast keeps bytes from 0x80 up from turning negative where char is signed. The index is not
// checked, so callers test the size first.
quint8 byteAt(const QByteArray& bytes, qsizetype index) { return static_cast<quint8>(bytes.at(index)); }

char asChar(int value) { return static_cast<char>(static_cast<quint8>(value & 0xFF)); }

// Writes just the two length bytes, not the whole header. A length of 300 (0x012C) gives 2C 01
// with the low byte first, else 01 2C.
void appendHeader(QByteArray& out, int length, bool lowByteFirst)
{
    const char low = asChar(length);
    const char high = asChar(length >> 8);
    out.append(lowByteFirst ? low : high);
    out.append(lowByteFirst ? high : low);
}

LinkRecordFraming frame(const QByteArray& buffer, bool lowByteFirst, int maxLength)
{
    LinkRecordFraming f;
    if (buffer.size() < 2)
        return f;
    const int first = byteAt(buffer, 0);
    const int second = byteAt(buffer, 1);
    // The byte order matters: 09 00 is 9 with the low byte first but 2304 with the high byte
    // first, which is over the reply limit and so BadLength.
    f.length = lowByteFirst ? first + second * 256 : first * 256 + second;
    // Tested before completeness, so an impossible length is reported at once instead of being
    // waited for. With the request limit of 0xFFFF only the lower bound can fail.
    if (f.length < LINK_HEADER_SIZE || f.length > maxLength)
        f.state = LinkRecordFraming::State::BadLength;
    else if (buffer.size() >= f.length)
        f.state = LinkRecordFraming::State::Complete;
    return f;
}

// What the payload of a reply type is; false when the record is too short
// for it.
bool payloadByType(int type, const QByteArray& record, QByteArray& payload)
{
    const qsizetype length = record.size();
    // Relies on the caller having checked for a full 8-byte header.
    const QByteArray rest = record.mid(LINK_HEADER_SIZE);
    payload.clear();
    switch (type) {
    // These types carry no payload; bytes after the header are accepted and dropped.
    case 1:
    case 2:
    case 5:
    case 9:
        return true;
    // Unlike type 4, a record without a payload byte passes here and yields an empty payload.
    case 3:
        payload = rest.left(1);
        return true;
    case 4:
        if (length < 9)
            return false;
        payload = rest.left(1);
        return true;
    case 11:
        if (length < 10)
            return false;
        payload = rest.left(2);
        return true;
    // The one type with an exact size: 8 header bytes and 20 of payload.
    case 12:
        if (length != 28)
            return false;
        payload = rest;
        return true;
    default: // 0, 6, 7, 8, 10, 13 .. 17
        payload = rest;
        return true;
    }
}

} // namespace

QByteArray encodeLinkRequest(const LinkRequest& request, QString* error)
{
    // The length counts the header too, so the longest text is 65535 - 8 = 65527 bytes.
    const qsizetype length = LINK_HEADER_SIZE + request.text.size();
    if (request.command < 0 || request.command > 255) {
        if (error != nullptr)
            *error = QStringLiteral("link command %1 is not a byte").arg(request.command);
        return {};
    }
    if (length > LINK_MAX_REQUEST_SIZE) {
        if (error != nullptr)
            *error = QStringLiteral("request text of %1 bytes is too long").arg(request.text.size());
        return {};
    }
    QByteArray out;
    out.reserve(length);
    appendHeader(out, static_cast<int>(length), true);
    out.append(asChar(request.command));
    out.append(asChar(request.byte4));
    out.append(asChar(request.flags));
    out.append(asChar(request.byte6));
    out.append(asChar(request.byte7));
    out.append(asChar(request.byte8));
    out.append(request.text);
    return out;
}

bool decodeLinkRequest(const QByteArray& record, LinkRequest& out)
{
    // Surplus bytes are refused as well as absent ones, and out is left untouched on failure.
    const LinkRecordFraming f = frameLinkRequest(record);
    if (f.state != LinkRecordFraming::State::Complete || f.length != record.size())
        return false;
    out.command = byteAt(record, 2);
    out.byte4 = byteAt(record, 3);
    out.flags = byteAt(record, 4);
    out.byte6 = byteAt(record, 5);
    out.byte7 = byteAt(record, 6);
    out.byte8 = byteAt(record, 7);
    out.text = record.mid(LINK_HEADER_SIZE);
    return true;
}

QByteArray encodeLinkReply(const LinkReply& reply)
{
    // The longest payload, 257 bytes, makes a record of 265, exactly what frameLinkReply still
    // accepts.
    if (reply.payload.size() > LINK_MAX_ECU_FRAME)
        return {};
    const int length = LINK_HEADER_SIZE + static_cast<int>(reply.payload.size());
    QByteArray out;
    out.reserve(length);
    appendHeader(out, length, false);
    out.append(asChar(reply.type));
    out.append(asChar(reply.status));
    out.append(asChar(reply.flags));
    out.append(asChar(reply.mode));
    out.append(asChar(reply.port));
    out.append(asChar(reply.byte8));
    out.append(reply.payload);
    return out;
}

int decodeLinkReply(const QByteArray& record, LinkReply& out)
{
    // Emptied before any test, so no failing result leaves an old payload behind.
    out.payload.clear();
    if (record.size() < LINK_HEADER_SIZE)
        return LINK_PARSE_BAD_HEADER;
    if (byteAt(record, 0) * 256 + byteAt(record, 1) != record.size())
        return LINK_PARSE_BAD_HEADER;
    out.type = byteAt(record, 2);
    out.status = byteAt(record, 3);
    out.flags = byteAt(record, 4);
    out.mode = byteAt(record, 5);
    out.port = byteAt(record, 6);
    out.byte8 = byteAt(record, 7);
    // Tested after the header fields are stored, because ParseLinkReply uses them for this result
    // too.
    if (out.type > LINK_MAX_REPLY_TYPE)
        return LINK_PARSE_BAD_TYPE;
    QByteArray payload;
    if (!payloadByType(out.type, record, payload))
        return LINK_PARSE_SHORT_PAYLOAD;
    out.payload = payload;
    return LINK_PARSE_OK;
}

LinkRecordFraming frameLinkReply(const QByteArray& buffer) { return frame(buffer, false, LINK_MAX_REPLY_SIZE); }

LinkRecordFraming frameLinkRequest(const QByteArray& buffer) { return frame(buffer, true, LINK_MAX_REQUEST_SIZE); }

// Size and fill value are given because the text must be one byte long; a zero byte in a plain C
// string would end it at length 0.
QByteArray linkZeroByteText() { return QByteArray(1, '\0'); }

QByteArray linkOpenPortText(int port) { return QByteArray(1, asChar(port)); }

QByteArray linkSetModeText(int mode) { return QByteArray(1, asChar(mode)); }

QByteArray linkReplyTimeoutText(std::int64_t milliseconds)
{
    // 2000 ms (0x07D0) becomes D0 07 00 00. Larger times wrap: 70000 is sent as 4464.
    const auto low16 = static_cast<int>(milliseconds & 0xFFFF);
    QByteArray text;
    text.append(asChar(low16));
    text.append(asChar(low16 >> 8));
    text.append('\0');
    text.append('\0');
    return text;
}

std::int64_t linkReplyTimeoutMilliseconds(const QByteArray& text)
{
    // A text without both low bytes gives 0; bytes after the second are ignored.
    if (text.size() < 2)
        return 0;
    return byteAt(text, 0) + byteAt(text, 1) * 256;
}

// The separator stands only between entries: A1 and B2 give A1//B2, and an empty list gives an
// empty text.
QByteArray linkFirmwareIdsText(const QList<QByteArray>& ids) { return ids.join(QByteArrayLiteral("//")); }

// Two bytes: the low 8 bits of the block number, then 1 for on or 0 for off.
QByteArray linkCyclicReadText(int block, bool on)
{
    QByteArray text;
    text.append(asChar(block));
    text.append(on ? '\1' : '\0');
    return text;
}

// One byte per character; characters outside Latin-1 do not survive the conversion.
QByteArray linkParentNameText(const QString& fileName) { return fileName.toLatin1(); }
