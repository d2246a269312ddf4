#pragma once

#include <QByteArray>

#include <array>
#include <functional>

// Lengths of the adaptive map tables and lock bits as the ECU keeps them.
inline constexpr int AdaptiveTableLength = 240;
inline constexpr int AdaptiveTableHalf = 120;
inline constexpr int AdaptiveLockBitsLength = 30;
// Every OBD table read and every adaptive half read answers with this many bytes.
inline constexpr int EcuTableReplyLength = 127;
// The OBD result table's zero write carries this many bytes.
inline constexpr int ObdResultTableLength = 120;

// Indices of FirmwareFeatures.
inline constexpr int FirmwareFeatureEuro6 = 0;      // "[EURO6]"
inline constexpr int FirmwareFeatureCancErrSel = 1; // "[CANC_ERR_SEL]"

// The OBD learned tables and the adaptive map tables with their lock bits.
// An empty text means the table is not known.
struct EcuTablesData {
    // Whole reply frames, from the lead byte 0x42 to the checksum.
    QByteArray ObdPetrolSamples;  // "[TBenz]"
    QByteArray ObdGasSamples;     // "[TGas]"
    QByteArray ObdResultMap;      // "[TRisult]"
    QByteArray ObdHistogram;      // "[TIsto]"

    // Bare bytes: 240 per table, 30 lock bytes.
    QByteArray AdaptivePetrolSamples; // "[TBenzExt]"
    QByteArray AdaptiveGasSamples;    // "[TGasExt]"
    QByteArray AdaptiveResultMap;     // "[TRisultExt]"
    QByteArray AdaptiveHistogram;     // "[TIstoExt]"
    QByteArray AdaptiveLockBits;      // "[BitBloccaMappa]"

    // Firmware features of the connected ECU, set at each connection.
    std::array<bool, 2> FirmwareFeatures {};

    // Blanks the OBD mini-window's bars after the petrol samples were reset
    // (its Sbiancante). The OBD pages install it; until then nothing happens.
    std::function<void()> SbiancanteObdMobile;
};
