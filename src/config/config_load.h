#pragma once

#include "config/config_adapt.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct LinkContext;
struct CoreContext;

// One step of a load: an ECU frame, or one of the reset transactions.
struct LoadStep {
    quint8 command = 0;
    QByteArray data;
    int (*reset)(LinkContext&) = nullptr;
};

// Request codes the load serves.
inline constexpr qint32 LoadMapRequest = 17;
inline constexpr qint32 LoadWholeRequest = 18;
inline constexpr qint32 LoadCompensationRequest = 53;

// Reads, adapts and frames the whole file for the request code: the steps
// of the load in sending order, before the ECU is touched. Nothing, with the
// reason, when the file cannot be read, a key stands on its last line, a
// section the adaptation needs is missing or malformed, or a frame would not
// fit. Memory is not changed (the load itself puts block 12 in place).
struct PreparedLoad {
    QList<LoadStep> steps;
    AdaptedSections adapted;
};
std::optional<PreparedLoad> PrepareConfigurationLoad(CoreContext& state, const QString& path, qint32 request,
                                                     bool installerLog, QString* error = nullptr);

// How a load ended: written and stored; refused with its message (a file
// of another family, or one that cannot be used as it stands: nothing sent);
// failed in an exchange before any of the file's frames was written; cut after
// one was, so that the ECU may hold part of the file.
enum class LoadOutcome { Loaded, Refused, Failed, Cut };

// Hides the busy banner and shows why the file was not loaded.
void RefuseConfigurationFile(CoreContext& state, const QString& text);
// The text of that box for a file that cannot be used as it stands.
QString UnusableConfigurationText(const CoreContext& state);

// The caption a page staged with the file it posted (CaptionOnLoad) becomes
// CaptionSuffix when that file was loaded; a refused or failed load, or the
// load of another file, drops it. True when CaptionSuffix was taken. The ECU
// load below settles it itself; the offline load leaves it to its caller.
bool SettleLoadedFileCaption(CoreContext& state, const QString& path, bool loaded);

// Refuses a whole configuration the family check turned down: with the
// family's message, or as damaged when the file names no firmware at all.
void RefuseOtherFamilyFile(CoreContext& state, const QString& path);

// Writes the configuration file into the connected ECU for the request
// pending (17 map and axes, 18 everything, 53 compensation vectors), then
// stores it. The file is read and adapted before anything is sent; an ECU on
// gas runs on petrol for the load and goes back to gas after it. True when
// everything succeeded, and also when the file was refused (after its
// message; nothing sent): a damaged file (cut inside a line, or with a hex
// section that cannot be used as it stands, sent or not), a file of another
// family, or one without a section the load needs. False
// when an exchange failed or the ECU refused a frame (the ECU then stays on
// petrol, nothing is stored; Cut when some of the file was written). The link
// mode and the normal reply time-out are given back on every way out.
LoadOutcome LoadConfigurationFile(CoreContext& state, const QString& path, bool installerLog);
// The same for the load `request` names, with none pending: the firmware
// update's restore, which serves no request of the mailbox.
LoadOutcome LoadConfigurationFileAs(CoreContext& state, const QString& path, bool installerLog, qint32 request);
inline bool LoadConfigurationFileToEcu(CoreContext& state, const QString& path, bool installerLog)
{
    const LoadOutcome outcome = LoadConfigurationFile(state, path, installerLog);
    return outcome == LoadOutcome::Loaded || outcome == LoadOutcome::Refused;
}
