#pragma once

#include "link/link_channel.h"
#include "link/link_records.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

// Times the first request and the last reply of a run of ECU frames, and
// counts the frames and their bytes both ways (the reply records less their
// headers).
class TimingChannel final : public LinkChannel {
public:
    explicit TimingChannel(std::unique_ptr<LinkChannel> inner) : inner_(std::move(inner)) { timer_.start(); }

    void reset()
    {
        firstWriteNs = -1;
        lastReadNs = -1;
        frames = 0;
        wireBytes = 0;
        waitingForFrame_ = false;
    }

    bool write(const QByteArray& bytes, QString& error) override
    {
        LinkRequest request;
        waitingForFrame_ = decodeLinkRequest(bytes, request) && request.command == LINK_SEND_FRAME;
        if (waitingForFrame_) {
            ++frames;
            wireBytes += request.text.size();
            if (firstWriteNs < 0)
                firstWriteNs = timer_.nsecsElapsed();
        }
        return inner_->write(bytes, error);
    }
    qint64 bytesAvailable() override { return inner_->bytesAvailable(); }
    QByteArray readAll() override
    {
        const QByteArray bytes = inner_->readAll();
        if (!bytes.isEmpty() && waitingForFrame_) {
            lastReadNs = timer_.nsecsElapsed();
            // The reply record: 8 header bytes, then the ECU's frame.
            wireBytes += std::max<qsizetype>(0, bytes.size() - LINK_HEADER_SIZE);
        }
        return bytes;
    }
    void discardPending() override { inner_->discardPending(); }
    void waitForBytes(Clock& clock, int maxWaitMs) override { inner_->waitForBytes(clock, maxWaitMs); }

    qint64 firstWriteNs = -1;
    qint64 lastReadNs = -1;
    int frames = 0;
    qint64 wireBytes = 0;

private:
    std::unique_ptr<LinkChannel> inner_;
    QElapsedTimer timer_;
    bool waitingForFrame_ = false;
};
