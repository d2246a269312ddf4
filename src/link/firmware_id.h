#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Fields of a firmware identification: the ECU's answer to 0x21 without its
// head and checksum, or the identity read from the program's own image. The
// first six bytes are BCD: major, minor, day, month, year (two bytes).

// "major.minor - day/month/year", each byte as two hex digits; a text shorter
// than 12 characters gives "00.00 - 00/00/0000".
QString FormatFirmwareVersion(const QByteArray& id);

// The byte's value, 0 when the text is not longer than the byte's position.
int FirmwareIdMajor(const QByteArray& id);
int FirmwareIdMinor(const QByteArray& id);
int FirmwareIdDay(const QByteArray& id);
int FirmwareIdMonth(const QByteArray& id);
// Bytes 5 and 6 as hex digits read as a decimal year (0x20 0x23 is 2023); 0
// below 7 characters. Without a value when the bytes are not BCD digits, so
// the caller can fail or treat the year as absent.
std::optional<int> FirmwareIdYear(const QByteArray& id);

// The third / fourth blank-separated word (counted from 1), "" when there are
// fewer. With trim, the last character and then the first 10 are dropped
// first; a text too short for that gives "".
QByteArray FirmwareNameThirdWord(const QByteArray& text, bool trim);
QByteArray FirmwareNameFourthWord(const QByteArray& text, bool trim);

// Compares the release dates of two identifications held as hex text: 0 when
// the text's date is later than the reference's, 1 on the same day, 2 when
// earlier. A text beginning "4201" is a whole reply frame. Without a value
// when either date is missing or not decimal.
std::optional<int> CompareFirmwareDates(const QString& text, const QString& reference);
