/*
 * Builds the list of ports to offer from the devices the system reports. ListComPorts starts with
 * the link server's own entry, lets listDevices append the numbered devices, and swaps in a fixed
 * list when that fails. The filter for the port type setting runs last, on whichever list
 * resulted.
 */
#include "startup/port_list.h"

#include "startup/dev_lister.h"
#include "base/user_prompts.h"

namespace {

const QString kOk = QStringLiteral("OK");

QList<ComPort> fallbackPorts()
{
    QList<ComPort> ports;
    for (std::int32_t n = 0; n <= 60; ++n)
        ports.append({n, 1});
    return ports;
}

// True when the devices could be listed.
bool listDevices(QList<ComPort>& ports, SerialDeviceSource& devices, UserPrompts& prompts)
{
    DevLister lister(devices);
    QList<GUID_Storage> guids;
    QString status = lister.GetGUIDByName(QStringLiteral("Ports"), guids);
    if (status != kOk) {
        prompts.showMessage(QStringLiteral("Error Finding 'Ports' GUID"), status, UserPrompts::Icon::Critical,
                            UserPrompts::Buttons::Ok);
        return false;
    }
    status = lister.AddToList(&guids.first());
    if (status != kOk) {
        prompts.showMessage(QStringLiteral("Error Getting Device List"), status, UserPrompts::Icon::Critical,
                            UserPrompts::Buttons::Ok);
        return false;
    }
    for (std::int32_t i = 1; i <= lister.ListCount(); ++i) {
        const DevInfo_Storage& device = lister.Item(i);
        const std::int32_t n = device.GetIDCOM();
        // Skips both -1, for a name without a COM number, and port 0, which belongs to the link
        // server's entry.
        if (n > 0)
            ports.append({n, device.isBluetoothCOM() ? 2 : 1});
    }
    return true;
}

} // namespace

bool ListComPorts(QList<ComPort>& ComPorts, std::int32_t portTypeSetting, SerialDeviceSource& devices,
                  UserPrompts& prompts)
{
    ComPorts = {ComPort {0, 0}};
    // A failure replaces the whole list, the {0, 0} entry included, so the 61 fallback ports stand
    // alone.
    if (!listDevices(ComPorts, devices, prompts))
        ComPorts = fallbackPorts();
    if (portTypeSetting != 2)
        return true;
    QList<ComPort> kept;
    // The filter goes by kind, not number, so the fallback's port 0 of kind 1 stays.
    for (const ComPort& p : ComPorts) {
        if (p.PortKind != 0)
            kept.append(p);
    }
    ComPorts = kept.isEmpty() ? QList<ComPort> {ComPort {1, 1}} : kept;
    return true;
}
