/*
 * Turns a list of ports into the fixed row of options on the settings page. The list must be
 * sorted before portOptions, which fills the options by position; portSelection then compares
 * their tags with the port in use.
 */
#include "pages/settings/port_options.h"

#include <algorithm>

void sortComPorts(QList<ComPort>& ports)
{
    std::stable_sort(ports.begin(), ports.end(),
                     [](const ComPort& a, const ComPort& b) { return a.PortNumber < b.PortNumber; });
}

QString portCaption(const ComPort& port)
{
    if (port.PortKind == 0)
        return QStringLiteral("Usb");
    // Padding before the cut gives two digits: 5 becomes "005" and then "05", 12 stays "12", and
    // 105 ends as "05".
    const QString number = (QStringLiteral("00") + QString::number(port.PortNumber)).right(2);
    QString caption = QStringLiteral("Com ") + number;
    if (port.PortKind == 2)
        caption += QStringLiteral(" (BT)");
    return caption;
}

std::array<PortOption, PortOptionCount> portOptions(const QList<ComPort>& sortedPorts, qint32 portTypeSetting)
{
    std::array<PortOption, PortOptionCount> options;
    // Options beyond the end of a short list keep their defaults, hidden and with tag "-1".
    for (int i = 0; i < PortOptionCount && i < sortedPorts.size(); ++i) {
        const ComPort& port = sortedPorts[i];
        options[i].caption = portCaption(port);
        options[i].visible = port.PortKind != 0 || portTypeSetting != 2;
        options[i].tag = QString::number(port.PortNumber);
    }
    return options;
}

std::optional<std::array<bool, PortOptionCount>> portSelection(const std::array<PortOption, PortOptionCount>& options,
                                                               qint32 portInUse)
{
    // Without this return a port of -1 would match the "-1" tag of the unused options.
    if (portInUse < 0)
        return std::nullopt;
    std::array<bool, PortOptionCount> selected {};
    for (int i = 0; i < PortOptionCount; ++i) {
        bool ok = false;
        const qint32 tag = options[i].tag.toInt(&ok);
        selected[i] = ok && tag == portInUse;
    }
    return selected;
}
