#pragma once

#include "link/link_channel.h"
#include "base/clock.h"

#include <QList>

#include <algorithm>
#include <utility>

// A link server in memory. Each request written takes the next scripted
// answer, whose pieces arrive at given times after the write (by the clock the
// channel was made with); a write with nothing scripted stays unanswered.
class MemoryLinkChannel final : public LinkChannel {
public:
    struct Piece {
        double afterUs = 0;
        QByteArray bytes;
    };

    explicit MemoryLinkChannel(Clock& clock) : clock_(clock) {}

    void scriptAnswer(QList<Piece> pieces) { script_.append(std::move(pieces)); }
    void scriptReply(const QByteArray& record) { scriptAnswer({{0, record}}); }
    void scriptSilence() { scriptAnswer({}); }
    // Bytes already waiting in the pipe, unasked.
    void arriveNow(const QByteArray& bytes) { arrived_.append(bytes); }

    bool write(const QByteArray& bytes, QString& error) override
    {
        if (!failWrites.isEmpty()) {
            error = failWrites;
            return false;
        }
        written.append(bytes);
        if (script_.isEmpty())
            return true;
        const double now = clock_.microseconds();
        for (const Piece& piece : script_.takeFirst())
            onTheWay_.append({now + piece.afterUs, piece.bytes});
        std::stable_sort(onTheWay_.begin(), onTheWay_.end(),
                         [](const Piece& a, const Piece& b) { return a.afterUs < b.afterUs; });
        return true;
    }

    qint64 bytesAvailable() override
    {
        deliverDue();
        return arrived_.size();
    }

    QByteArray readAll() override
    {
        deliverDue();
        ++reads;
        return std::exchange(arrived_, {});
    }

    void discardPending() override
    {
        deliverDue();
        discarded.append(std::exchange(arrived_, {}));
    }

    void waitForBytes(Clock& clock, int maxWaitMs) override
    {
        if (bytesAvailable() > 0)
            return;
        clock.pumpEvents(maxWaitMs);
    }

    QList<QByteArray> written;
    QByteArray discarded;
    int reads = 0;
    QString failWrites; // when set, every write fails with this description

private:
    // Pieces hold absolute arrival times once written.
    void deliverDue()
    {
        const double now = clock_.microseconds();
        while (!onTheWay_.isEmpty() && onTheWay_.first().afterUs <= now)
            arrived_.append(onTheWay_.takeFirst().bytes);
    }

    Clock& clock_;
    QList<QList<Piece>> script_;
    QList<Piece> onTheWay_;
    QByteArray arrived_;
};
