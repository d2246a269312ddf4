#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

struct LinkContext;

// The shortest reply frame: 42 01 N command status checksum.
inline constexpr int EcuMinReplyLength = 6;

// One ECU exchange: builds the request frame (41 02 ...) and sends it with
// LINK_SEND_FRAME in the PipeTimeout window. It counts as good only when the
// link transaction returned 0, the link server says the ECU answered
// (LinkStatus 1), and the reply is at least minReplyLength bytes long and
// carries the command byte that was sent. Checksums are not verified, since
// peers may not set them. Result 0 with the reply frame; otherwise the
// transaction's non-zero result, or LINK_RESULT_FAILED for a bad answer, and
// an empty reply.
int exchangeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data, int minReplyLength,
                     QByteArray& reply);
int exchangeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data,
                     int minReplyLength = EcuMinReplyLength);

// The ECU refuses a frame it will not carry out with a non-zero status byte
// (42 01 N command status ...). Only writes are judged by it: a procedure's
// or the boot loader's answer carries its own result there.
bool ecuRefusedFrame(const QByteArray& reply);

// A frame that changes what the ECU holds: good as exchangeEcuFrame says and
// not refused; a refused frame gives LINK_RESULT_FAILED.
int writeEcuFrame(LinkContext& state, quint8 command, const QByteArray& data);
// The same, telling a frame the ECU answered with a refusal (it holds what it
// held) from one that got no good answer (it may have taken it).
enum class EcuFrameWrite { Taken, Refused, Unanswered };
EcuFrameWrite writeEcuFrameTelling(LinkContext& state, quint8 command, const QByteArray& data);
// The same for a request frame built beforehand, sent as it is, in the
// PipeTimeout window or in one of its own.
int writeEcuRequest(LinkContext& state, const QByteArray& frame);
int writeEcuRequest(LinkContext& state, const QByteArray& frame, std::int64_t windowUs);

// A transaction of several frames runs in link mode 2 and gives the mode back
// on every way out, failures included: restore() sends the saved mode once
// (later calls return the first result), the destructor sends it when nobody
// did. After a link time-out nothing is sent (the link client refuses); a
// close asked for meanwhile still gets the mode back.
class LinkModeSwitch {
public:
    explicit LinkModeSwitch(LinkContext& state);
    ~LinkModeSwitch();
    LinkModeSwitch(const LinkModeSwitch&) = delete;
    LinkModeSwitch& operator=(const LinkModeSwitch&) = delete;

    // Sends LINK_SET_MODE 2; the link result.
    int enter();
    // Sends LINK_SET_MODE with the mode saved at construction; the link result.
    int restore();
    // After a refused enter(): the server still holds the saved mode, so
    // nothing is sent back.
    void forgoRestore() { restored_ = true; }

private:
    LinkContext& state_;
    quint8 savedMode_;
    bool restored_ = false;
    int restoreResult_ = 0;
};
