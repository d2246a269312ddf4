/*
 * Converts hex text to bytes and back. Decoding is done by the overload that may change its text;
 * the const overload passes it a copy, so its caller's text keeps its length.
 */
#include "base/hex.h"

namespace {
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
}

QByteArray HexToBytes(QString& hex)
{
    // "ABC" becomes "0ABC" and gives the bytes 0A BC.
    if (hex.size() % 2 != 0)
        hex.prepend(QLatin1Char('0'));
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

QByteArray HexToBytes(const QString& hex)
{
    QString copy = hex;
    return HexToBytes(copy);
}

QString BytesToHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}
