#pragma once

#include "pages/scantool/scan_dictionaries.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reading the car's answers that the ECU forwards in its 0x0B reply frames:
// byte 5 is the service byte, the answer's data follow from byte 6.

enum class ObdAnswer { Good, NoData, Negative, Unexpected };

// The reply padded with zero bytes to at least `length` bytes (or cut to it
// when `exact`), for the classification only.
QByteArray padObdReply(const QByteArray& reply, qsizetype length, bool exact = false);
// No data (bytes 6 and 7 both 0xFF), then negative (byte 5 0x7F), then the
// service's own test of a good answer. `asked` is the PID or information type
// for $02 and $09, unused otherwise.
ObdAnswer classifyObdAnswer(const QByteArray& paddedReply, int service, int asked = -1);

// The trouble codes of a good $03/$07 reply: byte pairs from byte 6 up to the
// last data byte (the length byte N puts the checksum at N + 1); never past
// the reply's own end.
QList<quint16> ObdDtcCodes(const QByteArray& reply);
// The first kept line whose first five characters are the code, then the
// code with its last one to four characters replaced by "X"; empty when none.
QString FindDtcDescription(const DtcDescriptions& descriptions, const QString& code);

// CAN protocols in the OBD protocol code list.
bool isCanProtocol(qint32 protocolCode);
// An answer text starts at the service byte.
bool IsInfoTypeSupported(const QByteArray& supportedText, int infoType, qint32 protocolCode);
QString DecodeInfoTypeValue(const QByteArray& answerText, qint32 protocolCode);
QString DecodeVin(const QByteArray& answerText, qint32 protocolCode);
QString DecodeCalibrationId(const QByteArray& answerText, qint32 protocolCode);
QString DecodeCvn(const QByteArray& answerText);

// The car's answer from its service byte (reply byte 5) to the reply's last
// data byte, without the frame's checksum.
QByteArray ObdAnswerText(const QByteArray& reply);
