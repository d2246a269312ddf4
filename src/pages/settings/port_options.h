#pragma once

#include "startup/start_values.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The settings page offers at most eight ports.
inline constexpr int PortOptionCount = 8;

// One port option of the settings page: its caption, whether it shows, and
// its Tag, the port number written to the port memory ("-1" when unused).
struct PortOption {
    QString caption;
    bool visible = false;
    QString tag = QStringLiteral("-1");
    bool operator==(const PortOption&) const = default;
};

// Sorts by port number, smallest first; equal numbers keep their order.
void sortComPorts(QList<ComPort>& ports);

// "Usb" for the kind-0 entry; else "Com " and the last two digits of the
// number, with " (BT)" for a Bluetooth port.
QString portCaption(const ComPort& port);

// The eight options for a sorted port list. The "Usb" option hides while
// PortTypeSetting is 2; ports past the eighth get no option.
std::array<PortOption, PortOptionCount> portOptions(const QList<ComPort>& sortedPorts, qint32 portTypeSetting);

// Which options are selected for the port in use: those whose Tag reads as
// that number. Nothing is changed for a negative port (nullopt).
std::optional<std::array<bool, PortOptionCount>> portSelection(const std::array<PortOption, PortOptionCount>& options,
                                                               qint32 portInUse);
