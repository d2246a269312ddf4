#pragma once

#include "startup/start_values.h"

#include <QList>

#include <cstdint>

class SerialDeviceSource;
class UserPrompts;

// Rebuilds the serial-port list: the kind-0 entry {0, 0}, then one entry per
// device with a COM number in the system's order (kind 2 for Bluetooth).
// When the devices cannot be listed, a box says why and the list is ports 0
// to 60 of kind 1. With portTypeSetting 2 the kind-0 entry is dropped, and an
// empty list becomes {1, 1}. Always true.
bool ListComPorts(QList<ComPort>& ComPorts, std::int32_t portTypeSetting, SerialDeviceSource& devices,
                  UserPrompts& prompts);
