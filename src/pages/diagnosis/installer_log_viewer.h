#pragma once

#include "link/ecu_identity.h"
#include "link/installer_log_data.h"

#include <QString>

#include <array>

struct CoreContext;

// The viewer's four type texts, from "[FrmDatiInst]" +1..+4.
struct InstallerLogTypeTexts {
    QString calibration; // type 1
    QString settings;    // type 0
    QString empty;
    QString other;
};

// One shown row of the installer-log viewer.
struct InstallerLogRow {
    int slot = 0;
    QString id, pcCode, date, time, type;
    bool operator==(const InstallerLogRow&) const = default;
};

// The text padded in front with the first character of fill up to length.
QString LeadingChar(const QString& text, qint32 length, const QString& fill);
// The slots newest first; empty slots after every record, lowest slot first among equals.
std::array<int, InstallerLogSlots> installerLogOrder(const InstallerLogData& log);
std::array<InstallerLogRow, InstallerLogSlots> installerLogRows(const InstallerLogData& log,
                                                                const InstallerLogTypeTexts& texts);
// The erase buttons show only at the highest level.
bool installerLogEraseVisible(qint32 accessLevel);
// An erase click: slot 0..7, or -1 for all; posts request 48. False (nothing
// changed) while a request is pending or the ECU keeps no log. Made from the
// log the viewer shows, read with `madeFrom`.
bool eraseInstallerLogSlot(CoreContext& state, int slot, const ConnectedEcu& madeFrom);
