/*
 * Lists the serial ports Qt reports as device records modelled on the Windows device setup data.
 * serialDeviceFor gives each port a name ending in "(COMn)", AddToList stores it in a
 * DevInfo_Storage, and GetIDCOM later parses the number back out of that name. The name is what
 * carries the port number, so the text built and the text parsed must keep the same form.
 */
#include "startup/dev_lister.h"

#include "startup/serial_port_numbers.h"

#include <QSerialPortInfo>

#include <cstring>

namespace {

const QString kPortsClass = QStringLiteral("Ports");

// Names for devices whose driver gives no description, by device family.
QString genericDescription(const QString& systemLocation)
{
    // Keeps the part after the last slash: "/dev/ttyUSB0" gives "ttyUSB0".
    const QString name = systemLocation.section(QLatin1Char('/'), -1);
    if (name.startsWith(QLatin1String("rfcomm")))
        return QStringLiteral("Standard Serial over Bluetooth link");
    if (name.startsWith(QLatin1String("ttyUSB")))
        return QStringLiteral("USB Serial Port");
    if (name.startsWith(QLatin1String("ttyACM")))
        return QStringLiteral("USB Serial Device");
    if (name.startsWith(QLatin1String("ttyS")))
        return QStringLiteral("Communications Port");
    return QStringLiteral("Serial Port");
}

// The device supplies its own description; a port mark in it would decide
// the number the port is opened by, which only the device path may.
QString withoutPortMarks(QString text)
{
    const QString mark = QStringLiteral("(COM");
    // One pass is not enough, since removing a mark can form a new one: "(COMCOM3)" becomes
    // "(COM3)" and only then "(3)".
    while (text.contains(mark))
        text.replace(mark, QStringLiteral("("));
    return text;
}

} // namespace

// The source must hold at least 16 readable bytes, laid out as 4, 2, 2 and 8. Copying bytes lets
// the pointer be unaligned; the integers keep the machine's byte order.
void GUID_Storage::CopyFromThisPTR(const void* PtrToSrcGUID)
{
    const auto* p = static_cast<const std::uint8_t*>(PtrToSrcGUID);
    std::memcpy(&data1_, p, 4);
    std::memcpy(&data2_, p + 4, 2);
    std::memcpy(&data3_, p + 6, 2);
    std::memcpy(data4_.data(), p + 8, 8);
}

// Writes the same 16-byte layout, so the target needs room for all of it.
void GUID_Storage::CopyToThisPTR(void* PtrToDstGUID) const
{
    auto* p = static_cast<std::uint8_t*>(PtrToDstGUID);
    std::memcpy(p, &data1_, 4);
    std::memcpy(p + 4, &data2_, 2);
    std::memcpy(p + 6, &data3_, 2);
    std::memcpy(p + 8, data4_.data(), 8);
}

void GUID_Storage::Clear() { *this = GUID_Storage {}; }

// An index outside 0 to 7 reads as 0, and setData4 ignores it.
std::uint8_t GUID_Storage::Data4(int index) const
{
    return index >= 0 && index < 8 ? data4_[static_cast<std::size_t>(index)] : 0;
}

void GUID_Storage::setData4(int index, std::uint8_t v)
{
    if (index >= 0 && index < 8)
        data4_[static_cast<std::size_t>(index)] = v;
}

QString DevInfo_Storage::GetName() const
{
    return SPDRP_FRIENDLYNAME.isEmpty() ? SPDRP_DEVICEDESC : SPDRP_FRIENDLYNAME;
}

// Reads the digits after the first "(COM": "USB Serial Port (COM12)" gives 12. Without the mark or
// without digits the result is -1; the closing bracket is not checked.
std::int32_t DevInfo_Storage::GetIDCOM() const
{
    const QString name = GetName();
    const qsizetype at = name.indexOf(QLatin1String("(COM"), 0, Qt::CaseSensitive);
    if (at < 0)
        return -1;
    qint64 value = 0;
    int digits = 0;
    for (qsizetype i = at + 4; i < name.size() && name.at(i) >= QLatin1Char('0') && name.at(i) <= QLatin1Char('9');
         ++i) {
        // A longer number than any port could carry is no port number.
        if (++digits > 9)
            return -1;
        value = value * 10 + (name.at(i).unicode() - '0');
    }
    // At most nine digits get this far, so the value is no more than 999,999,999 and fits 32 bits.
    return digits == 0 ? -1 : static_cast<std::int32_t>(value);
}

