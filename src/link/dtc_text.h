#pragma once

#include <QString>
#include <QtGlobal>

// OBD trouble codes (SAE J2012): two bytes as five characters such as P0171.

// Letter from bits 7-6 of the high byte (P C B U), digit from bits 5-4, then
// three upper-case hexadecimal digits.
QString FormatDtcCode(quint8 highByte, quint8 lowByte);

// The 16-bit code of a five-character text (any case). False with code 0 for
// any other text, a digit above 3 or a character that is not hexadecimal.
bool ParseDtcText(const QString& text, qint32& code);
