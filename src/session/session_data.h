#pragma once

#include <QtGlobal>

// Program-wide data of the session engine: connection state and flags.
struct SessionData {
    // 0 connecting, 2 online, 3 executing a request, 4 offline, 5 closing,
    // 6 firmware update, 7 automatic calibration (1 is unused).
    qint32 SessionState = 0;

    // Flags are raised with 1 and lowered by the session tick when it acts.
    quint8 ConnectRequested = 0;
    quint8 LinkLost = 0;
    quint8 ExitRequested = 0; // never lowered
};
