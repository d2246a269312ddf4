#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One entry of the serial-port list: kind 0 is the link server's own USB
// connection, 1 an ordinary serial port, 2 a Bluetooth serial port.
struct ComPort {
    std::int32_t PortNumber = 0;
    std::int32_t PortKind = 0;
    bool operator==(const ComPort&) const = default;
};

// Program-wide values the start routine presets whose owning areas keep no
// struct of their own yet, and the start-up subsystem's own shared values.
// The member defaults are the start values.
struct StartValues {
    bool EcuWrittenSincePageChange = false;
    std::uint8_t AdaptivityDialogState = 0;
    std::int16_t WizardActive = 0;
    bool ObdMobileBarsMode = false;
    std::uint8_t ObdMobileInfoMode = 0;
    bool ObdMobileCloseRequest = false;
    std::int16_t StartOlderProgram = 0;
    bool WizardDoneFlag = false;
    // The fault identification; the connection replaces it by its generation's.
    QByteArray FaultVersionId;

    // Rebuilt before every port search.
    QList<ComPort> ComPorts;

    // The value-entry dialog's results: 0 cancelled, 1 add, 2 percent, 3 absolute.
    std::int32_t EnterValueMode = 0;
    float EnterValueAmount = 0.0f;
    // Up from the dialog's showing until its caller has the answer, which it
    // posts before any event runs: a connection waits meanwhile, so that its
    // search never runs inside the dialog's wait, with the dialog up and dead
    // and the answer posted to whatever ECU the search then finds.
    bool EnterValueAsked = false;
};
