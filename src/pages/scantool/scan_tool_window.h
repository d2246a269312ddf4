#pragma once

#include "link/ecu_identity.h"
#include "link/param_patch.h"
#include "pages/scantool/pid_dictionary.h"
#include "pages/scantool/scan_grid.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>

struct EcuBlock;

// The rules of the scan-tool window that need no widgets.

namespace ScanViewId {
inline constexpr qint32 Selection = 1;
inline constexpr qint32 Pid = 2;
inline constexpr qint32 Freeze = 3;
inline constexpr qint32 Errors = 4;
inline constexpr qint32 Vin = 5;
inline constexpr qint32 Hide = 6;
}

enum class ScanMark { Grid, Target, Freeze, Errors, Hide, ClearThroughBlock2, ClearThroughService, Vin };
inline constexpr int ScanMarkCount = 8;

// The buttons' marks: a wanted request each.
struct ScanMarks {
    bool grid = false;   // the monitored selection changed
    bool target = false; // new target and priority values
    bool freeze = false;
    bool errors = false;
    bool hide = false;
    int clearMil = 0; // 1 through the OBD service, 2 through block 2
    bool vin = false;
    // The values each changing mark was made from, kept from the moment of
    // the click to the post: a mark left across a reconnection stays the
    // lost ECU's.
    std::array<ConnectedEcu, ScanMarkCount> madeFrom {};
};

struct ScanDispatch {
    ScanMark mark;
    qint32 request;
    bool busyBanner;
    bool disablesWindow;
    // It changes the ECU or the car (a write, the codes' clearing); the
    // others only read, from whichever ECU is connected.
    bool changes = false;
};

// Notes the click that sets `mark` as made from `madeFrom`.
void NoteScanMarkOrigin(ScanMarks& marks, ScanMark mark, const ConnectedEcu& madeFrom);
// The origin the request of `next` is posted with.
const ConnectedEcu& ScanDispatchOrigin(const ScanMarks& marks, const ScanDispatch& next, const ConnectedEcu& connected);

// The first mark in serving order, or nothing.
std::optional<ScanDispatch> NextScanDispatch(const ScanMarks& marks);
void ClearScanMark(ScanMarks& marks, ScanMark mark);

// Ready for the OBD services: OBD on, a protocol found, a unit answering,
// the key on.
bool ScanToolReady(const QList<EcuBlock>& blocks);
// The switch position allows the services (block 2 parameter 0 is 0).
bool ScanServicesAllowed(const QList<EcuBlock>& blocks);

// The two button groups: PID and ERASE; FREEZE, ERRORS, HIDE and VIN.
struct ScanButtonGroups {
    bool live = false;
    bool services = false;
    bool operator==(const ScanButtonGroups&) const = default;
};
// Each group switches only when its standing button differs from the
// wanted state; a group left alone keeps its state.
ScanButtonGroups NextScanButtonGroups(const QList<EcuBlock>& blocks, const ScanButtonGroups& current);

// Live values are shown in the PID view while OBD is on, the protocol is
// not 11, slot 0 holds a PID and the key is on.
bool LiveValuesShown(const QList<EcuBlock>& blocks, qint32 view);
// Column 2 of every row from the slot data of block 18.
void FillLiveValues(ScanGrid& grid, const PidTable& table, const EcuBlock& block18, qint32 languageColumn,
                    const QLocale& locale);

// The hidden fields' texts from block 19.
QString TargetFieldText(const EcuBlock& block19);
QString PriorityFieldText(const EcuBlock& block19);
enum class HiddenFieldError { None, Target, Priority };
// Both fields into 14 patch records; an item that is no whole number its
// block-19 field can hold refuses the field (nothing staged).
HiddenFieldError ParseHiddenFields(const QString& target, const QString& priority, const EcuBlock& block19,
                                   QList<ParamPatch>& patches);

// A press on a group head's picture opens or closes the group. False when
// the entry is no group head.
bool ToggleGroup(PidTable& table, qsizetype headIndex);
