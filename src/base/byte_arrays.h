#pragma once

#include <QByteArray>
#include <QString>

// Conversions between byte arrays and texts holding one character per byte
// (character codes 0 to 255).

// One byte per character; an empty text gives one 0 byte, and a character
// whose code does not fit a byte gives 0.
QByteArray ByteArrayFromText(const QString& text);
// An empty text gives false and leaves the array as it was; otherwise the
// array is replaced by the text's bytes (0 for a character that does not fit).
bool TextToByteArray(const QString& text, QByteArray& bytes);
// One character per byte; an empty array gives "" and false.
bool ByteArrayToText(const QByteArray& bytes, QString& text);
