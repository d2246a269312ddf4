#pragma once

#include "link/ecu_block.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

struct LinkContext;

// The sections a load reads, by key; a key the file lacks is absent.
using LoadSections = QHash<QString, QString>;

// The keys the load reads (every other line of a file is skipped).
const QStringList& LoaderSectionKeys();

// The loader's sections out of the file's lines, read from the first line to
// the last: a key line makes the next line its value (that line is then no
// key), and a later occurrence replaces an earlier one. Nothing, with the
// reason, when a key stands on the last line.
std::optional<LoadSections> ParseLoadSections(const QStringList& lines, QString* error = nullptr);
// The same for a file; nothing when it cannot be read.
std::optional<LoadSections> ReadLoadSections(const QString& path, QString* error = nullptr);

// The data of a framed section: the line less its five head bytes and its
// checksum; nothing when the line is shorter than those six bytes.
std::optional<QByteArray> sectionFrameData(const QString& line);

// What the adaptation hands to the load besides the rewritten sections.
struct AdaptedSections {
    QByteArray block2Data;                // the 0x10 frame's data
    QByteArray block3Data;                // the 0x11 frame's data
    std::optional<QByteArray> block15Data; // the 0x6F frame's data; none without "[BLK_6]"
    std::optional<QByteArray> obdData;     // the 0x45 frame's data; none without "[OBD_DATA]"
    bool sendMultiAir = false;
    bool adaptiveBit = false;              // block 2 data byte 2 bit 0x04 of the file
    bool block2Mark = false;               // block 2 data byte 7 bit 0x20 of the file
    // The file's OBD block of an early firmware, decoded by the ECU's layout
    // with the slowing fields set; the load puts it into the block table.
    std::optional<EcuBlock> block12;
};

// Fits the sections read from the file at path to the connected ECU: converts
// an older file with the values of the default preset, fills the newer
// parameters, fits a preset to the ECU's cylinders and prepares the frame
// data of blocks 2, 3, 15 and 12. Nothing, with the reason, when a section it
// needs is missing or too short, or the file's firmware date cannot be read;
// the block table is not changed.
std::optional<AdaptedSections> AdaptSectionsToEcu(LinkContext& state, const QString& path, LoadSections& sections,
                                                  QString* error = nullptr);
