#pragma once

#include "link/ecu_block.h"
#include "pages/obd/obd_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ClsLingue;
struct CoreContext;

// ---- load and texts ----

// The OBD types of the "[init obd]" line (name|code pairs). An incomplete
// last pair is ignored and a pair whose code is not a whole number 1..11
// skipped; without a usable pair the single generic entry.
QList<ObdTypeEntry> ReadObdTypeList(const QStringList& lines);
ObdTypeEntry DefaultObdType();

// The caption under the charts for a column limit: "2000 (RPM)" for 3.
QString ObdRpmBoundaryCaption(qint32 boundary);

// The value line of each advanced list's key; the last of two keys wins, a
// key on the last line counts as missing. "[CmbOreAdat]" gets firstItem in
// front. The item texts come from the form's list filler.
std::array<std::optional<QString>, ObdAdvancedListCount> ObdAdvancedListLines(const QStringList& lines,
                                                                           const QString& firstItem);

// The index of a section marker in language 0, or -1.
int ObdSectionMarker(const ClsLingue& dictionary, const QString& marker);

// The page's next advanced refresh rewrites every control; the gesture
// flags start again.
void AzzeraRiferimenti(ObdPageData& page);

// The hidden gesture that flips the lamp switch-off box: the data label
// clicked and the pointer over the reset button, then the socket label.
// True (and all three flags cleared) when the socket label's click completes it.
bool ObdMilGestureComplete(ObdPageData& page);

// ---- basic settings ----

// What the basic settings controls show at the time a record is built: the
// five a pick keeps, and the adaptation hours.
struct ObdBasicControls : ObdPicks {
    int oreAdatIndex = -1;
    QString oreAdatText;
};

// 52 (entry 3) or 53 (entry 2) when block 15 parameter 5 bit 0x08 refuses
// the enable entry, else 0: the offset after the "[Frm_MapObd]" marker.
int ObdEnableRefusal(const QList<EcuBlock>& blocks, int entry);
// The lamp switch-off is not offered and is off now.
bool ObdLampSwitchOffRefused(const QList<EcuBlock>& blocks);

// A click on a basic control: its mark, made from the values of `madeFrom`
// (what the page showed), and with no request pending its records at once;
// while one is pending the records wait for the service.
void MarkObdControl(CoreContext& state, ObdMark mark, const ObdBasicControls& controls, const ConnectedEcu& madeFrom);
// The page shows the ECU's values afresh: no mark made before stays.
void DropObdMarks(ObdPageData& page);

// Block 3, block 2 and block 14 records of the enable setting, then 36.
void WriteObdEnableSetting(CoreContext& state, const ObdBasicControls& controls, const ConnectedEcu& madeFrom);

// The first pending mark, served with its request when no request is
// pending; nothing otherwise. A marked control counts with the pick its
// click kept, not with what the control shows now.
std::optional<ObdMark> ServeObdMarks(CoreContext& state, const ObdBasicControls& shown);

// ---- selections from the blocks ----

struct ObdSelections {
    int abilEntry = -1;
    bool spegniTicked = false;
    bool spegniEnabled = false;
    bool bankTicked = false;
    bool bankVisible = false;
    int tipoIndex = -1;
    int gestIndex = -1;
};
ObdSelections PlanObdSelections(const QList<EcuBlock>& blocks, const QList<ObdTypeEntry>& types);

// Lambda emulation on with block 5 parameter 6 = 8 wants the generic type.
bool ObdGenericTypeWanted(const QList<EcuBlock>& blocks);
// Marks the type for the generic code; the record is staged when served.
void MarkGenericObdType(ObdPageData& page, const ConnectedEcu& madeFrom);
