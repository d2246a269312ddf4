#pragma once

#include "link/ecu_block.h"
#include "link/param_patch.h"
#include "pages/changeover/settings_edits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The strategy page's logic without widgets: its lists, defaults, the plan of
// a refresh, the result of every edit and the live lamps.

// Every combo of the page, in one order shared by the lists and the plan.
enum class StrategyCombo : int {
    GiriDa0,
    GiriDa1,
    GiriFine0,
    GiriFine1,
    TempoInjBen0,
    TempoInjBen1,
    ValoreContr,
    TempoMortoBenz,
    TempoMortoGas,
    SwtchIsteresi,
    MinOnInjGasExit,
    SolSwitchBInjGas,
    GiriMinimo,
    GiriA,
    NumIniettateRientro,
    MonoFuel,
    MaxDutyEnter,
    MaxDutyTime,
    MaxDutyIsteresi,
    MaxPIsteresiRpm,
    MaxPIsteresiTinj,
};
inline constexpr int StrategyComboCount = 21;
inline constexpr int comboSlot(StrategyCombo c) { return static_cast<int>(c); }

using StrategyLists = std::array<QStringList, StrategyComboCount>;

// A list item's number as the lists are written (the given decimal
// separator); nothing for a text that is no number.
std::optional<double> strategyItemNumber(const QString& text, const QString& decimalSeparator);

// ---- Defaults ----------------------------------------------------------

struct StrategyDefaults {
    std::array<qint32, 3> MaxPowerDefaults {50, 90, 39}; // bytes 8, 0, 9
    std::array<qint32, 3> ContribDefaults {20, 50, 31};
    qint32 TDeadBMin = 0;
    qint32 TDeadBMax = 48;
};

// The built-in defaults, replaced by the last occurrence of each key whose
// lines are whole numbers 0..255 (a key with a bad or missing line keeps the
// values before it).
StrategyDefaults SettaDeffoInit(const QStringList& lines);

// ---- Lists ---------------------------------------------------------------

struct StrategyListFill {
    // Lists the configuration filled; the others keep their content.
    std::array<std::optional<QStringList>, StrategyComboCount> lists {};
    // How many times the error box is due.
    int errors = 0;
};

// Fills the lists from the configuration keys; the last occurrence of a key
// wins, a value line beyond the last line fills nothing and counts an error
// per control, a millisecond item that is no number stops that control's
// list there and counts an error.
StrategyListFill RiempiCmbSwtch(const QStringList& lines, const QString& decimalSeparator);

// The fixed lists: two dictionary texts (entry 19, then 18) for the two on/off
// lists, and the three numeric steps.
void fillFixedStrategyLists(StrategyLists& lists, const QString& entry19, const QString& entry18);

// ---- Refresh -------------------------------------------------------------

struct ComboRefresh {
    int index = -1;                // the selection, -1 none
    std::optional<QString> text;   // an editable combo's text when nothing matches
    std::optional<bool> enabled;   // nothing = left as it is
};

struct OptionGroupRefresh {
    int on = -1;                   // the marked button, -1 none
    bool middleEnabled = true;     // buttons 1 and 2
    bool noticeVisible = false;
};

struct StrategyRefreshInput {
    QByteArray descriptor;         // 16 bytes as last read
    const QList<EcuBlock>* blocks = nullptr;
    qint32 accessLevel = 0;
    QString decimalSeparator = QStringLiteral(".");
    std::optional<quint8> defaultPetrolDeadTime; // from the default file
    bool advancedVisible = false;
    std::array<QString, 3> sequenceModeTexts;    // "[FrmSeqInj]" + 5, + 6, + 7
    QString strNormale;
    QString strAnticipata;
};

struct StrategyRefreshPlan {
    std::array<ComboRefresh, StrategyComboCount> combos {};
    OptionGroupRefresh high;
    OptionGroupRefresh low;
    std::optional<bool> petrolDeadTimeEnabled; // CmbTempoMortoBenz, CmdTDeadB, LblTDeadB
    bool maxPowerRangeVisible = true;
    bool contribRangeVisible = false;
    bool contribDaVisible = true;
    bool contribAVisible = false;
    bool giriFine0Visible = false;
    bool giriFine1Visible = false;
    int frontSet = 0;
    QString tDeadBCaption;         // empty without a default byte
    QString sequenceCaption;
    bool advancedToFront = false;
};

