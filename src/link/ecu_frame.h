#pragma once

#include <QByteArray>
#include <QtGlobal>

// ECU frames: first byte, second byte, N = data bytes + 3, command, data, and
// the XOR of everything before it. Requests start 41 02, replies 42 01.

inline constexpr quint8 EcuRequestFirstByte = 0x41;
inline constexpr quint8 EcuRequestSecondByte = 0x02;
inline constexpr quint8 EcuReplyFirstByte = 0x42;
inline constexpr quint8 EcuReplySecondByte = 0x01;
// N is one byte, so a frame carries at most 252 data bytes (257 bytes in all).
inline constexpr int EcuFrameMaxData = 252;

// The frame, or an empty one when the data do not fit the length byte.
QByteArray BuildEcuFrame(quint8 firstByte, quint8 secondByte, quint8 command, const QByteArray& data = {});
// XOR of all bytes; 0 for an empty string.
quint8 ComputeXorChecksum(const QByteArray& bytes);

// A request frame of the program (41 02 ...).
inline QByteArray buildEcuRequest(quint8 command, const QByteArray& data = {})
{
    return BuildEcuFrame(EcuRequestFirstByte, EcuRequestSecondByte, command, data);
}

// ECU command bytes sent by the program.
inline constexpr quint8 CMD_ENTER_BOOT = 0x06;
inline constexpr quint8 CMD_ERASE_FLASH = 0x07;
inline constexpr quint8 CMD_WRITE_FLASH = 0x08;
inline constexpr quint8 CMD_RESTART = 0x0A;
inline constexpr quint8 CMD_OBD_REQUEST = 0x0B;
inline constexpr quint8 CMD_READ_BLK2 = 0x0D;
inline constexpr quint8 CMD_READ_BLK3 = 0x0E;
inline constexpr quint8 CMD_WRITE_BLK2 = 0x10;
inline constexpr quint8 CMD_WRITE_BLK3 = 0x11;
inline constexpr quint8 CMD_READ_MAP = 0x12;
inline constexpr quint8 CMD_WRITE_MAP = 0x13;
inline constexpr quint8 CMD_CLEAR_ERRORS = 0x14;
inline constexpr quint8 CMD_STORE = 0x15;
inline constexpr quint8 CMD_READ_OBD_PETROL = 0x1B;
inline constexpr quint8 CMD_READ_OBD_GAS = 0x1C;
inline constexpr quint8 CMD_RESET_OBD_PETROL = 0x1D;
inline constexpr quint8 CMD_RESET_OBD_GAS = 0x1E;
inline constexpr quint8 CMD_READ_OBD_HISTO = 0x1F;
inline constexpr quint8 CMD_READ_OBD_RESULT = 0x20;
inline constexpr quint8 CMD_READ_MEM1 = 0x21;
inline constexpr quint8 CMD_WRITE_BLK5 = 0x2C;
inline constexpr quint8 CMD_READ_MAP_DESC = 0x31;
inline constexpr quint8 CMD_WRITE_MAP_DESC = 0x32;
inline constexpr quint8 CMD_WRITE_COM_RID = 0x39;
inline constexpr quint8 CMD_WRITE_COM_GAS = 0x3A;
inline constexpr quint8 CMD_WRITE_COM_PRESS = 0x3B;
inline constexpr quint8 CMD_WRITE_RIT_COM = 0x3D;
inline constexpr quint8 CMD_RESET_OBD_HISTO = 0x3F;
inline constexpr quint8 CMD_WRITE_OBD_RESULT = 0x40;
inline constexpr quint8 CMD_WRITE_EMULA = 0x42;
inline constexpr quint8 CMD_READ_OBD_DATA = 0x44;
inline constexpr quint8 CMD_WRITE_OBD_DATA = 0x45;
inline constexpr quint8 CMD_READ_RPM_AXIS = 0x4B;
inline constexpr quint8 CMD_WRITE_RPM_AXIS = 0x4C;
inline constexpr quint8 CMD_READ_TINJ_AXIS = 0x4E;
inline constexpr quint8 CMD_WRITE_TINJ_AXIS = 0x4F;
inline constexpr quint8 CMD_WRITE_BLK17 = 0x52;
inline constexpr quint8 CMD_RUN_PROCEDURE = 0x5C;
inline constexpr quint8 CMD_WRITE_COM_SMAG = 0x5E;
inline constexpr quint8 CMD_WRITE_BLK14 = 0x63;
inline constexpr quint8 CMD_READ_ADAPT_GAS = 0x64;
inline constexpr quint8 CMD_READ_ADAPT_PETROL = 0x65;
inline constexpr quint8 CMD_READ_ADAPT_HISTO = 0x66;
inline constexpr quint8 CMD_READ_ADAPT_RESULT = 0x67;
inline constexpr quint8 CMD_WRITE_ADAPT_RESULT = 0x68;
inline constexpr quint8 CMD_WRITE_BLK15 = 0x6F;
inline constexpr quint8 CMD_WRITE_COM_MULTIAIR = 0x77;
inline constexpr quint8 CMD_WRITE_ADAPT_LOCK = 0x84;
inline constexpr quint8 CMD_READ_ADAPT_LOCK = 0x85;
inline constexpr quint8 CMD_RESET_ADAPT_GAS = 0x86;
inline constexpr quint8 CMD_RESET_ADAPT_PETROL = 0x87;
inline constexpr quint8 CMD_RESET_ADAPT_HISTO = 0x88;
inline constexpr quint8 CMD_WRITE_ADAPT_PETROL = 0x89;
inline constexpr quint8 CMD_WRITE_BLK19 = 0x93;
inline constexpr quint8 CMD_WRITE_BLK20 = 0x9C;
