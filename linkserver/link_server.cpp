/*
 * Answers link requests from a byte stream that may arrive in any portions. feed collects bytes,
 * drops noise until a plausible header stands in front, cuts off complete records and passes each
 * decoded one to handleRecord. That runs the command, and emitReply turns the result into pieces
 * to be written. ECU frames go to port_, which openPort points at the simulation or at an opened
 * device. Mode and port number last between requests and go out in the replies, which configured
 * faults can suppress, spoil or split.
 */
#include "link_server.h"

#include "link/link_records.h"
#include "startup/serial_port_numbers.h"

namespace {

// Requests the program writes are short; anything claiming more is noise.
constexpr int kLargestPlausibleRequest = 8 + 4096;

const QByteArray kIdentificationRequest = QByteArray::fromHex("4102032161");

QString commandName(int command)
{
    switch (command) {
    case LINK_QUIT: return QStringLiteral("LINK_QUIT");
    case LINK_RESET: return QStringLiteral("LINK_RESET");
    case LINK_OPEN_PORT: return QStringLiteral("LINK_OPEN_PORT");
    case LINK_SET_MODE: return QStringLiteral("LINK_SET_MODE");
    case LINK_START: return QStringLiteral("LINK_START");
    case LINK_SEND_FRAME: return QStringLiteral("LINK_SEND_FRAME");
    case LINK_SET_REPLY_TIMEOUT: return QStringLiteral("LINK_SET_REPLY_TIMEOUT");
    case LINK_SET_FIRMWARE_IDS: return QStringLiteral("LINK_SET_FIRMWARE_IDS");
    case LINK_CYCLIC_READ: return QStringLiteral("LINK_CYCLIC_READ");
    case LINK_SET_PARENT_NAME: return QStringLiteral("LINK_SET_PARENT_NAME");
    case LINK_PROFILE_BLUETOOTH: return QStringLiteral("LINK_PROFILE_BLUETOOTH");
    case LINK_PROFILE_CABLE: return QStringLiteral("LINK_PROFILE_CABLE");
    case LINK_GET_PROFILE: return QStringLiteral("LINK_GET_PROFILE");
    default: return QStringLiteral("unknown");
    }
}

} // namespace

// A mapped device takes precedence over serialDeviceForPortNumber. An empty result for port 0
// makes openPort use the simulation.
QString deviceForPort(const ServerSettings& settings, int port)
{
    if (port == 0)
        return settings.port0Device;
    const auto mapped = settings.portDevices.constFind(port);
    if (mapped != settings.portDevices.constEnd())
        return *mapped;
    return serialDeviceForPortNumber(port);
}

LinkServer::LinkServer(ServerSettings settings, EcuPort* simPort, PortOpener opener, Log log)
    : settings_(std::move(settings)), simPort_(simPort), opener_(std::move(opener)), log_(std::move(log))
{
}

// Judges only the bytes already there, so a partial header passes until a byte contradicts it. The
// length is low byte first: F4 01 means 500. Byte 2 must not be 0, bytes 3, 5, 6 and 7 must be 0,
// and byte 4 is left open.
bool LinkServer::plausibleRequestHeader(const QByteArray& b)
{
    if (b.size() < 2)
        return true;
    const int length = static_cast<quint8>(b[0]) | (static_cast<quint8>(b[1]) << 8);
    if (length < LINK_HEADER_SIZE || length > kLargestPlausibleRequest)
        return false;
    if (b.size() > 2 && static_cast<quint8>(b[2]) == 0)
        return false;
    for (int i : {3, 5, 6, 7}) {
        if (b.size() > i && b[i] != '\0')
            return false;
    }
    return true;
}

