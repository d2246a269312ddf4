#pragma once

#include "startup/dev_lister.h"

// A machine without serial devices: the port list holds only the link
// server's own connection.
class NoSerialDevices final : public SerialDeviceSource {
public:
    Listing presentDevices() override { return {}; }
};
