#pragma once

#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/recording_prompts.h"
#include "support/stand_in.h"

#include <gtest/gtest.h>

#include <memory>

// The staged stand-in with built-in start values and a linkserver.ini of the
// test's own, and the program side talking to it through the real link client.
class StandInFixture : public StandInTest {
protected:
    static constexpr std::int64_t kWindowUs = 300'000;

    void startStandIn(const QByteArray& settings)
    {
        ASSERT_NO_FATAL_FAILURE(StandInTest::startStandIn({.settings = "[ecu]\nstart_image = none\n" + settings}));
        bin = standIn.bin();
        ASSERT_TRUE(state->link.server.channel);
    }

    int send(int command, const QByteArray& text = {})
    {
        raw.clear();
        return SendLinkCommand(*state, command, text, kWindowUs, raw);
    }
    int sendFrame(const QByteArray& frame) { return send(LINK_SEND_FRAME, frame); }
    int readBlock(int block) { return sendFrame(HexToBytes(state->link.EcuBlocks[block].RequestFrame)); }
    const QByteArray& payload() const { return state->link.server.LinkReplyPayload; }
    quint8 status() const { return state->link.server.LinkStatus; }

    // The start-up and connection commands every session begins with.
    void openSession()
    {
        EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
        EXPECT_EQ(send(LINK_START, linkZeroByteText()), LINK_RESULT_OK);
        EXPECT_EQ(send(LINK_OPEN_PORT, linkOpenPortText(0)), LINK_RESULT_OK);
        EXPECT_EQ(status(), 1);
        EXPECT_EQ(send(LINK_SET_MODE, linkSetModeText(2)), LINK_RESULT_OK);
    }

    bool standInEnds(int ms)
    {
        return StandIn::waitFor([&] { return !standIn.isRunning(); }, ms);
    }

    QString bin;
    QByteArray raw;
};
