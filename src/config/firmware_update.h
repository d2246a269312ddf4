#pragma once

#include "config/firmware_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

struct CoreContext;

// Texts of the firmware page, as offsets from its dictionary marker.
namespace FirmwareText {
inline constexpr int Update = 1;
inline constexpr int StepSaving = 8;
inline constexpr int StepBoot = 9;
inline constexpr int StepErase = 10;
inline constexpr int StepWrite = 11;
inline constexpr int StepRestart = 12;
inline constexpr int StepRestore = 13;
inline constexpr int PressLeadIn = 14;
inline constexpr int LinkFailure = 15;
inline constexpr int FlashFailure = 17;
inline constexpr int RestoreFailure = 19;
inline constexpr int Success = 21;
inline constexpr int OlderDate = 22;
inline constexpr int SameFirmware = 23;
// The page's own copies of two absolute entries that carry other texts.
inline constexpr int UnusableImage = 24;
inline constexpr int NewerDate = 25;
inline constexpr int UpdateDue = 26;
inline constexpr int OldHardwareFirst = 29;
inline constexpr int OlderProgram = 30;
inline constexpr int OldHardwareLast = 31;
// Where a failed run left the ECU and its configuration; "{0}" stands for
// the temporary configuration file's name.
inline constexpr int EcuUnchanged = 32;
inline constexpr int EcuUnchangedObdOff = 33;
inline constexpr int EcuMaybeInBootLoader = 34;
inline constexpr int EcuNewFirmwareKept = 35;
inline constexpr int EcuNewFirmware = 36;
// Asked before the boot entry of an ECU without application firmware.
inline constexpr int LoadSavedConfiguration = 37;
// Asked before saving over a configuration an earlier run did not load back.
inline constexpr int LoadEarlierConfiguration = 38;
inline constexpr int EcuUnchangedEarlierKept = 39;
inline constexpr int EcuMaybeInBootLoaderNothingSaved = 40;
// Why a control that would reach the ECU does nothing while the update runs.
inline constexpr int UpdateUnderWay = 41;
// "{0}" stands for the refused file's name.
inline constexpr int DamagedImageFile = 42;
}

// Absolute dictionary entry shown when the engine is not stopped.
inline constexpr int EngineRunningEntry = 38;

// What the firmware page shows after comparing the ECU's identification with
// the program's image; an empty optional leaves that control as it is.
struct FirmwarePageView {
    QString ecuVersion;
    QString imageVersion;
    std::optional<QString> message;
    std::optional<bool> updateEnabled;
    bool okAndCancelDisabled = false;
    bool oldProgramEnabled = false;
    // Both parameter bars; the changeover panel is then disabled too.
    std::optional<bool> barsEnabled;
};

struct FirmwareComparisonInput {
    QByteArray ecuId;
    QByteArray imageId;
    QByteArray faultVersionId;
    bool secondGenHw5Firmware = true;
    qint32 accessLevel = 0;
    qint32 sessionState = 0;
    // The file the image load refused, if any.
    QString refusedImagePath;
    // The last update's outcome, said before a damaged file is named.
    QString lastUpdateOutcome;
};

// The page's comparison. No usable image identity (36 "0" or all 0xFF) or no
// ECU identification: "---", and no image version; a file the image load
// refused is named as damaged instead. Offline nothing may be flashed, so the update
// stays off and the bars untouched; during an update (state 6) the buttons
// and message stay as they are, since Cancel is the only way out. `text`
// gives the page text at a marker offset.
FirmwarePageView CompareFirmwareForPage(const FirmwareComparisonInput& input,
                                        const std::function<QString(int)>& text);

// True when the identity names no image: 36 "0", all 0xFF, or empty.
bool IsUnusableImageId(const QByteArray& id);

// Whether the older-program button is shown: first edition, generation not 2.
bool OlderProgramButtonVisible(bool firstEdition, qint32 hardwareGeneration);

// Compares for page 13 and applies the result to the page and the bars.
void ShowFirmwareComparison(CoreContext& state, const QByteArray& ecuId, const QByteArray& imageId);

// The engine-stopped precheck: with the key off and no engine speed, link
// mode 2; true when that command succeeded. Otherwise the engine-running
// text, or the communication error box when block 1 is not whole.
bool PrepareFirmwareUpdate(CoreContext& state);

// The S2 addresses of image lines (characters 5..10), in order; one empty
// text when there is none.
QStringList FlashAddressesOfLines(const QStringList& lines);
// The same for the image of the connected generation (its file, else the
// built-in image).
QStringList CaricaAdrFlash(CoreContext& state);
// Marks the regions holding an address; false when an address is empty or
// not hex, or when no region holds any.
bool MarkFlashRegions(const QStringList& addresses, const FlashRegionTable& regions);

// The 137-byte flash write frame for the block at `address`, or empty when
// the block is blank (all 0xFF). Bytes beyond the image count as 0xFF.
QByteArray BuildFlashWriteFrame(const FirmwareData& firmware, std::int64_t address);

// Sends the write frame of every non-blank block of the image, in order,
// each acknowledged within PipeTimeout; afterBlock gets each block's offset.
// False at the first block not acknowledged.
bool WriteFirmwareBlocks(CoreContext& state, const std::function<void(std::int64_t offset)>& afterBlock);

enum class UpdateOutcome { Success, LinkFailure, FlashFailure, RestoreFailure };

// A text of the firmware page, "{0}" given the temporary configuration
// file's name.
QString FirmwarePageText(CoreContext& state, int entry);

// The page's message after a run: success, or the failure's two lines and
// then `where` (a FirmwareText entry) the run left the ECU and its
// configuration; a run the installer stopped shows only `where`.
QString FirmwareOutcomeMessage(UpdateOutcome outcome, int where, const std::function<QString(int)>& text);

// The whole update, run inside the OK click with state 6 set and the
// display tick stopped. It writes only the image whose identity the page
// compared, and only after checking it; shows progress and the outcome on
// the page.
UpdateOutcome RunFirmwareUpdate(CoreContext& state);

// Says, for a control the update holds still, that the update is under way.
// The box waits for no answer, so the update goes on behind it.
void SayFirmwareUpdateUnderWay(CoreContext& state);
