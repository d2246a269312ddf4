#pragma once

#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "session/session_tick.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/mdi_frm_ops.h"
#include "startup/dev_lister.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "support/stand_in.h"
#include "support/recording_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The port-search banner; a test presses STOP through onMessage.
class PortSearchStub final : public FRM_VEPPortSearchOps {
public:
    void SetLabMsg(const QString&) override
    {
        ++messages;
        if (onMessage)
            onMessage(messages);
    }
    int messages = 0;
    std::function<void(int)> onMessage;
};

// The staged stand-in with short link windows and the default preset, and a
// program state that drives it through the session tick.
class FaultSession : public StandInTest {
protected:
    // Three silent windows of this length end a transaction.
    static constexpr int kWindowUs = 300'000;
    // Ticks enough for any scenario to settle; a loop that needs more hangs.
    static constexpr int kMaxTicks = 40;

    void start(const QByteArray& settings = {}, int windowUs = kWindowUs)
    {
        ASSERT_NO_FATAL_FAILURE(startStandIn({.settings = settings, .linkWindowUs = windowUs}));
        ASSERT_EQ(state->link.PipeTimeout, windowUs);
        log = &standIn.requests();
        state->session.OfflineDefaultsPending = 1;
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.ConnectRequested = 1;
    }

    void TearDown() override { quitStandIn(); }

    void quitStandIn() { standIn.stop(); }

    // Requests one clean connection takes, and where its download starts,
    // from a run without faults.
    struct ConnectionShape {
        int requests = 0;
        int downloadStart = 0; // the first ECU frame after the port was opened
    };
    ConnectionShape cleanConnection()
    {
        start();
        connectOnline();
        ConnectionShape shape;
        shape.requests = static_cast<int>(log->requests.size());
        for (qsizetype i = 0; i < log->requests.size(); ++i) {
            if (log->requests[i].command == LINK_OPEN_PORT)
                shape.downloadStart = static_cast<int>(i) + 1;
        }
        quitStandIn();
        return shape;
    }

    void connectOnline()
    {
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
        ASSERT_TRUE(prompts.shown.isEmpty());
    }

    bool tickUntil(const std::function<bool()>& done) { return standIn.tickUntil(done, kMaxTicks); }

    bool standInRuns() const { return standIn.isRunning(); }

    // The block as the stand-in sends it now, through the link client.
    QByteArray readNow(int block)
    {
        QByteArray raw;
        if (SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[block].RequestFrame),
                            state->link.PipeTimeout, raw)
            != LINK_RESULT_OK)
            return {};
        return state->link.server.LinkReplyPayload;
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& box : prompts.shown)
            texts.append(box.text);
        return texts;
    }

    RecordingWindow mainWindow;
    PortSearchStub banner;
    RecordingLinkChannel* log = nullptr;
};
