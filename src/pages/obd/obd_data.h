#pragma once

#include "link/ecu_identity.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// Results of the OBD initialisation (ObdInitOutcome).
namespace ObdInitOutcomes {
inline constexpr quint8 NotStarted = 255;  // the link mode was refused
inline constexpr quint8 Answered = 0;      // a protocol answered, or the user cancelled a wait
inline constexpr quint8 LinkFailed = 1;
inline constexpr quint8 NoProtocol = 2;
inline constexpr quint8 NoUnitAccepted = 3;
}

// One OBD type offered on the OBD page: its name and protocol code.
struct ObdTypeEntry {
    QString Name;
    qint32 ProtocolCode = 0;
    bool operator==(const ObdTypeEntry&) const = default;
};

// The advanced lists of the OBD page, in the order the configuration keys
// are looked for.
enum class ObdAdvancedList {
    PeriodAcq, MaxValCorr, MiDiff, SogliaVac, Target, ClosedLoopDelay, OreAdat, TempAdat, SohRpmAdat,
};
inline constexpr int ObdAdvancedListCount = 9;

// The OBD page's settings controls that carry a mark, in the order the
// page's tick serves them.
enum class ObdMark { ChkSpegnispia, CmdRunObd, CmdStopObd, CmbAbilObd, CmbGestObd, ChkBankB2, CmbTipoObd };
inline constexpr int ObdMarkCount = 7;

// What the installer picked with each settings control, kept with its mark:
// a request that ends before the mark is served puts the ECU's value back
// in the control.
struct ObdPicks {
    int abilEntry = -1;
    int gestEntry = -1;
    int tipoIndex = -1;
    bool bankTicked = false;
    bool spegniTicked = false;
};

// A click marks its control; the page's tick serves one mark at a time.
// A click while a request is pending leaves its records to the service,
// built then from the pick, so nothing staged for the running request is
// touched.
struct ObdMarks {
    std::array<bool, ObdMarkCount> pending {};
    // What the page showed when each mark was made: its request is made
    // from those values, and the executor drops it when they are not the
    // connected ECU's.
    std::array<ConnectedEcu, ObdMarkCount> madeFrom {};
    std::array<bool, ObdMarkCount> stageWhenServed {};
    ObdPicks picks;
    // The generic OBD type is to be written, whatever the type box shows.
    bool genericType = false;
    bool& operator[](ObdMark m) { return pending[int(m)]; }
    bool operator[](ObdMark m) const { return pending[int(m)]; }
};

// Remembered values of the advanced refresh: a control is rewritten only when
// its block value differs.
struct ObdShownValues {
    qint32 ShownAcquisitionPeriod = 255;
    qint32 ShownMaxCorrection = 255;
    qint32 ShownMinDifference = 255;
    qint32 ShownIdleRpmColumn = 255;
    qint32 ShownIdleLoadBand = 255;
    qint32 ShownTarget = 125;
    qint32 ShownStaticMapBit = 255;
    qint32 ShownClosedLoopDelay = 0xFFFFF;
    qint32 ShownAdaptiveHours = 0xFFFFF;
    qint32 ShownAdaptiveTemperature = 0xFFFFF;
};

// What the OBD page prepares at load and its windows read without widgets.
struct ObdPageData {
    QList<ObdTypeEntry> ObdTypeList {ObdTypeEntry {QStringLiteral("GENERIC"), 11}};
    // Item texts of the advanced lists as the page shows them.
    std::array<QStringList, ObdAdvancedListCount> AdvancedLists;
    // Column limits between the three learned-correction charts.
    qint32 SogliaRpmL = 3;
    qint32 SogliaRpmH = 5;
    qint32 MapObdTextBase = 0;
    qint32 TuningTextBase = 0;
    QString AdaptivityRunningText;
    QString AdaptiveHoursFirstItem;
    ObdShownValues shown;
    bool GestureDataLabelClicked = false;
    bool GestureConnectorLabelClicked = false;
    bool GestureResetButtonHovered = false;
    bool SwitchBackPresetPending = false;
    bool SelectionsRefreshing = false;
    ObdMarks marks;

    const QStringList& list(ObdAdvancedList l) const { return AdvancedLists[int(l)]; }
};

// Program-wide state of the OBD protocol search, shared with its dialog.
struct ObdData {
    // The protocol code under trial.
    quint8 ObdSearchProtocol = 0;
    // -1 after a click on the dialog's button; the search resets it.
    qint16 ObdSearchCancel = 0;
    quint8 ObdInitOutcome = ObdInitOutcomes::NotStarted;
    ObdPageData ObdPage;
};
