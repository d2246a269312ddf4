#pragma once

#include "link/link_channel.h"
#include "base/clock.h"

#include <QByteArray>

#include <utility>

// A link server in the test that answers every request before write()
// returns: what it answers waits here until the program reads it.
class InstantReplyChannel : public LinkChannel {
public:
    qint64 bytesAvailable() override { return arrived_.size(); }
    QByteArray readAll() override { return std::exchange(arrived_, {}); }
    void discardPending() override { arrived_.clear(); }
    void waitForBytes(Clock& clock, int maxWaitMs) override
    {
        if (arrived_.isEmpty())
            clock.pumpEvents(maxWaitMs);
    }

protected:
    void arrive(const QByteArray& bytes) { arrived_ += bytes; }

private:
    QByteArray arrived_;
};
