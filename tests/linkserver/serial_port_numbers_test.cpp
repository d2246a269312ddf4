/*
 * Checks the mapping between serial device names and port numbers in both directions. Four
 * families of 32 devices follow each other: ttyS from 1, ttyUSB from 33, ttyACM from 65 and rfcomm
 * from 97 to 128, the last being the Bluetooth ones.
 */
#include "startup/serial_port_numbers.h"

#include <gtest/gtest.h>

namespace {

struct DeviceCase {
    const char* device;
    int port;
    bool bluetooth;
};

class SerialPortNumbers : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SerialPortNumbers, DeviceAndNumberMapBothWays)
{
    const DeviceCase c = GetParam();
    EXPECT_EQ(serialPortNumberForDevice(QString::fromLatin1(c.device)), c.port);
    // Drops the five characters of "/dev/", as the bare name must give the same number.
    const QString bare = QString::fromLatin1(c.device).mid(5);
    EXPECT_EQ(serialPortNumberForDevice(bare), c.port);
    EXPECT_EQ(serialDeviceForPortNumber(c.port), QString::fromLatin1(c.device));
    EXPECT_EQ(isBluetoothPortNumber(c.port), c.bluetooth);
}

INSTANTIATE_TEST_SUITE_P(Families, SerialPortNumbers,
    ::testing::Values(DeviceCase{"/dev/ttyS0", 1, false}, DeviceCase{"/dev/ttyS31", 32, false},
                      DeviceCase{"/dev/ttyUSB0", 33, false}, DeviceCase{"/dev/ttyUSB31", 64, false},
                      DeviceCase{"/dev/ttyACM0", 65, false}, DeviceCase{"/dev/ttyACM31", 96, false},
                      DeviceCase{"/dev/rfcomm0", 97, true}, DeviceCase{"/dev/rfcomm31", 128, true}));

// Covers an index past 31, a missing number, trailing characters, a longer family name and padded
// zeros. Each gives -1.
TEST(SerialPortNumbersRejects, DevicesOutsideTheRule)
{
    for (const char* device : {"/dev/ttyS32", "/dev/ttyUSB", "/dev/ttyS1a", "/dev/ttySAC0", "/dev/tty0",
                               "/dev/pts/3", "", "/dev/ttyUSB-1", "/dev/ttyUSB 1", "/dev/ttyACM0001"})
        EXPECT_EQ(serialPortNumberForDevice(QString::fromLatin1(device)), -1) << device;
}

TEST(SerialPortNumbersRejects, NumbersOutsideTheRanges)
{
    // 0 and 129 lie just outside the range at either end.
    for (int port : {0, -1, 129, 255, 1000}) {
        EXPECT_TRUE(serialDeviceForPortNumber(port).isEmpty()) << port;
        EXPECT_FALSE(isBluetoothPortNumber(port)) << port;
    }
}

} // namespace
