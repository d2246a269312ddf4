#pragma once

#include "link/ecu_block.h"

class SerialDeviceSource;
class SessionHooks;

#include <QString>
#include <QtGlobal>

#include <array>

// SessionState values.
namespace SessionStates {
inline constexpr qint32 Connecting = 0;
inline constexpr qint32 Online = 2;
inline constexpr qint32 Executing = 3;
inline constexpr qint32 Offline = 4;
inline constexpr qint32 Closing = 5;
inline constexpr qint32 FirmwareUpdate = 6;
inline constexpr qint32 Calibration = 7;
}

// Hardware generations of the ECU.
namespace HardwareGenerations {
inline constexpr qint32 Hw3 = 0;
inline constexpr qint32 Hw5 = 1;
inline constexpr qint32 P48 = 2;
}

inline constexpr int GuidedTestCount = 14;

// Program-wide data of the session engine: connection state, the one-shot
// flags other parts raise for the session tick, and what a connection finds
// out about the ECU.
struct SessionData {
    SessionData() = default;
    SessionData(const SessionData&) = delete;
    SessionData& operator=(const SessionData&) = delete;

    // 0 connecting, 2 online, 3 executing a request, 4 offline, 5 closing,
    // 6 firmware update, 7 automatic calibration (1 is unused).
    qint32 SessionState = SessionStates::Connecting;

    // Flags are raised with 1 and lowered by the session tick when it acts.
    quint8 ConnectRequested = 0;
    quint8 LinkLost = 0;
    quint8 ExitRequested = 0; // never lowered
    // Raised by a link time-out, never lowered: the program closes after it,
    // and every later link command would only wait out its windows and show
    // the time-out box again, so none is sent.
    quint8 LinkTimedOut = 0;
    quint8 AutoCalStartRequested = 0;
    quint8 FirmwareUpdatePhase = 0; // 1 start, 2 done
    quint8 LoggerOpenRequest = 0;
    QString LoggerFileToOpen; // the trace the logger page shows
    // The start routine raises it; a complete download lowers it, so only a
    // loss of the link before the first connection loads the default preset.
    quint8 OfflineDefaultsPending = 0;
    // -1.0 when a calibration was cut short by a lost link.
    double AutoCalInterrupted = 0.0;

    // Raised while a connection runs, from its search's start until the end
    // of its completion banner: the values held are the lost ECU's and belong
    // to no connected one, or the views are being redrawn from the ECU read,
    // so the grids take no edit.
    bool SearchingForEcu = false;

    // Re-entry guard of the session tick: its waits pump events, so the
    // timer can fire again while a tick is still running.
    quint8 Timer1Busy = 0;

    // Appended to the main window's caption (a loaded file's name).
    QString CaptionSuffix;
    // The caption a page gives the file it posted for loading: it becomes
    // CaptionSuffix only once the load has taken that file, so a refused
    // file never names the window.
    struct FileCaption {
        QString path;
        QString suffix;
        // Gives the staged suffix to `captionSuffix` when `path` is the file
        // staged and `done` (loaded or saved); drops the staging either way.
        // True when the suffix was given.
        bool settle(const QString& donePath, bool done, QString& captionSuffix)
        {
            const bool taken = done && !path.isEmpty() && path == donePath;
            if (taken)
                captionSuffix = suffix;
            *this = {};
            return taken;
        }
    };
    FileCaption CaptionOnLoad;
    // The same for the file a page posted for saving: a file that could not
    // be saved never names the window.
    FileCaption CaptionOnSave;
    // The configuration file requests 17, 18, 53 and 38 read.
    QString ConfigFileToLoad;

    // The changeover page's staged copy of block 3; refreshed from block 3
    // whenever the link is lost and after every offline request.
    EcuBlock Block3Edit;

    // Position of the live polling in its six-tick cycle.
    quint8 PollCounter = 0;
    // -1 while the scan-tool window is loaded; the polling then reads the
    // PID values too.
    qint16 ScanToolOpen = 0;

    // The settings page shows its port-list error once per connection.
    bool PortListErrorShown = false;
    // Where the port list comes from; the system's serial devices when null.
    SerialDeviceSource* SerialDevices = nullptr;

    // Set at each connection from the identification.
    qint32 HardwareGeneration = HardwareGenerations::P48;
    bool NewHw3Firmware = true;
    bool InstallerLogSupported = true;
    bool SecondGenHw5Firmware = true;
    // The program's own firmware image differs from the ECU's by date.
    bool FirmwareDateDiffers = false;
    bool LowPressureConfiguration = false;
    // Load step of one row of the adaptive tables, 64 or 128.
    qint32 LoadBandWidth = 64;
    // Rows of the guided diagnosis page (picture index 0..3); every complete
    // download sets them to 2.
    std::array<quint8, GuidedTestCount> GuidedTestStates {};
    // Times the local block-15 image was replaced whole: by a complete
    // download (the ECU's own values) or by a configuration file opened
    // offline, so what was written only to the image before is gone.
    quint32 ExtendedSettingsReplaced = 0;

    // Where the parts of other areas plug into the tick: the program state's
    // own, or a test's.
    SessionHooks* Hooks = nullptr;
};
