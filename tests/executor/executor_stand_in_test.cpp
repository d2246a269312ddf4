#include "integration/stand_in_fixture.h"

#include "link/ecu_frame.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "session/session_download_step.h"

#include <QElapsedTimer>

namespace {

// The executor against the real stand-in process and its simulated ECU.
class ExecutorStandIn : public StandInFixture {
protected:
    void connect(const QByteArray& settings)
    {
        startStandIn(settings);
        openSession();
        state->session.SessionState = SessionStates::Online;
        for (int b = 0; b < state->link.EcuBlocks.size(); ++b) {
            QByteArray reply;
            // A block that cannot be read is skipped and the loop goes on, which lets connect
            // finish with faults already configured.
            if (readBlockReply(*state, b, reply) == LINK_RESULT_OK)
                storeAndDecode(*state, b, reply);
        }
        // Messages from connecting are dropped, so a test sees only those of its own request.
        prompts.shown.clear();
    }
    void run(qint32 code)
    {
        state->link.PendingRequest = code;
        ExecuteRequest(*state);
    }
    // The block's data bytes as the ECU holds them now.
    QByteArray ecuBlock(int block)
    {
        EXPECT_EQ(readBlock(block), LINK_RESULT_OK);
        EXPECT_EQ(status(), 1);
        // Five bytes in front of the data and one behind it are cut off, hence size - 6.
        return payload().mid(5, payload().size() - 6);
    }
    QByteArray ecuChunk(quint8 command, const char* address)
    {
        EXPECT_EQ(sendFrame(buildEcuRequest(command, QByteArray::fromHex(address))), LINK_RESULT_OK);
        return payload().mid(5, payload().size() - 6);
    }
    void control(const QByteArray& lines)
    {
        ASSERT_TRUE(standIn.writeControl(lines));
        // The stand-in looks at the file at most ten times a second.
        QElapsedTimer waited;
        waited.start();
        // 300 ms of real time covers about three looks at the file; with a shorter wait the
        // request could still run under the old settings.
        while (waited.elapsed() < 300)
            clock.pumpEvents(20);
    }
    QStringList shownTexts() const
    {
        QStringList out;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            out.append(s.text);
        return out;
    }
};

TEST_F(ExecutorStandIn, Request7ChangesExactlyThePatchedValue)
{
    connect({});
    const QByteArray before = ecuBlock(EcuBlockIndex::GasParameters);
    ASSERT_EQ(before.size(), 75);
    state->requests.Block3Patches = {{static_cast<quint8>(before[2]) + 3, 2, 0}};
    run(REQ_WRITE_BLK3);
    EXPECT_TRUE(prompts.shown.isEmpty());
    // Only byte 2 of the old data is raised by 3, so the comparison also catches a change in the
    // other 74 bytes.
    QByteArray expected = before;
    expected[2] = static_cast<char>(static_cast<quint8>(before[2]) + 3);
    EXPECT_EQ(ecuBlock(EcuBlockIndex::GasParameters), expected);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->link.server.LinkMode, 2); // the mode the session was in
}

TEST_F(ExecutorStandIn, Request25WithBlock2FailingShowsOneMessageAndWritesNeither3Nor15)
{
    connect("[ecu_faults]\nsilent_commands = 0D\n");
    const QByteArray block3 = ecuBlock(EcuBlockIndex::GasParameters);
    const QByteArray block15 = ecuBlock(EcuBlockIndex::ExtendedSettings);
    // All three blocks have a patch staged, so unchanged blocks 3 and 15 show that the chain
    // stopped, not that it had nothing to write.
    state->requests.Block2Patches = {{1, 2, 0x40}};
    state->requests.Block3Patches = {{1, 33, 0x08}};
    state->requests.Block15Patches = {{1, 5, 0x02}};
    run(REQ_WRITE_SERVICES);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(ecuBlock(EcuBlockIndex::GasParameters), block3);
    EXPECT_EQ(ecuBlock(EcuBlockIndex::ExtendedSettings), block15);
    EXPECT_TRUE(state->startup.values.EcuWrittenSincePageChange);
}

TEST_F(ExecutorStandIn, Request12EndsWithTheFuelStateAtTheTarget)
{
    // The delayed changeover makes the request wait until byte 1, the fuel state, reaches byte 0,
    // the requested fuel, before it clears the change flag in byte 2.
    connect("[engine]\nchangeover_delay_ms = 300\n");
    ASSERT_EQ(static_cast<quint8>(ecuBlock(EcuBlockIndex::Settings)[1]), 0);
    run(REQ_TOGGLE_SWITCH);
    EXPECT_TRUE(prompts.shown.isEmpty());
    const QByteArray settings = ecuBlock(EcuBlockIndex::Settings);
    EXPECT_EQ(static_cast<quint8>(settings[0]), 3);
    EXPECT_EQ(static_cast<quint8>(settings[1]), 3);
    EXPECT_EQ(static_cast<quint8>(settings[2]) & 0x01, 0);
}

TEST_F(ExecutorStandIn, Request23WritesTheAxesAndChains11)
{
    connect({});
    MapData& map = state->map;
    for (int i = 0; i < RpmAxisLength; ++i)
        map.RpmAxis[i] = static_cast<char>(i * 5);
    for (int i = 0; i < InjTimeAxisLength; ++i)
        map.InjTimeAxis[i] = static_cast<char>(i * 7);
    map.FuelMap.fill('\x2A');
    run(REQ_WRITE_MAP_AXES);
    EXPECT_TRUE(prompts.shown.isEmpty());
    ASSERT_EQ(state->link.PendingRequest, REQ_WRITE_FUEL_MAP);
    // Each address is a little-endian offset followed by a length: 64 bytes from 0, then 64 bytes
    // from 64.
    const QByteArray rpm = ecuChunk(CMD_READ_RPM_AXIS, "000040") + ecuChunk(CMD_READ_RPM_AXIS, "400040");
    EXPECT_EQ(rpm, map.RpmAxisVector);
    // The axis begins 0, 5, 10, so entry 10 falls in column 2.
    EXPECT_EQ(static_cast<quint8>(rpm[10]), 2);
    const QByteArray inj = ecuChunk(CMD_READ_TINJ_AXIS, "00005A") + ecuChunk(CMD_READ_TINJ_AXIS, "5A005A");
    EXPECT_EQ(inj, map.InjTimeAxisVector);

    ExecuteRequest(*state); // the chained map write
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(ecuChunk(CMD_READ_MAP, "00006E"), QByteArray(110, '\x2A'));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ExecutorStandIn, AFailedReadBeforeAWriteLeavesTheBlockUnchanged)
{
    connect({});
    const QByteArray before = ecuBlock(EcuBlockIndex::GasParameters);
    control("short_reply = 0E:30\n");
    state->requests.Block3Patches = {{static_cast<quint8>(before[2]) + 3, 2, 0}};
    run(REQ_WRITE_BLK3);
    EXPECT_EQ(shownTexts().size(), 1);
    // The patch stays staged, because the write it belongs to never took place.
    EXPECT_EQ(state->requests.Block3Patches.size(), 1);
    EXPECT_EQ(state->requests.Block3Patches.first().index, 2);
    // A limit of 255 bytes is longer than the reply of this 75-byte block, so the block can be
    // read whole again for the comparison.
    control("short_reply = 0E:255\n");
    EXPECT_EQ(ecuBlock(EcuBlockIndex::GasParameters), before);
}

} // namespace