LinkOutput LinkServer::feed(const QByteArray& bytes)
{
    LinkOutput out;
    pending_.append(bytes);
    while (!pending_.isEmpty() && !out.quit) {
        int dropped = 0;
        // One byte at a time, so that a real header directly behind noise is still found.
        while (!pending_.isEmpty() && !plausibleRequestHeader(pending_)) {
            pending_.remove(0, 1);
            ++dropped;
        }
        if (dropped > 0)
            log_(QStringLiteral("dropped %1 bytes that are no request record").arg(dropped));
        const LinkRecordFraming f = frameLinkRequest(pending_);
        if (f.state != LinkRecordFraming::State::Complete)
            break;
        const QByteArray record = pending_.left(f.length);
        // Taken off before decoding, so that an unreadable record is not met again on the next
        // pass.
        pending_.remove(0, f.length);
        LinkRequest request;
        if (!decodeLinkRequest(record, request)) {
            log_(QStringLiteral("request record of %1 bytes cannot be read").arg(record.size()));
            emitReply(reply(0), false, out);
            continue;
        }
        handleRecord(request, out);
    }
    return out;
}

// Without this a later request would be joined to the old fragment and read as its remainder.
void LinkServer::idle()
{
    if (!pending_.isEmpty()) {
        log_(QStringLiteral("dropped %1 bytes of an unfinished request record").arg(pending_.size()));
        pending_.clear();
    }
}

// Uses mode_ and portNumber_ as they stand at the call, so the reply to LINK_SET_MODE already
// carries the new mode.
QByteArray LinkServer::reply(quint8 status, const QByteArray& payload) const
{
    LinkReply r;
    r.type = 0;
    r.status = status;
    r.mode = static_cast<quint8>(mode_);
    r.port = static_cast<quint8>(portNumber_);
    r.payload = payload;
    return encodeLinkReply(r);
}

void LinkServer::handleRecord(const LinkRequest& request, LinkOutput& out)
{
    const QByteArray& text = request.text;
    if (settings_.logCommands)
        log_(QStringLiteral("command %1 %2, %3 text bytes").arg(request.command).arg(commandName(request.command)).arg(text.size()));

    // Silence is latched: once begun, no later request is run or answered, LINK_QUIT included.
    if (silenced_ || faultActive(settings_.faults.silenceAfter)) {
        silenced_ = true;
        log_(QStringLiteral("fault: no reply"));
        return;
    }
    if (faultActive(settings_.faults.exitAfter)) {
        log_(QStringLiteral("fault: ending without a reply"));
        out.quit = true;
        return;
    }

    quint8 status = 1;
    QByteArray payload;
    bool frameReply = false;
    switch (request.command) {
    case LINK_QUIT:
        emitReply(reply(1), false, out);
        out.quit = true;
        return;
    case LINK_RESET:
        mode_ = 0;
        break;
    case LINK_START:
    case LINK_SET_FIRMWARE_IDS:
    case LINK_SET_PARENT_NAME:
        break;
    case LINK_OPEN_PORT:
        if (text.size() != 1) {
            status = 0;
            break;
        }
        payload = openPort(static_cast<quint8>(text[0]), status);
        break;
    case LINK_SET_MODE:
        if (text.size() != 1) {
            status = 0;
            break;
        }
        mode_ = static_cast<quint8>(text[0]);
        break;
    case LINK_SEND_FRAME:
        frameReply = true;
        payload = sendFrame(text, status);
        // Byte 3 of the frame is compared with the setting; in 41 02 03 21 61 it is 21 hex. A
        // match arms one refusal, which the next LINK_SET_REPLY_TIMEOUT uses up.
        if (text.size() > 3 && static_cast<quint8>(text[3]) == settings_.faults.refuseTimeoutAfterCommand)
            refuseNextTimeout_ = true;
        break;
    case LINK_SET_REPLY_TIMEOUT:
        if (text.size() < 2 || refuseNextTimeout_) {
            if (refuseNextTimeout_)
                log_(QStringLiteral("fault: reply time-out refused"));
            refuseNextTimeout_ = false;
            status = 0;
            break;
        }
        replyTimeoutMs_ = static_cast<int>(linkReplyTimeoutMilliseconds(text));
        break;
    case LINK_CYCLIC_READ:
        status = text.size() == 2 ? 1 : 0;
        break;
    case LINK_PROFILE_BLUETOOTH:
        bluetoothProfile_ = true;
        break;
    case LINK_PROFILE_CABLE:
        bluetoothProfile_ = false;
        break;
    case LINK_GET_PROFILE:
        payload = QByteArray(1, bluetoothProfile_ ? char(1) : char(0));
        break;
    default:
        log_(QStringLiteral("unknown link command %1").arg(request.command));
        status = 0;
        break;
    }
    if (status == 0 && !frameReply && request.command != LINK_OPEN_PORT)
        log_(QStringLiteral("command %1 refused: text of %2 bytes").arg(request.command).arg(text.size()));
    emitReply(reply(status, payload), frameReply, out);
}

