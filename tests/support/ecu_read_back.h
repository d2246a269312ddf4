#pragma once

// What the ECU behind a running program holds, read past the program's own
// copy, and a record of what the program sends it from a point on.
//
//   RecordingLinkChannel& sent = recordLinkRequests(*state);
//   const qsizetype mark = sent.requests.size();
//   ...                                       // the installer's input
//   ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
//   EXPECT_EQ(ecuBlockValues(*state, 3)[30], expected);
//   EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_BLK3, mark), 1);

#include "link/block_codec.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "session/session_download_step.h"
#include "program/program_state.h"
#include "support/recording_link_channel.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <memory>

// Puts a recorder between the program and its link; call it while the
// mailbox is free.
inline RecordingLinkChannel& recordLinkRequests(ProgramState& state)
{
    auto recorder = std::make_unique<RecordingLinkChannel>(std::move(state.link.server.channel));
    RecordingLinkChannel& recording = *recorder;
    state.link.server.channel = std::move(recorder);
    return recording;
}

// An exchange the test sends past the program. Its reply wait pumps events,
// so the session tick is held off meanwhile, as a tick holds its own.
template <typename Exchange>
auto withTheSessionTickHeld(ProgramState& state, Exchange exchange)
{
    quint8& busy = state.session.Timer1Busy;
    const quint8 wasBusy = busy;
    busy = 1;
    const auto result = exchange();
    busy = wasBusy;
    return result;
}

// The block's values as the ECU sends them now; the program's copy stays.
inline QList<qint32> ecuBlockValues(ProgramState& state, int blockIndex)
{
    QByteArray reply;
    const int result = withTheSessionTickHeld(state, [&] { return readBlockReply(state, blockIndex, reply); });
    EXPECT_EQ(result, LINK_RESULT_OK) << "block " << blockIndex;
    EcuBlock block = state.link.EcuBlocks[blockIndex];
    decodeBlockReplyQuietly(reply, block, state.link, 0.0f);
    return block.Values;
}

// The map as the ECU sends it now, the session tick held off as above. Like
// every map read it also records the bytes as the ECU's map and unpacks the
// line table from them; the program's map stays.
inline QByteArray ecuFuelMap(ProgramState& state)
{
    QByteArray map;
    QByteArray descriptor;
    const int result = withTheSessionTickHeld(state, [&] { return ReadFuelMap(state, map, descriptor); });
    EXPECT_EQ(result, LINK_RESULT_OK) << "map";
    return map;
}
