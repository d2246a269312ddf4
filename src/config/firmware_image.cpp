#include "config/firmware_image.h"

#include "editions/edition.h"
#include "base/clock.h"
#include "base/file_helpers.h"
#include "config/core_context.h"
#include "base/scrambled_form.h"
#include "startup/startup_paths.h"
#include "base/text_file.h"

#include <QFile>

namespace {

const QString kAddressKey = QStringLiteral("[AdrFrmwarEcu]");

// S2 records carry 24-bit addresses, so no sound image is larger than this;
// a region file claiming more is treated as broken instead of allocated.
constexpr std::int64_t kLargestImage = 0x1000000;

std::optional<std::int64_t> hexValue(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        const int d = QChar::isDigit(c.unicode()) ? c.unicode() - '0'
            : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
            : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                                                                : -1;
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

// "H" and eight hex digits.
std::optional<std::int64_t> regionField(QStringView field)
{
    if (field.size() != 9 || (field.front() != QLatin1Char('H') && field.front() != QLatin1Char('h')))
        return std::nullopt;
    return hexValue(field.mid(1));
}

// A record is whole when its text after the type is hex pairs, its count is
// the number of bytes after the count and all its bytes sum to 0xFF: a cut
// or damaged record is not.
bool isWholeRecord(const QString& line)
{
    const QStringView hex = QStringView(line).mid(2);
    if (hex.size() < 4 || hex.size() % 2 != 0)
        return false;
    unsigned sum = 0;
    for (qsizetype k = 0; k < hex.size(); k += 2) {
        const auto byte = hexValue(hex.mid(k, 2));
        if (!byte)
            return false;
        sum += unsigned(*byte);
    }
    const auto count = hexValue(hex.left(2));
    return *count == hex.size() / 2 - 1 && (sum & 0xFF) == 0xFF;
}

bool isEndRecord(const QString& line)
{
    return line.startsWith(QLatin1String("S7")) || line.startsWith(QLatin1String("S8"))
        || line.startsWith(QLatin1String("S9"));
}

struct RecordResult {
    bool ok = true;
    bool written = false;
};

// One S2 line into the image; only its first address is tested against the
// regions, so a record may run on past its region's end.
RecordResult writeS2Record(const QString& line, const FirmwareData& firmware, QByteArray& image)
{
    if (line.size() < 12)
        return {false, false};
    const auto address = hexValue(QStringView(line).mid(4, 6));
    if (!address)
        return {false, false};
    if (!IsInFlashRegion(*address, firmware.FlashRegions))
        return {true, false};
    const QStringView data = QStringView(line).mid(10, line.size() - 12);
    const std::int64_t base = *address - firmware.FlashRegions[0].start;
    for (qsizetype k = 0; 2 * k < data.size(); ++k) {
        // An odd last digit stands alone as a one-digit value.
        const auto value = hexValue(data.mid(2 * k, 2));
        const std::int64_t index = base + k;
        if (!value || index < 0 || index >= image.size())
            return {false, false};
        image[static_cast<qsizetype>(index)] = static_cast<char>(*value);
    }
    return {true, true};
}

QByteArray identityAt(const QString& address, const FirmwareData& firmware, const QByteArray& image)
{
    const auto value = hexValue(address);
    if (!value)
        return {};
    const std::int64_t index = *value - firmware.FlashRegions[0].start;
    if (index < 0 || index + FirmwareIdLength > image.size())
        return {};
    return image.mid(static_cast<qsizetype>(index), FirmwareIdLength);
}

} // namespace

QByteArray FirmwareLoadFailure() { return QByteArray(36, '0'); }

FirmwareSources firmwareSourcesFor(int generation, const StartupPaths& paths, const Edition& edition)
{
    switch (generation) {
    case 1:
        return {paths.FirmwareImagePaths[1], edition.builtInFirmwareHw5, paths.FlashRegionHw5Path};
    case 2:
        return {paths.FirmwareImagePaths[2], edition.builtInFirmware48p, paths.FlashRegionHw5Path};
    case 0:
        return {paths.FirmwareImagePaths[0], edition.builtInFirmwareHw3, paths.FlashRegionPath};
    default:
        return {paths.FirmwareImagePaths[0], edition.builtInFirmwareHw3, paths.FlashRegionHw5Path};
    }
}

bool IsInFlashRegion(std::int64_t address, const FlashRegionTable& regions)
{
    for (const FlashRegion& r : regions) {
        if (r.start != 0 && r.end != 0 && r.start <= address && address <= r.end)
            return true;
    }
    return false;
}

bool LoadFlashRegions(const QString& path, FirmwareData& firmware, Clock& clock)
{
    if (!FileExists(path))
        return true;
    // A shorter file than the last one must not leave the old regions behind.
    firmware.FlashRegions = {};
    int count = 0;
    for (const QString& line : ReadPlainTextFile(path)) {
        if (line.isEmpty())
            continue;
        if (count == FlashRegionCount)
            return false;
        const auto start = regionField(QStringView(line).left(9));
        const auto end = regionField(QStringView(line).right(9));
        if (!start || !end)
            return false;
        firmware.FlashRegions[count++] = {*start, *end};
        clock.pumpEvents(0);
    }
    firmware.FirmwareImageSize =
        count > 0 ? firmware.FlashRegions[count - 1].end - firmware.FlashRegions[0].start : 0;
    return true;
}

QByteArray LoadFirmwareImageFromLines(const QStringList& lines, FirmwareData& firmware)
{
    firmware.FirmwareImage.clear();
    const std::int64_t size = firmware.FirmwareImageSize;
    if (size < 0 || size >= kLargestImage)
        return FirmwareLoadFailure();
    // Built aside and kept only when the whole image loads.
    QByteArray image(static_cast<qsizetype>(size + 1), static_cast<char>(0xFF));
    int recordsWritten = 0;
    bool ended = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (isEndRecord(line)) {
            if (!isWholeRecord(line))
                return FirmwareLoadFailure();
            ended = true;
            continue;
        }
        if (!line.startsWith(QLatin1String("S2"))) {
            if (line == kAddressKey) {
                if (i + 1 >= lines.size())
                    return FirmwareLoadFailure();
                firmware.FirmwareIdAddress = lines.at(++i);
            }
            continue;
        }
        if (!isWholeRecord(line))
            return FirmwareLoadFailure();
        const RecordResult r = writeS2Record(line, firmware, image);
        if (!r.ok)
            return FirmwareLoadFailure();
        recordsWritten += r.written ? 1 : 0;
    }
    // An image without any record in the flash would give an all-0xFF
    // identity that looks like a real firmware; one without its end record
    // was cut, and flashing a part of a program leaves the ECU without one.
    if (recordsWritten == 0 || !ended)
        return FirmwareLoadFailure();
    const QByteArray id = identityAt(firmware.FirmwareIdAddress, firmware, image);
    if (id.isEmpty())
        return FirmwareLoadFailure();
    firmware.FirmwareImage = image;
    return id;
}

