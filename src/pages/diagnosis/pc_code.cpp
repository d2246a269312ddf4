/*
 * Derives an eight-character code from a small file of clock-derived bytes, creating that file
 * when it is missing. GetPcCode generates and saves the bytes, then reads the file back, and
 * PcCodeFromBytes picks eight fixed offsets from them. The generator reduces the bytes at these
 * same offsets, so both sides must use the same two offset tables.
 */
#include "pages/diagnosis/pc_code.h"

#include "base/file_helpers.h"
#include "base/numbers.h"
#include "base/waits.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<int, 3> kLetterOffsets {20, 25, 30};
constexpr std::array<int, 5> kDigitOffsets {35, 40, 45, 50, 55};

bool isLetterOffset(int i) { return std::find(kLetterOffsets.begin(), kLetterOffsets.end(), i) != kLetterOffsets.end(); }
bool isDigitOffset(int i) { return std::find(kDigitOffsets.begin(), kDigitOffsets.end(), i) != kDigitOffsets.end(); }

// A foreign file may hold bytes whose code would not fit a character; they
// are reduced the way a created file's bytes are, which leaves every byte of
// a file this program made as it is.
QChar codeCharacter(unsigned char b, int base, int modulus)
{
    // Letters use base 64 and modulus 16, so a byte of 200 would not fit and becomes 200 % 16 = 8,
    // giving 'H'.
    int value = b;
    if (value + base > 255)
        value %= modulus;
    return QChar(value + base);
}

} // namespace

QString PcCodeFilePath(const std::optional<QString>& documentsFolder)
{
    const QString folder = documentsFolder ? *documentsFolder : QDir::homePath();
    return folder + QStringLiteral("/sdk_id.ini");
}

QByteArray GeneratePcCodeBytes(Clock& clock)
{
    QByteArray bytes(PcCodeFileLength, '\0');
    for (int i = 0; i < PcCodeFileLength; ++i) {
        // The wait lets the clock move on between bytes; a reading of 1234567 gives 67, stored as
        // 3 at a letter offset and as 7 at a digit offset.
        WaitMicroseconds(17, clock);
        const double reading = roundHalfEven(GetMicrosecondClock(clock));
        int v = static_cast<int>(std::fmod(std::fabs(reading), 100.0));
        if (isLetterOffset(i))
            v %= 16;
        else if (isDigitOffset(i))
            v %= 10;
        bytes[i] = static_cast<char>(v);
    }
    return bytes;
}

QString PcCodeFromBytes(const QByteArray& bytes)
{
    // The padding keeps the highest offset, 55, in range even for an empty file.
    const QByteArray b = bytes + QByteArray(100, ' ');
    QString code;
    for (int i : kLetterOffsets)
        code += codeCharacter(static_cast<unsigned char>(b.at(i)), 64, 16);
    for (int i : kDigitOffsets)
        code += codeCharacter(static_cast<unsigned char>(b.at(i)), 48, 10);
    return code;
}

QString GetPcCode(const QString& path, Clock& clock)
{
    if (!QFile::exists(path)) {
        const QByteArray generated = GeneratePcCodeBytes(clock);
        // Without a saved file the code holds for this call only, and the next call generates new
        // bytes.
        if (!SaveFileBytes(path, generated))
            return PcCodeFromBytes(generated);
    }
    QFile in(path);
    return PcCodeFromBytes(OpenRegularFileForReading(in) ? in.readAll() : QByteArray());
}
