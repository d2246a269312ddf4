/*
 * Runs transactions with the link server over the channel held in state.link.server.
 * StartLinkServer installs that channel; SendLinkCommand then drops stale bytes, has WritePipe
 * encode and send the request, polls until a record or silence ends the wait, and lets
 * ParseLinkReply copy the reply's header into the link state. Flags gathered from replies go out
 * again with the next request. A time-out marks the session, and from then on SendLinkCommand
 * refuses to send.
 */
#include "link/link_client.h"

#include "link/link_channel.h"
#include "link/link_context.h"

#include <QCoreApplication>
#include <QDir>

#include <optional>

namespace {

// Three windows without a byte end the transaction.
constexpr int kSilentWindowsAllowed = 3;

void showPlain(LinkContext& state, const QString& text)
{
    state.prompts.showMessage(state.edition.windowTitle, text, UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

// States in which a silent ECU is a reason to connect again.
bool sessionWantsReconnect(qint32 sessionState)
{
    // Any value not listed here, negative ones too, counts as wanting a reconnect.
    return sessionState != 0 && sessionState != 4 && sessionState != 6 && sessionState != 7;
}

// Collects the reply to the request just written: the first complete record,
// an impossible length at once, or whatever has arrived when a window ends.
// Empty when every window stayed silent.
std::optional<QByteArray> awaitReply(LinkContext& state, LinkChannel& channel, std::int64_t windowUs)
{
    Clock& clock = state.clock;
    // A window is fixed when it opens; arriving bytes do not extend it. With windowUs 500000, full
    // silence ends after about 1.5 s, while a partial record is handed back at the end of the
    // window in which it arrived.
    double deadline = clock.microseconds() + static_cast<double>(windowUs);
    int silentWindows = 0;
    QByteArray buffer;
    for (;;) {
        // Reading comes before the deadline test, so bytes that arrived during the last wait still
        // count.
        if (channel.bytesAvailable() > 0)
            buffer.append(channel.readAll());
        if (!buffer.isEmpty()) {
            const LinkRecordFraming framing = frameLinkReply(buffer);
            // Bytes after the first record answer nothing we asked; the next
            // request drops them.
            if (framing.state == LinkRecordFraming::State::Complete)
                return buffer.left(framing.length);
            if (framing.state == LinkRecordFraming::State::BadLength)
                return buffer;
        }
        const double now = clock.microseconds();
        if (now > deadline) {
            // A cut-off record goes back as it is: its byte count does not match its length field,
            // so decodeLinkReply reports a bad header.
            if (!buffer.isEmpty())
                return buffer;
            if (++silentWindows >= kSilentWindowsAllowed)
                return std::nullopt;
            // Counted from now, not from the old deadline, so one long stall in event handling
            // uses up one window and not several.
            deadline = now + static_cast<double>(windowUs);
        }
        channel.waitForBytes(clock, LINK_POLL_MS);
    }
}

void timeOut(LinkContext& state)
{
    state.prompts.showMessage(state.edition.windowTitle, QStringLiteral("Error 007 - Time Out"),
                              UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
    // LinkTimedOut makes every later SendLinkCommand fail at its first test; clearing
    // ConnectRequested withdraws a reconnect that an earlier reply may have asked for.
    state.session.LinkLost = 1;
    state.session.ConnectRequested = 0;
    state.session.ExitRequested = 1;
    state.session.LinkTimedOut = 1;
}

} // namespace

void StartLinkServer(LinkContext& state) { StartLinkServer(state, QCoreApplication::applicationDirPath()); }

void StartLinkServer(LinkContext& state, const QString& programFolder)
{
    auto channel = std::make_unique<ProcessLinkChannel>();
    QString error;
    if (!channel->start(QDir(programFolder).filePath(state.edition.linkServerProgram), error))
        showPlain(state, QStringLiteral("Error 005 - Can't create process"));
    // Kept even when the start failed, so that every transaction times out.
    state.link.server.channel = std::move(channel);
}

int WritePipe(LinkContext& state, int command, quint8 byte4, quint8 flags, quint8 byte6, quint8 byte7,
              quint8 byte8, const QByteArray& text)
{
    LinkRequest request;
    request.command = command;
    request.byte4 = byte4;
    request.flags = flags;
    request.byte6 = byte6;
    request.byte7 = byte7;
    request.byte8 = byte8;
    request.text = text;
    QString error;
    // A built record has at least its 8 header bytes, so an empty one means that encoding failed
    // and left the reason in error.
    const QByteArray record = encodeLinkRequest(request, &error);
    LinkChannel* channel = state.link.server.channel.get();
    if (!record.isEmpty() && channel == nullptr)
        error = QStringLiteral("the link server was not started");
    // The null test must stand before the write. A server process that is not running still gives
    // LINK_RESULT_OK, because ProcessLinkChannel::write returns true for it.
    if (record.isEmpty() || channel == nullptr || !channel->write(record, error)) {
        showPlain(state, QStringLiteral("WritePipe_Err: ") + error);
        return LINK_RESULT_FAILED;
    }
    return LINK_RESULT_OK;
}

int ParseLinkReply(LinkServerState& link, const QByteArray& raw, int& type, QByteArray& payload)
{
    LinkReply reply;
    const int result = decodeLinkReply(raw, reply);
    if (result == LINK_PARSE_BAD_HEADER) {
        type = -1;
        payload.clear();
        return result;
    }
    // Results 2 and 3 get here as well: their header fields were decoded, so the link state
    // follows them even though the payload is empty.
    link.LinkStatus = reply.status;
    // Only the high four bits are taken, and they are added, never cleared here: LinkFlags 0x01
    // with reply flags 0x35 becomes 0x31.
    link.LinkFlags |= static_cast<quint8>(reply.flags & 0xF0);
    link.LinkMode = reply.mode;
    link.LinkPort = reply.port;
    type = reply.type;
    payload = reply.payload;
    return result;
}

int SendLinkCommand(LinkContext& state, int command, const QByteArray& text, std::int64_t windowUs,
                    QByteArray& rawReply)
{
    // Cleared first, so that each early return leaves the caller an empty record.
    rawReply.clear();
    if (state.session.LinkTimedOut != 0)
        return LINK_RESULT_FAILED;
    LinkServerState& link = state.link.server;
    // A late or surplus reply to an earlier request must not answer this one.
    if (link.channel)
        link.channel->discardPending();
    if (WritePipe(state, command, 0, link.LinkFlags, 0, 0, 0, text) != LINK_RESULT_OK) {
        state.prompts.showMessage(QStringLiteral("Comunication error"), QStringLiteral("Error 008 - Pipe send error "),
                                  UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
        return LINK_RESULT_FAILED;
    }

    // The channel cannot be null here, since WritePipe fails without one.
    const std::optional<QByteArray> reply = awaitReply(state, *link.channel, windowUs);
    if (!reply) {
        timeOut(state);
        return LINK_RESULT_FAILED;
    }
    rawReply = *reply;
    const int result = ParseLinkReply(link, rawReply, link.LinkReplyType, link.LinkReplyPayload);
    if (result != LINK_PARSE_OK)
        state.prompts.showMessage(QStringLiteral("Comunication  error"),
                                  QStringLiteral("Error 006 - Comunication error"), UserPrompts::Icon::Critical,
                                  UserPrompts::Buttons::Ok);
    // Also tested after a malformed reply. A bad header leaves LinkStatus as it was, so the test
    // then sees the earlier value.
    if (link.LinkStatus != 1 && sessionWantsReconnect(state.session.SessionState))
        state.session.ConnectRequested = 1;
    return result;
}

int SendLinkCommand(LinkContext& state, int command, const QByteArray& text, std::int64_t windowUs)
{
    // Only the raw bytes are dropped; the parsed type and payload stay in LinkReplyType and
    // LinkReplyPayload.
    QByteArray raw;
    return SendLinkCommand(state, command, text, windowUs, raw);
}
