#include "link/firmware_feature.h"

#include "link/firmware_id.h"
#include "base/file_helpers.h"
#include "base/hex.h"
#include "link/link_context.h"
#include "base/text_file.h"

#include <optional>

namespace {

// The reference line is a whole identification reply: five head bytes, then
// the identification, then the checksum.
constexpr int kReplyHeadLength = 5;
// Major, minor, day, month and the two year bytes.
constexpr int kVersionAndDateLength = 6;

// The version decides first; only with the same version does the release
// date count (a later or the same day). A date that is not decimal answers no.
bool isSameOrNewer(const QByteArray& ecu, const QByteArray& reference)
{
    if (FirmwareIdMajor(ecu) != FirmwareIdMajor(reference))
        return FirmwareIdMajor(ecu) > FirmwareIdMajor(reference);
    if (FirmwareIdMinor(ecu) != FirmwareIdMinor(reference))
        return FirmwareIdMinor(ecu) > FirmwareIdMinor(reference);
    const std::optional<int> ecuYear = FirmwareIdYear(ecu);
    const std::optional<int> referenceYear = FirmwareIdYear(reference);
    if (!ecuYear || !referenceYear)
        return false;
    if (*ecuYear != *referenceYear)
        return *ecuYear > *referenceYear;
    if (FirmwareIdMonth(ecu) != FirmwareIdMonth(reference))
        return FirmwareIdMonth(ecu) > FirmwareIdMonth(reference);
    return FirmwareIdDay(ecu) >= FirmwareIdDay(reference);
}

std::optional<QByteArray> referenceOfFamily(const QStringList& lines, const QByteArray& family, const QString& key)
{
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != key)
            continue;
        const QByteArray frame = HexToBytes(lines[i + 1]);
        if (frame.size() < kReplyHeadLength + kVersionAndDateLength + 1)
            continue;
        const QByteArray reference = frame.mid(kReplyHeadLength, frame.size() - kReplyHeadLength - 1);
        if (FirmwareNameThirdWord(reference, false) == family)
            return reference;
    }
    return std::nullopt;
}

} // namespace

bool checkFirmwareFeatureInLines(const QStringList& lines, const QByteArray& identification,
                                 const QString& featureKey)
{
    const std::optional<QByteArray> reference =
        referenceOfFamily(lines, FirmwareNameThirdWord(identification, false), featureKey);
    if (!reference)
        return false;
    return isSameOrNewer(identification, *reference);
}

bool CheckFirmwareFeature(LinkContext& state, const QByteArray& identification, const QString& featureKey)
{
    const QString& path = state.startup.paths.MessageDictionaryPath;
    if (!FileExists(path))
        return false;
    const std::optional<QStringList> lines = ReadDataFileLines(path, state.clock, state.prompts);
    return lines && checkFirmwareFeatureInLines(*lines, identification, featureKey);
}