// Which items the refresh selects and what every control shows; posts nothing.
StrategyRefreshPlan planStrategyRefresh(const StrategyLists& lists, const StrategyRefreshInput& input);

// The descriptor byte 1 of the default preset's "[BLK_5]" line: its
// characters 13 and 14; nothing when the line is short or no hex.
std::optional<quint8> petrolDeadTimeFromBlk5(const QString& line);
// The same read from the CNG or LPG default file.
std::optional<quint8> defaultPetrolDeadTime(const QString& lpgPath, const QString& cngPath, bool cng);

// ---- Edits -----------------------------------------------------------------

enum class StrategyTarget { None, Descriptor, Block2, Block3, Block15 };

struct StrategyEdit {
    StrategyTarget target = StrategyTarget::None; // None: nothing is posted
    QByteArray descriptor;         // the working copy to write (Descriptor)
    ParamPatch patch;              // the one record (Block2, Block3, Block15)
    bool beep = false;
    qint32 request() const;
    // The record on its block; nothing for the descriptor and a refusal.
    QList<BlockPatches> writes() const;
};

// The descriptor combos; a value that does not fit its byte is refused with
// the beep.
StrategyEdit editGiriFine(const QByteArray& descriptor, const QString& item, const QString& sep);
StrategyEdit editGiriDa(const QByteArray& descriptor, const QString& item, const QString& sep);
StrategyEdit editGiriMinimo(const QByteArray& descriptor, const QString& item, const QString& sep);
StrategyEdit editGiriA(const QByteArray& descriptor, const QString& item, const QString& sep);
StrategyEdit editTempoInjBen(const QByteArray& descriptor, const QString& item, const QString& sep);
StrategyEdit editValoreContr(const QByteArray& descriptor, const QString& item, const QString& sep);
StrategyEdit editTempoMortoBenz(const QByteArray& descriptor, const QString& item, const QString& sep);

StrategyEdit editOptionLow(const QByteArray& descriptor, int index);
StrategyEdit editOptionHigh(const QByteArray& descriptor, int index, const StrategyDefaults& defaults);
// 0 one step up, 1 one step down, other: the default byte (nothing without it).
StrategyEdit editTDeadB(const QByteArray& descriptor, int index, const StrategyDefaults& defaults,
                        std::optional<quint8> defaultByte);

struct MinOnFloor {
    bool euro6 = false;
    qint32 param36 = 0;           // block 3 parameter 36
    qint32 pedestal = 0;          // MinInjectionPedestal
};
StrategyEdit editMinOnInjGasExit(const QString& item, const QString& sep, const MinOnFloor& floor);
StrategyEdit editMonoFuel(int listIndex);
// CmbSwtchIsteresi (34) and cmbSOL_SwitchB_InjGas (55): rounded, halves to even.
StrategyEdit editBlock3Rounded(const QString& item, const QString& sep, qint32 param);
// The numeric block-15 lists: the whole number of the item.
StrategyEdit editBlock15Number(const QString& item, const QString& sep, qint32 param);
StrategyEdit editMaxDutyEnter(int listIndex);
StrategyEdit editTempoMortoGas(const QString& item, const QString& sep);

// ---- Lamps -----------------------------------------------------------------

struct StrategyLamp {
    bool shown = false;
    bool green = false;
};
std::array<StrategyLamp, 4> strategyLamps(quint8 byte15, const QList<EcuBlock>& blocks);

// Whether the ECU is set up for CNG: block 3's fuel bit (parameter 33, 0x20).
bool cngSystem(const QList<EcuBlock>& blocks);
inline constexpr quint32 LampGreen = 0x80FF80; // 0xBBGGRR
inline constexpr quint32 LampGrey = 0xC0C0C0;
