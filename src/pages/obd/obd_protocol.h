#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// OBD protocol codes as block 12 parameter 1 holds them.
namespace ObdProtocol {
inline constexpr quint8 KLine5Baud9141 = 1;
inline constexpr quint8 KLine5Baud = 2;
inline constexpr quint8 KLineFast = 3;
inline constexpr quint8 CanStd50 = 4;
inline constexpr quint8 CanStd250 = 5;
inline constexpr quint8 CanStd500 = 6;
inline constexpr quint8 CanExt250 = 7;
inline constexpr quint8 CanExt500 = 8;
inline constexpr quint8 J1850Pwm = 9;
inline constexpr quint8 J1850Vpw = 10;
inline constexpr quint8 Generic = 11;
}

// The link kind sent with a code in the bus initialisation.
inline constexpr quint8 ObdLinkKindKLine = 1;
inline constexpr quint8 ObdLinkKindCan = 4;

// Moves the code on to the next protocol the search tries (1 and 2 go to 3,
// 3 to 7 step by one, 8 back to 1, anything else to 4) and returns the three
// bytes that ask the ECU to try it: link kind, new code, 1.
QByteArray NextObdProtocol(quint8& code);

// The name shown for a code; the empty text outside 1..11.
QString ObdProtocolName(quint8 code);
