/*
 * Turns the ECU's installer log into display rows and posts erase requests for it.
 * installerLogRows takes its sequence from installerLogOrder, formats dates and times with
 * LeadingChar, and keeps the real slot number in each row, because the row number is only the
 * display position. An erase must therefore be given the row's slot, not its id. The slot to erase
 * is handed over through the shared CoreContext.
 */
#include "pages/diagnosis/installer_log_viewer.h"

#include "link/installer_log.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "forms/forms.h"

QString LeadingChar(const QString& text, qint32 length, const QString& fill)
{
    // An empty fill has no first character to take, so the text comes back unpadded; "7" at length
    // 2 with fill "0" becomes "07".
    if (text.size() >= length || fill.isEmpty())
        return text;
    return QString(length - text.size(), fill.at(0)) + text;
}

std::array<int, InstallerLogSlots> installerLogOrder(const InstallerLogData& log)
{
    std::array<qint64, InstallerLogSlots> keys {};
    for (int s = 0; s < InstallerLogSlots; ++s) {
        const InstallerLogEntry& e = log.InstallerLog[s];
        keys[s] = e.Type == InstallerLogTypeEmpty ? 0 : InstallerLogOrderKey(e);
    }
    std::array<int, InstallerLogSlots> order {};
    for (int j = 0; j < InstallerLogSlots; ++j) {
        int best = 0;
        // Starts above the -3 of a slot already taken and below the 0 of an empty one; the strict
        // comparison keeps the lowest slot among equal keys.
        qint64 bestKey = -2;
        for (int s = 0; s < InstallerLogSlots; ++s) {
            if (keys[s] > bestKey) {
                bestKey = keys[s];
                best = s;
            }
        }
        order[j] = best;
        keys[best] = -3; // below every key, so each slot is shown once
    }
    return order;
}

std::array<InstallerLogRow, InstallerLogSlots> installerLogRows(const InstallerLogData& log,
                                                                const InstallerLogTypeTexts& texts)
{
    const QString none = QStringLiteral(" --- ");
    const QString zero = QStringLiteral("0");
    std::array<InstallerLogRow, InstallerLogSlots> rows {};
    const std::array<int, InstallerLogSlots> order = installerLogOrder(log);
    for (int j = 0; j < InstallerLogSlots; ++j) {
        InstallerLogRow& row = rows[j];
        row.slot = order[j];
        row.id = QString::number(j);
        const InstallerLogEntry& e = log.InstallerLog[row.slot];
        // A record whose checksum fails is shown like an empty one, though it keeps the place its
        // order key gave it.
        if (e.Type == InstallerLogTypeEmpty || !e.ChecksumValid) {
            row.pcCode = row.date = row.time = none;
            row.type = texts.empty;
            continue;
        }
        row.pcCode = e.PcCode;
        row.date = QString::number(e.Year + 2000) + QLatin1Char('/') + LeadingChar(QString::number(e.Month), 2, zero)
            + QLatin1Char('/') + LeadingChar(QString::number(e.Day), 2, zero);
        row.time = LeadingChar(QString::number(e.Hour), 2, zero) + QLatin1Char(':')
            + LeadingChar(QString::number(e.Minute), 2, zero);
        row.type = e.Type == InstallerLogTypeCalibration ? texts.calibration
            : e.Type == InstallerLogTypeSettings         ? texts.settings
                                                         : texts.other;
    }
    return rows;
}

bool installerLogEraseVisible(qint32 accessLevel) { return accessLevel == AccessLevelFull; }

bool eraseInstallerLogSlot(CoreContext& state, int slot, const ConnectedEcu& madeFrom)
{
    if (state.link.PendingRequest != 0 || !state.session.InstallerLogSupported)
        return false;
    // Set only once no request is pending, so the index of an erase still waiting is not
    // overwritten.
    state.installerLog.InstallerLogEraseIndex = slot;
    return PostRequest(state.link, *state.forms.FrmUpdate, REQ_ERASE_INSTALLER_LOG, true, madeFrom);
}
