#include "link/ecu_exchange.h"

#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_context.h"

namespace {

bool isAnswerTo(const QByteArray& reply, quint8 command, int minReplyLength)
{
    return reply.size() >= std::max(minReplyLength, 4) && static_cast<quint8>(reply[3]) == command;
}

} // namespace

int exchangeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data, int minReplyLength,
                     QByteArray& reply)
{
    reply.clear();
    const QByteArray frame = buildEcuRequest(command, data);
    if (frame.isEmpty())
        return LINK_RESULT_FAILED;
    const int result = SendLinkCommand(state, LINK_SEND_FRAME, frame, state.link.PipeTimeout);
    if (result != LINK_RESULT_OK)
        return result;
    const LinkServerState& server = state.link.server;
    if (server.LinkStatus != 1 || !isAnswerTo(server.LinkReplyPayload, command, minReplyLength))
        return LINK_RESULT_FAILED;
    reply = server.LinkReplyPayload;
    return LINK_RESULT_OK;
}

int exchangeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data, int minReplyLength)
{
    QByteArray reply;
    return exchangeEcuFrame(state, command, data, minReplyLength, reply);
}

LinkModeSwitch::LinkModeSwitch(LinkContext& state)
    : state_(state), savedMode_(state.link.server.LinkMode), exitWasRequested_(state.session.ExitRequested != 0)
{
}

LinkModeSwitch::~LinkModeSwitch() { restore(); }

int LinkModeSwitch::enter() { return SendLinkCommand(state_, LINK_SET_MODE, linkSetModeText(2), state_.link.PipeTimeout); }

int LinkModeSwitch::restore()
{
    if (!restored_) {
        restored_ = true;
        // After a link time-out the program is closing; one more command would
        // only wait out three more windows and show the time-out box again.
        if (!exitWasRequested_ && state_.session.ExitRequested != 0) {
            restoreResult_ = LINK_RESULT_FAILED;
            return restoreResult_;
        }
        restoreResult_ = SendLinkCommand(state_, LINK_SET_MODE, linkSetModeText(savedMode_), state_.link.PipeTimeout);
    }
    return restoreResult_;
}
