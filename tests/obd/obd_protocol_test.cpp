/*
 * Checks the functions that step to the next OBD protocol code, name a code, pick eight PIDs from
 * a support bitmap and read unit addresses from the initialisation reply. They work on plain
 * values and byte arrays, so no ECU or link is set up. Most cases are tables of literal inputs and
 * results, which pin the byte positions.
 */
#include "pages/obd/obd_protocol.h"
#include "pages/obd/obd_setup.h"

#include <gtest/gtest.h>

namespace {

// kind is the first byte of the returned command. In these cases it is 1 when the next code is 1
// or 3, and 4 when the next code is 4 to 8.
struct SuccessorCase {
    int given;
    int next;
    int kind;
};

class NextObdProtocolTest : public ::testing::TestWithParam<SuccessorCase> {};

TEST_P(NextObdProtocolTest, ChangesTheCodeAndReturnsKindCodeAndOne)
{
    quint8 code = static_cast<quint8>(GetParam().given);
    const QByteArray command = NextObdProtocol(code);
    EXPECT_EQ(code, GetParam().next);
    const QByteArray expected = QByteArray(1, char(GetParam().kind)) + char(GetParam().next) + char(1);
    EXPECT_EQ(command, expected);
}

// Codes 1 and 2 both lead to 3. A code outside 1 to 8, such as 0, 9 or 255, goes to 4.
INSTANTIATE_TEST_SUITE_P(EveryKindOfCode, NextObdProtocolTest,
                         ::testing::Values(SuccessorCase {1, 3, 1}, SuccessorCase {2, 3, 1}, SuccessorCase {3, 4, 4},
                                           SuccessorCase {4, 5, 4}, SuccessorCase {5, 6, 4}, SuccessorCase {6, 7, 4},
                                           SuccessorCase {7, 8, 4}, SuccessorCase {8, 1, 1}, SuccessorCase {0, 4, 4},
                                           SuccessorCase {9, 4, 4}, SuccessorCase {10, 4, 4}, SuccessorCase {11, 4, 4},
                                           SuccessorCase {12, 4, 4}, SuccessorCase {255, 4, 4}));

TEST(NextObdProtocol, TheWalkFromEightNeverReachesCodeTwo)
{
    quint8 code = 8;
    QList<int> walk;
    // The same variable is passed each time, so a step starts from the code the last one left.
    // Nine steps show the round of seven codes and its restart.
    for (int i = 0; i < 9; ++i) {
        NextObdProtocol(code);
        walk << code;
    }
    EXPECT_EQ(walk, (QList<int> {1, 3, 4, 5, 6, 7, 8, 1, 3}));
}

TEST(ObdProtocolName, NamesTheElevenCodesAndNothingElse)
{
    const QStringList names = {"",          "ISO KL 5BAUD 9141", "ISO KL 5BAUD", "ISO KL FAST", "CAN STD50",
                               "CAN STD250", "CAN STD500",        "CAN EXT250",   "CAN EXT500",  "J1850 PWM",
                               "J1850 VPW",  "GENERIC",           ""};
    for (int code = 0; code < names.size(); ++code)
        EXPECT_EQ(ObdProtocolName(static_cast<quint8>(code)), names[code]) << code;
    EXPECT_EQ(ObdProtocolName(255), QString());
}

struct SlotCase {
    const char* name;
    const char* bitmap;
    bool pid01Allowed;
    std::array<qint32, 8> expected;
};

class ObdPidSlotsTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(ObdPidSlotsTest, FollowTheGroupZeroBitmap)
{
    EXPECT_EQ(obdPidSlots(QByteArray::fromHex(GetParam().bitmap), GetParam().pid01Allowed), GetParam().expected);
}

// The top bit of the first byte stands for PID 01. BE is 1011 1110 and 3E starts with 0, so PIDs
// 08 and 09 are absent: their slots stay 0 and the later PIDs do not move up.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, ObdPidSlotsTest,
    ::testing::Values(SlotCase {"everything", "FFFFFFFF", true, {0x03, 0x06, 0x07, 0x08, 0x09, 0x15, 0x04, 0x01}},
                      SlotCase {"pid01_not_offered", "FFFFFFFF", false, {0x03, 0x06, 0x07, 0x08, 0x09, 0x15, 0x04, 0}},
                      SlotCase {"sample_car", "BE3EB811", true, {0x03, 0x06, 0x07, 0, 0, 0x15, 0x04, 0x01}},
                      SlotCase {"pid06_only", "04000000", true, {0, 0x06, 0, 0, 0, 0, 0, 0}},
                      SlotCase {"no_pid03", "9F808800", true, {0, 0x06, 0x07, 0x08, 0x09, 0x15, 0x04, 0x01}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObdInitReply, TriesAtMostTheUnitsItCountsAndCanHold)
{
    // Byte 8 is the unit count and the four-byte addresses start at byte 9, so one unit gives a
    // length of 9 + 4 = 13.
    const QByteArray one = QByteArray::fromHex("42010C0B0000040601000007E8A8");
    EXPECT_EQ(obdUnitsToTry(one), 1);
    EXPECT_EQ(obdInitLayoutLength(one), 13);
    EXPECT_EQ(obdUnitAddress(one, 0), QByteArray::fromHex("000007E8"));

    QByteArray five = one;
    // A count of 5 is cut to 3, which gives 9 + 3 x 4 = 21. Unit 2's address would start at byte
    // 17 of this 14-byte reply.
    five[8] = char(5);
    EXPECT_EQ(obdUnitsToTry(five), 3);
    EXPECT_EQ(obdInitLayoutLength(five), 21);
    EXPECT_EQ(obdUnitAddress(five, 2), QByteArray(4, '\0')) << "beyond the reply reads as zero";
}

} // namespace
