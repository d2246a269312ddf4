#pragma once

#include "link/param_patch.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// Block 17 holds eight records of 15 bytes.
inline constexpr int InstallerLogSlots = 8;
inline constexpr int InstallerLogRecordLength = 15;
inline constexpr int InstallerLogBlockLength = InstallerLogSlots * InstallerLogRecordLength; // 120
inline constexpr int InstallerLogPcCodeLength = 8;

// Record types.
inline constexpr std::int32_t InstallerLogTypeSettings = 0;
inline constexpr std::int32_t InstallerLogTypeCalibration = 1;
inline constexpr std::int32_t InstallerLogTypeEmpty = 255;

// One record of the log in memory.
struct InstallerLogEntry {
    QString PcCode; // 8 characters
    std::int32_t Year = 0; // years since 2000
    std::int32_t Month = 0;
    std::int32_t Day = 0;
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Type = 0;
    bool ChecksumValid = false;
    bool operator==(const InstallerLogEntry&) const = default;
};

// The installer log kept in the ECU and the PC code of this computer.
struct InstallerLogData {
    // Three letters and five digits, derived once at start.
    QString PcCode;
    // The slot the viewer's erase buttons chose: 0..7 one slot, else all.
    std::int32_t InstallerLogEraseIndex = -1;

    // Slot r mirrors record r of block 17.
    std::array<InstallerLogEntry, InstallerLogSlots> InstallerLog {};

    // The patch list of block 17. Only the installer log fills it: encoding
    // replaces it with one patch per byte of the block.
    QList<ParamPatch> Block17Patches = emptyPatchList();
};
