#pragma once

#include "sim_ecu.h"
#include "support/staged_sim_ecu.h"
#include "support/test_paths.h"

#include "link/link_channel.h"
#include "support/instant_reply_channel.h"
#include "link/link_records.h"
#include "base/clock.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// The simulated ECU of the stand-in, in memory behind a link server that
// answers every record at once: frames go to the ECU, set-mode and reply
// time-out commands are remembered. Chosen frames get a reply with link
// status 0 (the ECU did not answer).
class SimEcuLink final : public InstantReplyChannel {
public:
    explicit SimEcuLink(Clock& clock) : clock_(clock)
    {
        ecu = makeStagedSimEcu({}, stagePath("/TorvinOBD/lng/06 LPG_STL14.xmx"));
    }

    std::unique_ptr<SimEcu> ecu;
    quint8 mode = 1;
    QList<int> setModes;
    QList<int> replyTimeouts;
    QList<QByteArray> frames; // every ECU frame sent, in order
    // 0-based numbers (among the frames) and commands the ECU leaves unanswered.
    QSet<int> silentFrames;
    QSet<int> silentCommands;
    // 0-based numbers among the reply time-out commands the server refuses.
    QSet<int> refusedTimeouts;

    QList<int> commands() const
    {
        QList<int> out;
        for (const QByteArray& f : frames)
            out.append(f.size() > 3 ? quint8(f[3]) : -1);
        return out;
    }
    int count(int command) const { return int(commands().count(command)); }
    void forget()
    {
        frames.clear();
        setModes.clear();
        replyTimeouts.clear();
        timeoutsSeen_ = 0;
    }

    bool write(const QByteArray& bytes, QString&) override
    {
        LinkRequest request;
        if (!decodeLinkRequest(bytes, request))
            return true;
        LinkReply reply;
        reply.status = 1;
        if (request.command == LINK_SET_MODE && !request.text.isEmpty()) {
            mode = quint8(request.text[0]);
            setModes.append(mode);
        } else if (request.command == LINK_SET_REPLY_TIMEOUT && request.text.size() >= 2) {
            if (refusedTimeouts.contains(timeoutsSeen_++))
                reply.status = 0;
            else
                replyTimeouts.append(quint8(request.text[0]) | (quint8(request.text[1]) << 8));
        } else if (request.command == LINK_SEND_FRAME) {
            const int index = int(frames.size());
            frames.append(request.text);
            const int command = request.text.size() > 3 ? quint8(request.text[3]) : -1;
            const SimAnswer answer = ecu->handle(request.text, qint64(clock_.microseconds() / 1000.0));
            if (silentFrames.contains(index) || silentCommands.contains(command) || !answer.answered)
                reply.status = 0;
            else
                reply.payload = answer.frame;
        }
        reply.mode = mode;
        arrive(encodeLinkReply(reply));
        return true;
    }

private:
    Clock& clock_;
    int timeoutsSeen_ = 0;
};
