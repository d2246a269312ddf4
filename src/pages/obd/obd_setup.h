#pragma once

#include "link/ecu_block.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>

struct CoreContext;

// The initialisation reply as the set-up reads it: cut or zero-extended.
inline constexpr int ObdInitReplyLength = 60;
// The reply has room for three unit addresses (bytes 9 to 20).
inline constexpr int ObdMaxUnits = 3;
// A service 01 answer: 42 01 N 0B status, service, PID, A B C D.
inline constexpr int ObdPidAnswerLength = 11;

// Block 12 parameters the set-up writes.
namespace ObdBlock12 {
inline constexpr int Protocol = 1;
inline constexpr int UnitAddress = 14;   // 14..17
inline constexpr int PidSlots = 18;      // 18..25
inline constexpr int PidSlotCount = 8;
inline constexpr int Pid01Slot = 25;
inline constexpr int Group0Bitmap = 84;  // 84..87
}
// Block 19 parameters 20..51: the bitmap of group g at 20 + 4g.
inline constexpr int ObdBlock19Bitmaps = 20;
inline constexpr int ObdBitmapGroups = 8;

struct ObdSetupResult {
    bool success = false;
    // On failure: 1 a link command failed, 3 no unit was accepted.
    quint8 outcome = 0;
    // The accepted unit does not support PID 03.
    bool lacksPid03 = false;
};

// Bytes 9 + 4k .. 12 + 4k of the initialisation reply: unit k's address.
QByteArray obdUnitAddress(const QByteArray& initReply, int unit);
// The units the reply counts, at most the three it can hold.
int obdUnitsToTry(const QByteArray& initReply);
// The bytes an initialisation answer from the bus needs: its head, the unit
// count and the address of every unit that is tried.
int obdInitLayoutLength(const QByteArray& initReply);

// The eight PID slots (block 12 parameters 18..25) from the group-0 bitmap
// A B C D of the accepted unit; PID 01 only when the ECU offers selective
// error cancelling.
std::array<qint32, ObdBlock12::PidSlotCount> obdPidSlots(const QByteArray& bitmap, bool pid01Allowed);

// The second stage of the OBD initialisation, once a protocol has answered:
// asks the answering units for their supported PIDs, accepts the first one
// that supports PID 06 and stores in the ECU the protocol, the unit's
// address, the PID slots and bitmaps (blocks 12 and 19) and the OBD switches
// of blocks 20, 2 and 3. The working copy is the image of block 12 taken
// before the protocol choice; it is changed and written.
ObdSetupResult RunObdSetup(CoreContext& state, const QByteArray& initReply, EcuBlock& block12Copy);