std::optional<QString> DecriptaRiga(const QString& stored) { return ScrambledForm::decodeLine(stored); }

QStringList LoadBuiltInFirmware(const QString& id)
{
    QFile resource(QStringLiteral(":/FW/") + id);
    QByteArray bytes;
    if (resource.open(QIODevice::ReadOnly))
        bytes = resource.readAll();
    QStringList result;
    qsizetype from = 0;
    for (qsizetype at = bytes.indexOf("\r\n"); at >= 0; at = bytes.indexOf("\r\n", from)) {
        const QString stored = QString::fromLatin1(bytes.mid(from, at - from));
        result.append(DecriptaRiga(stored).value_or(QString()));
        from = at + 2;
    }
    // Text after the last CR LF is dropped.
    if (result.isEmpty())
        result.append(QString());
    return result;
}

QByteArray LoadFirmwareImage(int generation, FirmwareData& firmware, const StartupPaths& paths,
                             const Edition& edition, Clock& clock, UserPrompts& prompts)
{
    const FirmwareSources sources = firmwareSourcesFor(generation, paths, edition);
    const std::optional<QStringList> fileLines = ReadDataFileLines(sources.imagePath, clock, prompts);
    const QStringList lines = fileLines ? *fileLines : LoadBuiltInFirmware(sources.builtInId);
    firmware.RefusedImagePath.clear();
    if (!LoadFlashRegions(sources.regionPath, firmware, clock)) {
        firmware.FirmwareImage.clear();
        firmware.RefusedImagePath = sources.regionPath;
        return FirmwareLoadFailure();
    }
    const QByteArray id = LoadFirmwareImageFromLines(lines, firmware);
    if (fileLines && id == FirmwareLoadFailure())
        firmware.RefusedImagePath = sources.imagePath;
    return id;
}

QByteArray LoadFirmwareImage(CoreContext& state, int generation)
{
    return LoadFirmwareImage(generation, state.firmware, state.startup.paths, state.edition, state.clock,
                             state.prompts);
}
