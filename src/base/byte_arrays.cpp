/*
 * Converts between texts and byte arrays, one Latin-1 character per byte; both text-to-bytes
 * functions share one helper and differ only for empty text.
 */
#include "base/byte_arrays.h"

namespace {
QByteArray bytesOf(const QString& text)
{
    QByteArray bytes(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        // Code 0xE9 stays one byte; 0x20AC becomes 0, keeping positions aligned.
        bytes[i] = code <= 0xFF ? static_cast<char>(code) : '\0';
    }
    return bytes;
}
}

QByteArray ByteArrayFromText(const QString& text)
{
    if (text.isEmpty())
        return QByteArray(1, '\0');
    return bytesOf(text);
}

bool TextToByteArray(const QString& text, QByteArray& bytes)
{
    if (text.isEmpty())
        return false;
    bytes = bytesOf(text);
    return true;
}

bool ByteArrayToText(const QByteArray& bytes, QString& text)
{
    text = QString::fromLatin1(bytes);
    return !bytes.isEmpty();
}
