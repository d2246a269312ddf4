#pragma once

#include "pages/changeover/changeover_page.h"
#include "startup/config_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The injector, heating, service, monofuel and hidden-panel settings of the
// changeover page: their edits and how the refresh shows them.

// ---- Injector type ---------------------------------------------------------

// The type's five block-3 values and its block-15 value, request 57; nothing
// for an id without a record. Its minimum on-time is written as it is.
ChangeoverEdit editTipoInj(const QList<TypeRecord>& injectorTypes, qint32 id);
// The item showing the stored type; nothing when no item has its id.
std::optional<int> injectorTypeSelection(const QList<qint32>& comboIds, const QList<EcuBlock>& blocks);
// With the key on (block 1 value 37 bit 0) a new type is asked for first.
bool injectorTypeChangeAsks(const QList<EcuBlock>& blocks);

// ---- Minimum on-time and heating -------------------------------------------

// The item in ms to block 3 value 36 in us cut down to a multiple of 8, and
// with the Euro-6 feature the same plus the pedestal into value 54.
ChangeoverEdit editMinOn(const QString& item, const ChangeoverEditInput& input, bool euro6, qint32 pedestalUs);
// Item 0 is off (127), any other its number; block 15 value 71.
ChangeoverEdit editRiscaInj(int index, const QString& item, const ChangeoverEditInput& input);

// The heater pair: the chosen temperature with the other list's (its stored
// value when that list shows nothing); an inverted pair moves the other one
// 5 apart.
ChangeoverEdit editHeaterTemperature(bool switchIn, const QString& chosen, std::optional<QString> other,
                                     const ChangeoverEditInput& input);

inline constexpr qint32 HeatingOff = 127;
inline constexpr quint32 HeatingLampOn = 0x80FF80;  // 0xBBGGRR
inline constexpr quint32 HeatingLampOff = 0xE0E0E0;
// The lamp colour from block 1 value 37 bit 7.
quint32 heatingLampColour(const QList<EcuBlock>& blocks);

// ---- Services ----------------------------------------------------------------

// Item 1 the services bit, item 2 the heater bit, item 0 neither; block 15
// value 33 is reset by every choice.
ChangeoverEdit editServizi(int index);
// The item the two bits show: -1 for both, or the heater without its item.
int servicesSelection(qint32 block3Value33, qint32 block2Value5, int itemCount);

// ---- Monofuel, emergency start, configuration id --------------------------------

ChangeoverEdit editMonoFuelBit(int index);
ChangeoverEdit editEmergenza(int index);
// The items the two bits show, 1 for a set bit (monofuel: block 2 value 2
// 0x80; emergency start: block 3 value 50 0x04); nothing while not read.
std::optional<int> monoFuelSelection(const QList<EcuBlock>& blocks);
std::optional<int> emergencySelection(const QList<EcuBlock>& blocks);
// The fuel item block 3 value 33 shows: 1 for CNG (0x20), 0 for LPG.
std::optional<int> fuelSelection(const QList<EcuBlock>& blocks);
// The id of the item; one below 0 keeps the stored id.
ChangeoverEdit editConfSistemaId(const QString& item, const ChangeoverEditInput& input);

// ---- Hidden bit panels --------------------------------------------------------

struct BitPanel {
    int block;           // 2 or 3
    int param;
    QList<int> bits;     // the bit of each box
};
// Check3, Check5, Check2 and Check4.
const std::array<BitPanel, 4>& bitPanels();
// One box ticked or cleared: its one bit, request 27 for block 2, 7 for block 3.
ChangeoverEdit editBitBox(const BitPanel& panel, int box, bool ticked);
// The boxes' states; nothing when the value is not loaded.
std::optional<QList<bool>> bitBoxStates(const QList<EcuBlock>& blocks, const BitPanel& panel);
