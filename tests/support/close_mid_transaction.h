#pragma once

// The installer's close click in the middle of an ECU transaction, and a look
// at the ECU just before the program's quit reaches the link server (the ECU
// still answers then; after it the stand-in is gone).
//
//   RecordingLinkChannel& sent = recordLinkRequests(*state);
//   CloseMidTransaction close(sent, *window, CMD_WRITE_BLK2, [&] { held = ecuBlockValues(*state, 2); });
//   ...                                        // the click that starts the transaction
//   ASSERT_TRUE(close.programEnded());

#include "link/link_records.h"
#include "support/recording_link_channel.h"
#include "support/stand_in.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class CloseMidTransaction {
public:
    CloseMidTransaction(RecordingLinkChannel& sent, QWidget& window, quint8 frameCommand, std::function<void()> atQuit)
        : sent_(sent), window_(window)
    {
        sent.fault = [this, frameCommand, atQuit](const LinkRequest& r) {
            if (!clicked_ && r.command == LINK_SEND_FRAME && r.text.size() > 3 && quint8(r.text[3]) == frameCommand) {
                clicked_ = true;
                // Served while the transaction waits for the frame's answer.
                QTimer::singleShot(0, &window_, [this] { window_.close(); });
            }
            if (r.command == LINK_QUIT && !quitSeen_) {
                quitSeen_ = true;
                quitAt_ = sent_.requests.size() - 1;
                atQuit();
            }
            return RecordingLinkChannel::Fault::None;
        };
    }
    ~CloseMidTransaction() { sent_.fault = nullptr; }

    bool clicked() const { return clicked_; }
    // The window has gone and its unload quit the link server.
    bool programEnded(int timeoutMs = 60000) const
    {
        return StandIn::waitFor([&] { return quitSeen_ && !window_.isVisible(); }, timeoutMs);
    }
    // Where the quit stands among the recorded requests.
    qsizetype quitAt() const { return quitAt_; }

private:
    RecordingLinkChannel& sent_;
    QWidget& window_;
    bool clicked_ = false;
    bool quitSeen_ = false;
    qsizetype quitAt_ = -1;
};
