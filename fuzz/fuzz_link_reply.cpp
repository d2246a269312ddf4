// Reply and request records of the link server as they come off the pipes.
#include "fuzz_support.h"

#include "link/link_client.h"
#include "link/link_records.h"

namespace {

// Types whose payload is the whole rest of the record, so the record can be
// rebuilt from what was parsed.
bool keepsWholePayload(int type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 9: case 11: case 12:
        return false;
    default:
        return true;
    }
}

void checkReply(const QByteArray& record)
{
    LinkReply reply;
    const int result = decodeLinkReply(record, reply);
    fuzz::require(result >= LINK_PARSE_OK && result <= LINK_PARSE_SHORT_PAYLOAD, "reply parse result out of range");
    if (result == LINK_PARSE_OK && keepsWholePayload(reply.type) && record.size() <= LINK_MAX_REPLY_SIZE)
        fuzz::require(encodeLinkReply(reply) == record, "reply does not rebuild to the same record");

    LinkServerState link;
    int type = 0;
    QByteArray payload;
    fuzz::require(ParseLinkReply(link, record, type, payload) == result, "ParseLinkReply disagrees with the decoder");
    if (result == LINK_PARSE_BAD_HEADER)
        fuzz::require(type == -1 && payload.isEmpty(), "bad header left a type or payload");
    if (result != LINK_PARSE_OK)
        fuzz::require(payload.isEmpty(), "payload kept from a malformed reply");
    fuzz::require(payload.size() <= record.size(), "payload longer than the record");

    const LinkRecordFraming framing = frameLinkReply(record);
    if (framing.state == LinkRecordFraming::State::Complete)
        fuzz::require(framing.length >= LINK_HEADER_SIZE && framing.length <= LINK_MAX_REPLY_SIZE &&
                          framing.length <= record.size(),
                      "complete framing with an impossible length");
}

void checkRequest(const QByteArray& record)
{
    LinkRequest request;
    if (decodeLinkRequest(record, request))
        fuzz::require(encodeLinkRequest(request) == record, "request does not rebuild to the same record");
    const LinkRecordFraming framing = frameLinkRequest(record);
    if (framing.state == LinkRecordFraming::State::Complete)
        fuzz::require(framing.length >= LINK_HEADER_SIZE && framing.length <= record.size(),
                      "complete request framing with an impossible length");
    fuzz::require(linkReplyTimeoutMilliseconds(record) >= 0, "negative reply time-out");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkReply(bytes);
    // The same bytes with a length field that matches, so the type and
    // payload rules are reached, not only the header check.
    if (bytes.size() >= LINK_HEADER_SIZE && bytes.size() <= 0xFFFF) {
        QByteArray framed = bytes;
        framed[0] = static_cast<char>(bytes.size() >> 8);
        framed[1] = static_cast<char>(bytes.size() & 0xFF);
        checkReply(framed);
    }
    checkRequest(bytes);
    return 0;
}