// port_ only points, at simPort_ or at the device that devicePort_ owns. The old device is
// released before the new one is opened, since the same one may be asked for again. portNumber_
// changes even if opening fails, so the reply names the port asked for.
QByteArray LinkServer::openPort(int port, quint8& status)
{
    devicePort_.reset();
    port_ = nullptr;
    portNumber_ = port;
    const QString device = deviceForPort(settings_, port);
    if (port == 0 && device.isEmpty()) {
        port_ = simPort_;
    } else if (device.isEmpty()) {
        log_(QStringLiteral("port %1 names no device").arg(port));
    } else {
        QString error;
        devicePort_ = opener_ ? opener_(device, &error) : nullptr;
        if (devicePort_)
            port_ = devicePort_.get();
        else
            log_(QStringLiteral("port %1 (%2) cannot be opened: %3").arg(port).arg(device, error));
    }
    if (!port_) {
        status = 0;
        return {};
    }
    // Status 1 needs an answer from the far end: the last six bytes of the reply become the
    // payload, and a shorter reply gives status 0. The wait is at least 100 ms, even with a
    // shorter reply time-out set.
    const auto id = port_->exchange(kIdentificationRequest, std::max(replyTimeoutMs_, 100));
    if (!id || id->size() < 6) {
        status = 0;
        return {};
    }
    status = 1;
    return id->right(6);
}

// A missing port and a silent ECU look the same in the reply: status 0 and no payload.
QByteArray LinkServer::sendFrame(const QByteArray& frame, quint8& status)
{
    if (!port_) {
        status = 0;
        return {};
    }
    const auto answer = port_->exchange(frame, replyTimeoutMs_);
    if (!answer) {
        status = 0;
        return {};
    }
    status = 1;
    return *answer;
}

void LinkServer::emitReply(QByteArray record, bool frameReply, LinkOutput& out)
{
    const LinkFaults& f = settings_.faults;
    // Only replies to LINK_SEND_FRAME can get these first two faults. Status 0 comes first because
    // it replaces the whole record.
    if (frameReply && faultActive(f.statusZeroAfter)) {
        record = reply(0);
        log_(QStringLiteral("fault: status 0"));
    }
    if (frameReply && faultActive(f.corruptChecksumAfter) && record.size() > LINK_HEADER_SIZE) {
        record[record.size() - 1] = static_cast<char>(record[record.size() - 1] ^ 0x5A);
        log_(QStringLiteral("fault: wrong checksum"));
    }
    const bool cut = faultActive(f.shortRecordAfter);
    const bool merge = faultActive(f.mergeRepliesAfter);
    const bool split = faultActive(f.splitReplyAfter);
    ++answered_;
    // The faults can add up in this order: 20 bytes are cut to 10, doubled to 20 and split into
    // two pieces of 10.
    if (cut) {
        record.chop(record.size() / 2);
        log_(QStringLiteral("fault: short record"));
    }
    if (merge) {
        record += record;
        log_(QStringLiteral("fault: two records in one write"));
    }
    if (split && record.size() > 1) {
        // With 15 bytes the pieces are 7 and 8 long, and only the second carries the pause.
        const int half = static_cast<int>(record.size() / 2);
        out.pieces.append({record.left(half), 0});
        out.pieces.append({record.mid(half), f.splitPauseMs});
        log_(QStringLiteral("fault: record in two writes"));
        return;
    }
    out.pieces.append({record, 0});
}