// Looks at the name alone, which is why serialDeviceFor puts the word into it.
bool DevInfo_Storage::isBluetoothCOM() const
{
    return GetName().contains(QLatin1String("bluetooth"), Qt::CaseInsensitive);
}

GUID_Storage portsClassGuid()
{
    // The setup class of serial and parallel ports.
    GUID_Storage g;
    g.setData1(0x4D36E978);
    g.setData2(0xE325);
    g.setData3(0x11CE);
    const std::uint8_t tail[8] = {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18};
    for (int i = 0; i < 8; ++i)
        g.setData4(i, tail[i]);
    return g;
}

// The port's own mark goes on last, after marks in the description are removed, so the first one
// GetIDCOM meets is the right one. With no positive port number no mark is added and GetIDCOM
// returns -1.
SerialDevice serialDeviceFor(const QString& systemLocation, const QString& description, std::uint32_t devInst)
{
    SerialDevice d;
    d.devInst = devInst;
    d.className = kPortsClass;
    d.description = description.isEmpty() ? genericDescription(systemLocation) : withoutPortMarks(description);
    const int port = serialPortNumberForDevice(systemLocation);
    // A Bluetooth port must say so in its name, as the system's own names do.
    if (port > 0 && isBluetoothPortNumber(port) && !d.description.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive))
        d.description += QStringLiteral(" over Bluetooth");
    d.friendlyName = port > 0 ? d.description + QStringLiteral(" (COM%1)").arg(port) : d.description;
    return d;
}

SerialDeviceSource::Listing SystemSerialDevices::presentDevices()
{
    Listing listing;
    std::uint32_t devInst = 0;
    // devInst is just the position in this listing, from 1, so a port's value can change when
    // others come or go.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        listing.devices.append(serialDeviceFor(info.systemLocation(), info.description(), ++devInst));
    return listing;
}

DevLister::DevLister(SerialDeviceSource& source) : source_(source) {}

std::int32_t DevLister::ListCount() const { return static_cast<std::int32_t>(devices_.size()); }

// The index starts at 1. Any index out of range gives a shared empty record; a reference to a real
// entry may not survive a later AddToList, which can move the list's storage.
const DevInfo_Storage& DevLister::Item(std::int32_t index) const
{
    static const DevInfo_Storage none;
    return index >= 1 && index <= devices_.size() ? devices_.at(index - 1) : none;
}

// Replaces `guids` on a match and leaves it untouched for another class name.
QString DevLister::GetGUIDByName(const QString& className, QList<GUID_Storage>& guids) const
{
    if (className.compare(kPortsClass, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Incorrect class name");
    guids = {portsClassGuid()};
    return QStringLiteral("OK");
}

// A null classGuid lists the ports too. Entries are added to those already held, so a second call
// lists the same devices again; a failed listing adds nothing.
QString DevLister::AddToList(const GUID_Storage* classGuid)
{
    if (classGuid && !(*classGuid == portsClassGuid()))
        return QStringLiteral("OK"); // a class without devices here
    const SerialDeviceSource::Listing listing = source_.presentDevices();
    if (!listing.ok)
        return QStringLiteral("(BAD HANDLE) ") + listing.error;
    for (const SerialDevice& d : listing.devices) {
        DevInfo_Storage info;
        info.Info_DevInst = d.devInst;
        info.Info_ClassGUID = portsClassGuid();
        info.SPDRP_DEVICEDESC = StrTrimToNull(d.description);
        info.SPDRP_FRIENDLYNAME = StrTrimToNull(d.friendlyName);
        info.SPDRP_CLASS = StrTrimToNull(d.className);
        devices_.append(info);
    }
    return QStringLiteral("OK");
}

// Cuts at the first null character and keeps the rest as it is, surrounding spaces included.
QString DevLister::StrTrimToNull(const QString& text)
{
    const qsizetype at = text.indexOf(QChar(0));
    return at < 0 ? text : text.left(at);
}
