#pragma once

#include "link/link_channel.h"
#include "link/link_records.h"

#include <QList>

#include <functional>
#include <memory>

// Passes every request on to the real channel and keeps it, decoded.
class RecordingLinkChannel final : public LinkChannel {
public:
    // What becomes of a request instead of reaching the real channel.
    enum class Fault { None, WriteFails, Unanswered };

    explicit RecordingLinkChannel(std::unique_ptr<LinkChannel> inner) : inner_(std::move(inner)) {}
    bool write(const QByteArray& bytes, QString& error) override
    {
        LinkRequest request;
        const bool decoded = decodeLinkRequest(bytes, request);
        if (decoded)
            requests.append(request);
        switch (decoded && fault ? fault(request) : Fault::None) {
        case Fault::WriteFails: error = QStringLiteral("Broken pipe"); return false;
        case Fault::Unanswered: return true;
        case Fault::None: break;
        }
        return inner_->write(bytes, error);
    }
    qint64 bytesAvailable() override { return inner_->bytesAvailable(); }
    QByteArray readAll() override { return inner_->readAll(); }
    void discardPending() override { inner_->discardPending(); }
    void waitForBytes(Clock& clock, int maxWaitMs) override { inner_->waitForBytes(clock, maxWaitMs); }

    // ECU frames with this command byte sent from request `from` on.
    int framesWithCommand(quint8 command, qsizetype from = 0) const
    {
        int n = 0;
        for (qsizetype i = from; i < requests.size(); ++i) {
            const LinkRequest& r = requests[i];
            n += r.command == LINK_SEND_FRAME && r.text.size() > 3 && quint8(r.text[3]) == command ? 1 : 0;
        }
        return n;
    }
    // The command bytes of the ECU frames sent from request `from` on, in order.
    QList<int> frameCommands(qsizetype from = 0) const
    {
        QList<int> out;
        for (qsizetype i = from; i < requests.size(); ++i) {
            const LinkRequest& r = requests[i];
            if (r.command == LINK_SEND_FRAME && r.text.size() > 3)
                out.append(quint8(r.text[3]));
        }
        return out;
    }
    int commands(int command, qsizetype from = 0) const
    {
        int n = 0;
        for (qsizetype i = from; i < requests.size(); ++i)
            n += requests[i].command == command ? 1 : 0;
        return n;
    }

    QList<LinkRequest> requests;
    // Decides each decoded request's fault; none when empty.
    std::function<Fault(const LinkRequest&)> fault;
    LinkChannel& inner() { return *inner_; }

private:
    std::unique_ptr<LinkChannel> inner_;
};
