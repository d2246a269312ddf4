/*
 * Follows serial devices from the system's listing to the ports offered for choice.
 * serialDeviceFor puts a "(COMn)" mark into a device's friendly name, DevLister collects the
 * devices, GetIDCOM reads the number back out of the name, and ListComPorts turns the result into
 * pairs of number and kind. ScriptedDevices stands in for the system, so a test fills its listing
 * before it calls the lister, and RecordingPrompts keeps the messages for checking.
 */
#include "startup/port_list.h"

#include "startup/dev_lister.h"
#include "support/recording_prompts.h"

#include <gtest/gtest.h>

namespace {

// Returns a copy of whatever the test stored, so one listing serves repeated calls. Left
// untouched, it counts as a successful reading without devices.
class ScriptedDevices final : public SerialDeviceSource {
public:
    Listing presentDevices() override { return listing; }
    Listing listing;
};

// The default description has no port mark, so a number found in a test can come only from the
// friendly name passed in.
SerialDevice named(const QString& friendlyName, const QString& description = QStringLiteral("desc"))
{
    return SerialDevice {1, description, friendlyName, QStringLiteral("Ports")};
}

struct IdComCase {
    const char* name;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdComCase. Failures then show the name instead of raw bytes.
void PrintTo(const IdComCase& c, std::ostream* os) { *os << c.name; }

class GetIdCom : public ::testing::TestWithParam<IdComCase> {};

TEST_P(GetIdCom, ReadsTheDigitsAfterCom)
{
    DevInfo_Storage d;
    d.SPDRP_FRIENDLYNAME = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(d.GetIDCOM(), GetParam().expected);
}

// The mark is "(COM" in capitals with digits directly after it; the closing bracket may be
// missing, and the first mark wins. No mark gives -1, and so does a number too large for an int. 0
// is a valid reading at this level; ListComPorts is what leaves it out.
INSTANTIATE_TEST_SUITE_P(Names, GetIdCom,
                         ::testing::Values(IdComCase {"USB Serial Port (COM12)", 12},
                                           IdComCase {"Standard Serial over Bluetooth link (COM7)", 7},
                                           IdComCase {"Port (COM3", 3},
                                           IdComCase {"Port (COM0)", 0},
                                           IdComCase {"Port (com3)", -1},
                                           IdComCase {"Port (COM 3)", -1},
                                           IdComCase {"Port (COM)", -1},
                                           IdComCase {"Port COM3", -1},
                                           IdComCase {"A (COM5) B (COM6)", 5},
                                           IdComCase {"Port (COM99999999999)", -1}));

TEST(DevInfoStorage, NameFallsBackToTheDescription)
{
    DevInfo_Storage d;
    d.SPDRP_DEVICEDESC = QStringLiteral("Bluetooth serial (COM4)");
    EXPECT_EQ(d.GetName(), "Bluetooth serial (COM4)");
    EXPECT_EQ(d.GetIDCOM(), 4);
    EXPECT_TRUE(d.isBluetoothCOM());
    d.SPDRP_FRIENDLYNAME = QStringLiteral("USB Serial Port (COM9)");
    EXPECT_EQ(d.GetIDCOM(), 9);
    // The description still says Bluetooth, but the friendly name now takes precedence, and the
    // Bluetooth test looks only at the name in use.
    EXPECT_FALSE(d.isBluetoothCOM());
}

TEST(DevLister, KnowsOnlyThePortsClass)
{
    ScriptedDevices devices;
    DevLister lister(devices);
    QList<GUID_Storage> guids;
    EXPECT_EQ(lister.GetGUIDByName(QStringLiteral("Mouse"), guids), "Incorrect class name");
    // An unknown class is reported by the returned text and leaves the caller's list as it was.
    EXPECT_TRUE(guids.isEmpty());
    EXPECT_EQ(lister.GetGUIDByName(QStringLiteral("Ports"), guids), "OK");
    ASSERT_EQ(guids.size(), 1);
    EXPECT_EQ(guids.first().Data1(), 0x4D36E978u);
}

TEST(DevLister, AddToListAppendsWithoutClearing)
{
    ScriptedDevices devices;
    devices.listing.devices = {named(QStringLiteral("A (COM1)")), named(QString(), QStringLiteral("B (COM2)"))};
    DevLister lister(devices);
    const GUID_Storage ports = portsClassGuid();
    EXPECT_EQ(lister.AddToList(&ports), "OK");
    // A null class means no filter: the same two devices are added again, which makes 2 + 2 = 4
    // entries.
    EXPECT_EQ(lister.AddToList(nullptr), "OK");
    ASSERT_EQ(lister.ListCount(), 4);
    // Item counts from 1. The order is A, B, A, B, so item 2 is the first B, whose name comes from
    // its description, and item 5 is already outside and gives an empty entry.
    EXPECT_EQ(lister.Item(2).GetName(), "B (COM2)");
    EXPECT_EQ(lister.Item(1).Info_ClassGUID, ports);
    EXPECT_EQ(lister.Item(5).GetName(), ""); // past the end
    GUID_Storage other;
    // A class that matches nothing is no error: the answer is still "OK" and the count stays at 4.
    EXPECT_EQ(lister.AddToList(&other), "OK");
    EXPECT_EQ(lister.ListCount(), 4);
}

TEST(DevLister, StrTrimToNullCutsAtTheFirstZero)
{
    EXPECT_EQ(DevLister::StrTrimToNull(QStringLiteral("abc")), "abc");
    // The length 5 is passed explicitly; without it the conversion would itself stop at the zero
    // and the cut would not be tested.
    EXPECT_EQ(DevLister::StrTrimToNull(QString::fromLatin1("ab\0cd", 5)), "ab");
}

TEST(GuidStorage, CopiesItsSixteenBytes)
{
    GUID_Storage g = portsClassGuid();
    // The copy methods are given no length, so the buffer must hold the full 16 bytes.
    unsigned char raw[16];
    g.CopyToThisPTR(raw);
    GUID_Storage copy;
    copy.CopyFromThisPTR(raw);
    EXPECT_EQ(copy, g);
    copy.Clear();
    EXPECT_EQ(copy, GUID_Storage {});
    EXPECT_EQ(g.Data4(7), 0x18);
    // Data4 has eight bytes, 0 to 7; an index beyond them gives 0.
    EXPECT_EQ(g.Data4(8), 0);
}

TEST(SerialDeviceNames, CarryTheSharedPortNumber)
{
    // The number depends on the device path, not on the driver's text: ttyUSB0 is 33 here, and
    // ttyUSB1 is 34 in the last test.
    const SerialDevice usb = serialDeviceFor(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), 1);
    EXPECT_EQ(usb.friendlyName, "FT232R USB UART (COM33)");
    const SerialDevice bt = serialDeviceFor(QStringLiteral("/dev/rfcomm2"), QString(), 2);
    EXPECT_EQ(bt.friendlyName, "Standard Serial over Bluetooth link (COM99)");
    // A Bluetooth port whose driver names it otherwise still says so.
    EXPECT_TRUE(serialDeviceFor(QStringLiteral("/dev/rfcomm0"), QStringLiteral("Phone"), 3)
                    .friendlyName.contains(QLatin1String("Bluetooth")));
    // A device outside the rule has no COM number, so it is not listed.
    EXPECT_EQ(serialDeviceFor(QStringLiteral("/dev/ttyXYZ0"), QStringLiteral("Odd"), 4).friendlyName, "Odd");
}

class ListComPortsTest : public ::testing::Test {
protected:
    QList<ComPort> list(int portTypeSetting)
    {
        // The dummy entry must be gone afterwards, which shows that ListComPorts replaces the
        // list. The call has to return true even when the devices could not be read.
        QList<ComPort> ports {{5, 5}};
        EXPECT_TRUE(ListComPorts(ports, portTypeSetting, devices, prompts));
        return ports;
    }
    ScriptedDevices devices;
    RecordingPrompts prompts;
};

TEST_F(ListComPortsTest, NoPortsGivesTheUsbEntryOnly)
{
    // Setting 0 puts the entry {0, 0} ahead of the devices. Setting 2 leaves kind 0 out, and since
    // that would make the list empty, {1, 1} takes its place.
    EXPECT_EQ(list(0), (QList<ComPort> {{0, 0}}));
    EXPECT_EQ(list(2), (QList<ComPort> {{1, 1}}));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ListComPortsTest, KeepsTheSystemOrderAndDuplicates)
{
    devices.listing.devices = {named(QStringLiteral("USB Serial Port (COM12)")),
                               named(QStringLiteral("Standard Serial over Bluetooth link (COM7)")),
                               named(QStringLiteral("Modem")), named(QStringLiteral("Port (COM0)")),
                               named(QStringLiteral("Port (com3)")), named(QStringLiteral("Other (COM12)"))};
    // Kind 1 is an ordinary port and kind 2 a Bluetooth one. "Modem" and "(com3)" give no number
    // and COM0 gives 0, so all three are dropped, while the second COM12 stays.
    EXPECT_EQ(list(0), (QList<ComPort> {{0, 0}, {12, 1}, {7, 2}, {12, 1}}));
    EXPECT_EQ(list(2), (QList<ComPort> {{12, 1}, {7, 2}, {12, 1}}));
}

TEST_F(ListComPortsTest, UnreadableDeviceListFallsBackToPortsZeroToSixty)
{
    devices.listing.ok = false;
    devices.listing.error = QStringLiteral("no access");
    const QList<ComPort> ports = list(0);
    // Numbers 0 to 60 make 61 entries, all of kind 1; the {0, 0} entry is not added in front.
    ASSERT_EQ(ports.size(), 61);
    EXPECT_EQ(ports.first(), (ComPort {0, 1}));
    EXPECT_EQ(ports.last(), (ComPort {60, 1}));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().title, "Error Getting Device List");
    EXPECT_EQ(prompts.shown.first().text, "(BAD HANDLE) no access");
    EXPECT_EQ(prompts.shown.first().icon, UserPrompts::Icon::Critical);
    // With setting 2 all 61 stay, none being of kind 0.
    EXPECT_EQ(list(2).size(), 61);
}

TEST_F(ListComPortsTest, APortMarkInADevicesOwnTextDoesNotSetItsNumber)
{
    // GetIDCOM takes the first mark, so "(COM1)" in the device's own text would hide the assigned
    // 33. The second text is a trap for a single pass: taking "(COM" out of "((COMCOM2)" once
    // leaves "(COM2)". The third device has no assigned number, so its own COM3 must not get it
    // listed.
    devices.listing.devices = {serialDeviceFor(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("Adapter (COM1)"), 1),
                               serialDeviceFor(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("((COMCOM2)"), 2),
                               serialDeviceFor(QStringLiteral("/dev/ttyXYZ0"), QStringLiteral("Odd (COM3)"), 3)};
    EXPECT_EQ(list(2), (QList<ComPort> {{33, 1}, {34, 1}}));
}

} // namespace
