#pragma once

#include "config/firmware_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class Clock;
class UserPrompts;
struct Edition;
struct CoreContext;
struct StartupPaths;

// What LoadFirmwareImage gives when no image can be used: 36 "0" characters.
QByteArray FirmwareLoadFailure();
inline constexpr int FirmwareIdLength = 38;

// Where the image of one hardware generation comes from.
struct FirmwareSources {
    QString imagePath;
    QString builtInId;
    QString regionPath;
};
FirmwareSources firmwareSourcesFor(int generation, const StartupPaths& paths, const Edition& edition);

// Loads the flash regions, the image and the identity of the generation into
// firmware and returns the identity (38 bytes) or FirmwareLoadFailure().
QByteArray LoadFirmwareImage(int generation, FirmwareData& firmware, const StartupPaths& paths,
                             const Edition& edition, Clock& clock, UserPrompts& prompts);
QByteArray LoadFirmwareImage(CoreContext& state, int generation);

// Reads a region file. A missing file changes nothing and is no error; a
// present one replaces the whole table. False on a line that does not
// convert or on more than 14 regions.
bool LoadFlashRegions(const QString& path, FirmwareData& firmware, Clock& clock);
bool IsInFlashRegion(std::int64_t address, const FlashRegionTable& regions);

// The image's S2 lines (the regions already loaded) into firmware; returns
// the identity or FirmwareLoadFailure(). Every S2 record and the end record
// (S7, S8 or S9) must be whole, count and checksum right, and the end record
// must be there. On failure the image is left empty.
QByteArray LoadFirmwareImageFromLines(const QStringList& lines, FirmwareData& firmware);

// The unscrambled lines of a built-in image (a resource ":/FW/<id>"); an
// unknown id gives one empty line.
QStringList LoadBuiltInFirmware(const QString& id);
// One stored line of a built-in image back to its S2 text; without a value
// when a group is not a number or out of range.
std::optional<QString> DecriptaRiga(const QString& stored);
