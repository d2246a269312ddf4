/*
 * Checks how LeggiOBDInfoError and ReadBlock18 update the program's copy of a block in EcuBlocks.
 * The fixture has read the blocks once before a test body starts, so there is an earlier image to
 * keep or replace. The tests then change the ECU's value or its reply, through cutReply and
 * dropFrame, and compare Values and LastReply afterwards.
 */
#include "obd_fixture.h"

#include "pages/obd/obd_info_errors.h"

#include <gtest/gtest.h>

namespace {

using namespace simblk;

class ObdBlockReads : public ObdTest {
protected:
    // The ECU answers the block-21 read with these flags and this code count
    // (data bytes 0 and 1).
    void infoErrorsAnswer(int flags, int count)
    {
        cutReply = [this, flags, count](const QByteArray& request, const QByteArray& reply) {
            if (static_cast<quint8>(request[3]) != 0x9D)
                return reply;
            // A reply carries one extra byte before its data, so data byte 0 is at index 5, not at
            // 4 as in a request.
            QByteArray changed = reply;
            changed[5] = char(flags);
            changed[6] = char(count);
            sent = changed;
            return changed;
        };
    }
    QByteArray sent;
};

TEST_F(ObdBlockReads, AnInfoErrorReplyWithTheTakeOverBitReplacesTheImage)
{
    infoErrorsAnswer(0x08, 3);
    ASSERT_TRUE(LeggiOBDInfoError(*state));
    EXPECT_EQ(value(ObdInfoErrors, 0), 0x08);
    EXPECT_EQ(value(ObdInfoErrors, 1), 3);
    EXPECT_EQ(state->link.EcuBlocks[ObdInfoErrors].LastReply, sent);
}

TEST_F(ObdBlockReads, AnInfoErrorReplyWithoutTheTakeOverBitKeepsTheOldImage)
{
    const EcuBlock before = state->link.EcuBlocks[ObdInfoErrors];
    // 0x07 sets the three bits below 0x08 and leaves 0x08 clear. The read still returns true:
    // keeping the old image is not a failure.
    infoErrorsAnswer(0x07, 9);
    ASSERT_TRUE(LeggiOBDInfoError(*state));
    EXPECT_EQ(state->link.EcuBlocks[ObdInfoErrors].Values, before.Values);
    EXPECT_EQ(state->link.EcuBlocks[ObdInfoErrors].LastReply, before.LastReply);
}

struct FailedRead {
    const char* name;
    std::function<bool(ProgramState&)> read;
    int block;
};

class ObdBlockReadFailures : public ObdTest, public ::testing::WithParamInterface<FailedRead> {};

TEST_P(ObdBlockReadFailures, ASilentOrShortReplyFailsAndKeepsTheBlock)
{
    const EcuBlock before = state->link.EcuBlocks[GetParam().block];
    // Set in the ECU only; setEcuValue would read the block again and hide a wrongly accepted
    // reply.
    ecu->blocks().setValue(GetParam().block, 1, 0x33);
    dropFrame = [](int, const QByteArray&) { return true; };
    EXPECT_FALSE(GetParam().read(*state));
    // answer() asks dropFrame before cutReply, so the short reply is reached only once this is
    // cleared.
    dropFrame = nullptr;
    cutReply = [](const QByteArray&, const QByteArray& reply) { return reply.left(reply.size() - 3); };
    EXPECT_FALSE(GetParam().read(*state));
    EXPECT_EQ(state->link.EcuBlocks[GetParam().block].Values, before.Values);
    EXPECT_EQ(state->link.EcuBlocks[GetParam().block].LastReply, before.LastReply);
}

INSTANTIATE_TEST_SUITE_P(Reads, ObdBlockReadFailures,
                         ::testing::Values(FailedRead {"info_errors", LeggiOBDInfoError, ObdInfoErrors},
                                           FailedRead {"pid_values", ReadBlock18, ObdPidValues}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObdBlockReads, Block18IsReadOnceWithoutTouchingTheCyclicReading)
{
    ecu->blocks().setValue(ObdPidValues, 3, 0x42);
    ASSERT_TRUE(ReadBlock18(*state));
    EXPECT_EQ(value(ObdPidValues, 3), 0x42);
    EXPECT_EQ(channel->count(LINK_SEND_FRAME), 1);
    EXPECT_EQ(channel->count(LINK_CYCLIC_READ), 0);
    EXPECT_EQ(channel->count(LINK_SET_MODE), 0);
}

} // namespace
