#pragma once

#include "link/ecu_identity.h"

// The injection-sequence window's rules, headless: the channel combos and
// texts, the duplicate warning, the reset records, the engine conditions,
// the injector check, the strategy note and the acquisition notice.

#include "link/param_patch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct CoreContext;
class FRM_VEPGestioneOps;
class FRM_VEPCommutazioneOps;

inline constexpr int SequenceChannels = 8;

// Dictionary entries after the window's marker.
namespace SequenceEntry {
inline constexpr int ColumnTitle = 1;
inline constexpr int SequencePrefix = 2;
inline constexpr int Acquire = 3;
inline constexpr int ConditionsNotMet = 4;
inline constexpr int ModeOne = 5;
inline constexpr int ModeTwo = 6;
inline constexpr int ModeOther = 7;
inline constexpr int Reset = 8;
inline constexpr int Advanced = 9;
inline constexpr int InjectorNotUsable = 12;
inline constexpr int StrategyNote = 13;
inline constexpr int AcquisitionNotice = 16;
inline constexpr int Impossible = 17;
inline constexpr int DuplicateFirst = 18;
inline constexpr int DuplicateSecond = 19;
}

inline const QString BeyondListText = QStringLiteral(" - - ");

// The window's dictionary text `entry` after its marker, in the current language.
QString sequenceText(const CoreContext& state, int entry);

// One channel's combo: visible below the cylinder count; either an item
// selected or the text shown for an output beyond the list.
struct SequenceChannelView {
    bool visible = false;
    int selected = -1; // -1: `text` is shown instead
    QString text;
};
struct SequenceView {
    QStringList items; // "1" .. "n"
    std::array<SequenceChannelView, SequenceChannels> channels;
    QString outputs;  // the channel line, CR LF, the output line
    QString sequence; // prefix, blank, mode text, CR LF, the acquired order
    bool advanced = false;
};
SequenceView sequenceView(const CoreContext& state);

// Whether two visible combos show the same text.
bool channelsDuplicated(const QStringList& visibleTexts);
// The identity map for every channel, whatever the cylinder count.
QList<ParamPatch> identitySequencePatches();
// The engine runs on petrol at 200 rpm or more with the live status flag set.
bool sequenceEngineReady(const CoreContext& state);
// Whether an injector below the cylinder count is not usable (state 0 or
// 4); no cylinder counts as not usable.
bool injectorNotUsable(const CoreContext& state);

struct StrategyNoteCaptions {
    QString frame;
    QString option;
};
// The strategy the acquisition does not allow, from byte 15 of the
// descriptor, below access level 4420.
std::optional<StrategyNoteCaptions> strategyNote(quint8 strategyByte, qint32 accessLevel,
                                                 const FRM_VEPGestioneOps& strategyPage);
// The settings the installer must know of before an acquisition, one line
// each ending in CR LF; empty when none applies.
QString acquisitionNoticeLines(const CoreContext& state, const FRM_VEPCommutazioneOps& changeoverPage);

// The window's width in twips: the left column only below access level 4386.
double sequenceWindowWidth(qint32 accessLevel, double shapeLeft, double shapeWidth);

// The click handlers' rules; each returns whether a request was posted,
// made from the values of `madeFrom`: what the window showed at the click
// (their boxes pump events).
// A hand setting of channel `channel` to item `item`; `visibleTexts` are the
// texts of the visible combos, for the duplicate warning.
bool SetSequenceChannel(CoreContext& state, int channel, int item, const QStringList& visibleTexts,
                        ConnectedEcu madeFrom);
bool ResetSequence(CoreContext& state, ConnectedEcu madeFrom);
bool AcquireSequence(CoreContext& state, ConnectedEcu madeFrom);
