#pragma once

#include <QString>

// The one rule, shared by the program's port list and the link server, that
// turns a Linux serial device into a COM-style port number and back. Port 0
// is the link server's own USB connection and is never a device here.
//
//   /dev/ttyS<n>     ports   1 ..  32  (n = 0..31)
//   /dev/ttyUSB<n>   ports  33 ..  64
//   /dev/ttyACM<n>   ports  65 ..  96
//   /dev/rfcomm<n>   ports  97 .. 128  (Bluetooth)
//
// Every number fits the one byte of the port-open command.

struct SerialDeviceFamily {
    const char* prefix;   // device name without "/dev/"
    int firstPort;        // port number of device 0
    int count;            // devices 0 .. count-1
    bool bluetooth;
};

inline constexpr SerialDeviceFamily kSerialDeviceFamilies[] = {
    {"ttyS", 1, 32, false},
    {"ttyUSB", 33, 32, false},
    {"ttyACM", 65, 32, false},
    {"rfcomm", 97, 32, true},
};

// Accepts "/dev/ttyUSB0" or the bare "ttyUSB0"; -1 when the device is not
// covered by the rule.
int serialPortNumberForDevice(const QString& device);
// "/dev/ttyUSB0" for 33; empty when the number is not covered.
QString serialDeviceForPortNumber(int portNumber);
// True for the numbers of the Bluetooth family.
bool isBluetoothPortNumber(int portNumber);
