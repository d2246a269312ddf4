/*
 * Converts between Linux device names and port numbers through the one family table, in both
 * directions. A name or number outside the table gives -1, an empty string or false.
 */
#include "startup/serial_port_numbers.h"

namespace {

// Each family covers firstPort up to firstPort + count - 1, so 64 is still ttyUSB and 65 is
// ttyACM.
const SerialDeviceFamily* familyOfPort(int portNumber)
{
    for (const auto& family : kSerialDeviceFamilies) {
        if (portNumber >= family.firstPort && portNumber < family.firstPort + family.count)
            return &family;
    }
    return nullptr;
}

} // namespace

int serialPortNumberForDevice(const QString& device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    for (const auto& family : kSerialDeviceFamilies) {
        const QLatin1String prefix(family.prefix);
        if (!name.startsWith(prefix))
            continue;
        const QString digits = name.mid(prefix.size());
        // Digits only: "ttyS1a", "ttyS+1" or "ttyS 1" are other devices.
        if (digits.isEmpty() || digits.size() > 3)
            return -1;
        for (const QChar c : digits) {
            // isDigit also accepts the digits of other scripts, and the comparison with '9' turns
            // those away.
            if (!c.isDigit() || c.unicode() > '9')
                return -1;
        }
        const int index = digits.toInt();
        // ttyUSB5 gives 33 + 5 = 38, while ttyUSB32 lies past the family's 32 devices and gives
        // -1.
        if (index >= family.count)
            return -1;
        return family.firstPort + index;
    }
    return -1;
}

QString serialDeviceForPortNumber(int portNumber)
{
    const SerialDeviceFamily* family = familyOfPort(portNumber);
    if (!family)
        return {};
    return QStringLiteral("/dev/%1%2").arg(QLatin1String(family->prefix)).arg(portNumber - family->firstPort);
}

bool isBluetoothPortNumber(int portNumber)
{
    const SerialDeviceFamily* family = familyOfPort(portNumber);
    return family && family->bluetooth;
}
