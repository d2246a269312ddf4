/*
 * Checks how a request to the ECU is laid out: two head bytes, a length, the command, the data and
 * an XOR checksum. Frames are compared with hex written out by hand and then summed again, which
 * must give 0.
 */
#include "link/ecu_frame.h"
#include "base/hex.h"

#include <gtest/gtest.h>

namespace {

struct FrameCase {
    quint8 first, second, command;
    const char* dataHex;
    const char* frameHex;
};

class BuildEcuFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BuildEcuFrameTest, LaysOutLengthCommandDataAndChecksum)
{
    const FrameCase& c = GetParam();
    const QByteArray frame = BuildEcuFrame(c.first, c.second, c.command, HexToBytes(QString::fromLatin1(c.dataHex)));
    EXPECT_EQ(BytesToHex(frame).toStdString(), c.frameHex);
    EXPECT_EQ(ComputeXorChecksum(frame), 0) << "XOR over a whole frame is 0";
}

// The length byte counts itself, the command, the data and the checksum, so it is 3 without data
// and 4 with one byte. In the first frame 41 ^ 02 ^ 03 ^ 21 = 61 is the checksum.
INSTANTIATE_TEST_SUITE_P(Frames, BuildEcuFrameTest,
                         ::testing::Values(FrameCase{0x41, 0x02, CMD_READ_MEM1, "", "4102032161"},
                                           FrameCase{0x41, 0x02, CMD_READ_OBD_DATA, "", "4102034404"},
                                           FrameCase{0x41, 0x02, CMD_RUN_PROCEDURE, "04", "4102045C041F"},
                                           FrameCase{0x42, 0x01, 0x21, "00", "420104210066"}));

// 252 data bytes make the length byte 255, its highest value, and the frame 257 bytes long. One
// more would need 256, so the builder returns an empty array instead of a frame with a wrapped
// length.
TEST(BuildEcuFrame, CarriesAtMost252DataBytes)
{
    const QByteArray largest = BuildEcuFrame(0x41, 0x02, CMD_WRITE_MAP, QByteArray(252, '\x5A'));
    ASSERT_EQ(largest.size(), 257);
    EXPECT_EQ(static_cast<quint8>(largest[2]), 255);
    EXPECT_EQ(ComputeXorChecksum(largest), 0);

    EXPECT_TRUE(BuildEcuFrame(0x41, 0x02, CMD_WRITE_MAP, QByteArray(253, '\x5A')).isEmpty());
}

TEST(ComputeXorChecksum, XorsEveryByte)
{
    EXPECT_EQ(ComputeXorChecksum(HexToBytes(QStringLiteral("4201042100"))), 0x66);
    EXPECT_EQ(ComputeXorChecksum(QByteArray()), 0);
    EXPECT_EQ(ComputeXorChecksum(QByteArray(1, '\x5A')), 0x5A);
}

// Also shows that the data argument may be left out.
TEST(BuildEcuRequest, StartsWithTheRequestHead)
{
    EXPECT_EQ(buildEcuRequest(CMD_READ_BLK3), BuildEcuFrame(0x41, 0x02, 0x0E));
}

} // namespace
