/*
 * Steps an OBD protocol code through the search order, builds the command that tries it, and names
 * codes for display. Starting from 1, repeated calls of NextObdProtocol visit 3, 4, 5, 6, 7, 8 and
 * then 1 again; code 2 is accepted as a start but never produced.
 */
#include "pages/obd/obd_protocol.h"

#include <array>

namespace {

quint8 successor(quint8 code)
{
    switch (code) {
    case ObdProtocol::KLine5Baud9141:
    case ObdProtocol::KLine5Baud:
        return ObdProtocol::KLineFast;
    case ObdProtocol::CanStd50:
    case ObdProtocol::CanStd250:
    case ObdProtocol::CanStd500:
    case ObdProtocol::CanExt250:
        return static_cast<quint8>(code + 1);
    case ObdProtocol::CanExt500:
        return ObdProtocol::KLine5Baud9141;
    default:
        // K-line fast, J1850, generic and unknown codes all enter the CAN range.
        return ObdProtocol::CanStd50;
    }
}

} // namespace

QByteArray NextObdProtocol(quint8& code)
{
    code = successor(code);
    // The comparison relies on the K-line codes being the lowest. Two kinds are enough because
    // successor yields nothing above 8.
    const quint8 kind = code <= ObdProtocol::KLineFast ? ObdLinkKindKLine : ObdLinkKindCan;
    QByteArray command;
    command.append(static_cast<char>(kind));
    command.append(static_cast<char>(code));
    command.append(char(1));
    return command;
}

QString ObdProtocolName(quint8 code)
{
    static const std::array<const char*, 12> names = {
        "",
        "ISO KL 5BAUD 9141",
        "ISO KL 5BAUD",
        "ISO KL FAST",
        "CAN STD50",
        "CAN STD250",
        "CAN STD500",
        "CAN EXT250",
        "CAN EXT500",
        "J1850 PWM",
        "J1850 VPW",
        "GENERIC",
    };
    // The code is the array index, so 12 and above must stop here; code 0 finds the empty first
    // entry.
    if (code >= names.size())
        return QString();
    return QString::fromLatin1(names[code]);
}
