#pragma once

// One answer of the ECU lost on the way: the stand-in's ECU keeps silent on
// the first frame with the given command, so the link server answers it with
// status 0 and the link client asks for a new connection; from the next
// request on the ECU answers again. Fed from a recorder's fault hook, which
// sees each request before it reaches the stand-in.
//
//   RecordingLinkChannel& sent = recordLinkRequests(*state);
//   OneLostAnswer lose(program.standIn, CMD_WRITE_BLK14);
//   sent.fault = [&](const LinkRequest& r) { lose.see(r); return RecordingLinkChannel::Fault::None; };

#include "link/link_records.h"
#include "support/stand_in.h"

#include <QThread>

#include <gtest/gtest.h>

class OneLostAnswer {
public:
    OneLostAnswer(const StandIn& standIn, quint8 frameCommand) : standIn_(standIn), command_(frameCommand) {}

    void see(const LinkRequest& r)
    {
        if (lost() && !answering_) {
            answering_ = true;
            silence({});
        }
        if (r.command != LINK_SEND_FRAME || r.text.size() <= 3 || quint8(r.text[3]) != command_)
            return;
        if (++frames_ == 1)
            silence(QByteArray::number(command_, 16));
    }
    bool lost() const { return frames_ >= 1; }
    // Frames with the command seen: the lost one first.
    int frames() const { return frames_; }

private:
    void silence(const QByteArray& commands)
    {
        EXPECT_TRUE(standIn_.writeControl("silent_commands = " + commands + "\n"));
        // The stand-in looks at its control file while idle, ten times a
        // second: the frame waits until it has been taken.
        QThread::msleep(600);
    }

    const StandIn& standIn_;
    quint8 command_;
    int frames_ = 0;
    bool answering_ = false;
};
