/*
 * Interprets diagnostic replies without touching the link or any state. A reply is padded and
 * classified first; only a good one is then read, either as trouble codes or, once ObdAnswerText
 * has cut out the car's part, as vehicle information. Offsets therefore come in two kinds: the
 * reply functions count from the frame's start, the info type functions from the service byte.
 * Short input reads as zero bytes or gives an empty result.
 */
#include "pages/scantool/obd_answers.h"

#include <algorithm>

namespace {

quint8 byteAt(const QByteArray& bytes, qsizetype index)
{
    return index >= 0 && index < bytes.size() ? static_cast<quint8>(bytes[index]) : 0;
}

// Characters 3 + step x group + j of the text cut or padded to `length`,
// zero bytes skipped.
QString joinedCharacters(const QByteArray& text, qsizetype length, int step, int groups)
{
    // Padding keeps the fixed offsets in range: with step 7 and 5 groups the last index is 3 + 28
    // + 3 = 34, within 35.
    const QByteArray fitted = text.left(length).leftJustified(length, '\0');
    QByteArray joined;
    for (int i = 0; i < groups; ++i) {
        for (int j = 0; j < 4; ++j) {
            const char c = fitted[3 + step * i + j];
            if (c != '\0')
                joined.append(c);
        }
    }
    return QString::fromLatin1(joined);
}

} // namespace

QByteArray padObdReply(const QByteArray& reply, qsizetype length, bool exact)
{
    QByteArray padded = exact ? reply.left(length) : reply;
    // Appends only, so a reply already long enough is unchanged unless exact cut it.
    if (padded.size() < length)
        padded.append(QByteArray(length - padded.size(), '\0'));
    return padded;
}

ObdAnswer classifyObdAnswer(const QByteArray& reply, int service, int asked)
{
    if (byteAt(reply, 6) == 0xFF && byteAt(reply, 7) == 0xFF)
        return ObdAnswer::NoData;
    const quint8 serviceByte = byteAt(reply, 5);
    if (serviceByte == 0x7F)
        return ObdAnswer::Negative;
    // A positive answer carries the service plus 0x40, so 0x03 is answered by 0x43. For $02 and
    // $09 the echoed PID or type in byte 6 is enough by itself.
    bool good = serviceByte == 0x40 + service;
    if (service == 0x02 || service == 0x09)
        good = good || byteAt(reply, 6) == asked;
    return good ? ObdAnswer::Good : ObdAnswer::Unexpected;
}

QList<quint16> ObdDtcCodes(const QByteArray& reply)
{
    // With N = 9 in an 11-byte reply, lastData is 9 and the pairs at 6 and 8 are read. The second
    // bound leaves out the final byte if N claims too much.
    const qsizetype lastData = std::min<qsizetype>(byteAt(reply, 2), reply.size() - 2);
    QList<quint16> codes;
    for (qsizetype k = 6; k + 1 <= lastData; k += 2)
        codes.append(static_cast<quint16>(byteAt(reply, k) * 256 + byteAt(reply, k + 1)));
    return codes;
}

QString FindDtcDescription(const DtcDescriptions& descriptions, const QString& code)
{
    // P0123 is tried as P0123, P012X, P01XX, P0XXX and PXXXX. Each pattern scans the whole list,
    // so a closer match wins over an earlier line.
    for (int i = 0; i <= 4; ++i) {
        const QString pattern = code.left(5 - i) + QString(i, QLatin1Char('X'));
        for (const QString& line : descriptions) {
            if (line.left(5) == pattern)
                return line;
        }
    }
    return {};
}

bool isCanProtocol(qint32 protocolCode) { return protocolCode >= 4 && protocolCode <= 8; }

bool IsInfoTypeSupported(const QByteArray& text, int infoType, qint32 protocolCode)
{
    if (text.isEmpty() || infoType < 1 || infoType > 6)
        return false;
    // The support bits sit one byte later outside CAN. Type 1 is the highest bit, so type 2 tests
    // 0x40.
    const quint8 bits = byteAt(text, isCanProtocol(protocolCode) ? 2 : 3);
    return (bits & (0x80 >> (infoType - 1))) != 0;
}

QString DecodeInfoTypeValue(const QByteArray& text, qint32 protocolCode)
{
    // Byte 1, after the service byte, tells which information type was answered.
    switch (byteAt(text, 1)) {
    case 2: return DecodeVin(text, protocolCode);
    case 4: return DecodeCalibrationId(text, protocolCode);
    case 6: return DecodeCvn(text);
    case 1:
    case 3:
    case 5: return QString::number(byteAt(text, 2));
    default: return {};
    }
}

QString DecodeVin(const QByteArray& text, qint32 protocolCode)
{
    // CAN groups follow each other directly; otherwise three bytes lie between one group of four
    // and the next.
    return isCanProtocol(protocolCode) ? joinedCharacters(text, 23, 4, 5) : joinedCharacters(text, 35, 7, 5);
}

QString DecodeCalibrationId(const QByteArray& text, qint32 protocolCode)
{
    return isCanProtocol(protocolCode) ? joinedCharacters(text, 19, 4, 4) : joinedCharacters(text, 28, 7, 4);
}

QString DecodeCvn(const QByteArray& text)
{
    const QByteArray fitted = text.left(7).leftJustified(7, '\0');
    // Four bytes give eight hex digits: 01 AB 00 FF becomes "01AB00FF".
    return QString::fromLatin1(fitted.mid(3, 4).toHex().toUpper());
}

QByteArray ObdAnswerText(const QByteArray& reply)
{
    const qsizetype lastData = std::min<qsizetype>(byteAt(reply, 2), reply.size() - 2);
    // The count includes both ends: lastData 9 gives the five bytes 5 to 9.
    return lastData < 5 ? QByteArray() : reply.mid(5, lastData - 4);
}
