/*
 * Sends request frames to the ECU through the link client and decides whether the answer counts.
 * The exchange and write functions all end in exchangeRequest, which checks the transaction, the
 * link status and the echoed command; the write functions then also look at the status byte.
 * LinkModeSwitch brackets a run of such exchanges with a change of link mode.
 */
#include "link/ecu_exchange.h"

#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_context.h"

namespace {

constexpr int StatusByte = 4;
constexpr int CommandByte = 3;

bool isAnswerTo(const QByteArray& reply, quint8 command, int minReplyLength)
{
    // The length is raised to at least four bytes, so the command byte exists before it is read,
    // whatever minimum the caller gave.
    return reply.size() >= std::max(minReplyLength, CommandByte + 1)
           && static_cast<quint8>(reply[CommandByte]) == command;
}

int exchangeRequest(LinkContext& state, const QByteArray& frame, int minReplyLength, std::int64_t windowUs,
                    QByteArray& reply)
{
    // Cleared first, so that every failing return leaves the reply empty.
    reply.clear();
    // A frame without a command byte could not be matched to an answer, so it fails before
    // anything is sent.
    if (frame.size() <= CommandByte)
        return LINK_RESULT_FAILED;
    const quint8 command = static_cast<quint8>(frame[CommandByte]);
    const int result = SendLinkCommand(state, LINK_SEND_FRAME, frame, windowUs);
    if (result != LINK_RESULT_OK)
        return result;
    const LinkServerState& server = state.link.server;
    if (server.LinkStatus != 1 || !isAnswerTo(server.LinkReplyPayload, command, minReplyLength))
        return LINK_RESULT_FAILED;
    reply = server.LinkReplyPayload;
    return LINK_RESULT_OK;
}

} // namespace

int exchangeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data, int minReplyLength,
                     QByteArray& reply)
{
    return exchangeRequest(state, buildEcuRequest(command, data), minReplyLength, state.link.PipeTimeout, reply);
}

int exchangeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data, int minReplyLength)
{
    QByteArray reply;
    return exchangeEcuFrame(state, command, data, minReplyLength, reply);
}

// A reply too short to have a status byte does not count as refused.
bool ecuRefusedFrame(const QByteArray& reply) { return reply.size() > StatusByte && reply[StatusByte] != 0; }

int writeEcuRequest(LinkContext& state, const QByteArray& frame)
{
    return writeEcuRequest(state, frame, state.link.PipeTimeout);
}

int writeEcuRequest(LinkContext& state, const QByteArray& frame, std::int64_t windowUs)
{
    QByteArray reply;
    const int result = exchangeRequest(state, frame, EcuMinReplyLength, windowUs, reply);
    if (result != LINK_RESULT_OK)
        return result;
    return ecuRefusedFrame(reply) ? LINK_RESULT_FAILED : LINK_RESULT_OK;
}

int writeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data)
{
    return writeEcuRequest(state, buildEcuRequest(command, data));
}

EcuFrameWrite writeEcuFrameTelling(LinkContext& state, quint8 command, const QByteArray& data)
{
    QByteArray reply;
    if (exchangeRequest(state, buildEcuRequest(command, data), EcuMinReplyLength, state.link.PipeTimeout, reply)
        != LINK_RESULT_OK)
        return EcuFrameWrite::Unanswered;
    return ecuRefusedFrame(reply) ? EcuFrameWrite::Refused : EcuFrameWrite::Taken;
}

LinkModeSwitch::LinkModeSwitch(LinkContext& state)
    : state_(state), savedMode_(state.link.server.LinkMode)
{
}

LinkModeSwitch::~LinkModeSwitch() { restore(); }

int LinkModeSwitch::enter() { return SendLinkCommand(state_, LINK_SET_MODE, linkSetModeText(2), state_.link.PipeTimeout); }

int LinkModeSwitch::restore()
{
    if (!restored_) {
        // Set before sending, so a failed restore is not sent again by the destructor.
        restored_ = true;
        restoreResult_ = SendLinkCommand(state_, LINK_SET_MODE, linkSetModeText(savedMode_), state_.link.PipeTimeout);
    }
    return restoreResult_;
}
