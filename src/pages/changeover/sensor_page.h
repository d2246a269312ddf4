#pragma once

#include "config/config_files_data.h"
#include "link/ecu_block.h"
#include "link/param_patch.h"
#include "pages/changeover/settings_edits.h"
#include "startup/config_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// The sensor page's lists, refresh and edits without widgets (the level
// panel's model is in level_sensor.h).

enum class SensorCombo : int {
    TipoLev0,
    TipoLev1,
    TipoSensTemp,
    TipoSensMap,
    TipoSensMapFull,
    Turbo,
    FineGas,
    SwtchBar,
    SwtchDelayPress,
    AbilGasFastSound,
    MinTempGas,
    DeltaMinTempGas,
    SlowingTime,
};
inline constexpr int SensorComboCount = 13;
inline constexpr int sensorSlot(SensorCombo c) { return static_cast<int>(c); }

using SensorLists = std::array<QStringList, SensorComboCount>;

// ---- Lists -----------------------------------------------------------------

struct SensorListInput {
    QString decimalSeparator = QStringLiteral(".");
    QString entry19;             // item 0 of every two-state list
    QString entry18;
    const ConfigData* config = nullptr; // the level and temperature type tables
};

struct SensorListFill {
    // The key scan's lists; the others keep their content.
    std::array<std::optional<QStringList>, SensorComboCount> scanned {};
    // The pressure-sensor tables a key filled (nothing: kept as they were).
    std::optional<QList<PressureSensorType>> pressure;
    std::optional<QList<PressureSensorType>> pressureFull;
    // One error box per failing step.
    int errors = 0;
};

// The key scan of the configuration lines. The full pressure table follows
// the normal key only while neither a full key nor an earlier build made it.
SensorListFill scanSensorLists(const QStringList& lines, const QString& decimalSeparator, const QString& entry19,
                               bool fullTableExists);

// The lists after the scan: the two-state lists, the type tables and the two
// pressure tables, each name at its table position.
void fillFixedSensorLists(SensorLists& lists, const SensorListInput& input,
                          const QList<PressureSensorType>& pressure, const QList<PressureSensorType>& pressureFull);

// ---- Refresh ---------------------------------------------------------------

struct SensorRefreshInput {
    const QList<EcuBlock>* blocks = nullptr;
    const ConfigData* config = nullptr;
    const QList<PressureSensorType>* pressure = nullptr;
    const QList<PressureSensorType>* pressureFull = nullptr;
    qint32 hardwareGeneration = 0;
    QString decimalSeparator = QStringLiteral(".");
};

// The selection of each combo; nothing leaves a combo as it is (a section
// whose block value is missing, a level type not in the list).
using SensorRefreshPlan = std::array<std::optional<int>, SensorComboCount>;
SensorRefreshPlan planSensorRefresh(const SensorLists& lists, const SensorRefreshInput& input);

// ---- Edits -----------------------------------------------------------------

enum class SensorTarget { None, Block3, Block12, Block15 };

struct SensorEdit {
    SensorTarget target = SensorTarget::None; // None: nothing is posted
    QList<ParamPatch> patches;
    bool refresh = false;                     // put the shown values back
    bool turboRefusal = false;                // show the turbo refusal message
    std::optional<qint32> loadRowStep;        // the turbo choice's row step
    qint32 request() const;
    // The records on their block; nothing without a target.
    QList<BlockPatches> writes() const;
};

SensorEdit block3Edit(QList<ParamPatch> patches);
// Whether each plain record fits its field of the block it is written to; an
// item that does not is refused on the page.
bool sensorEditFits(const SensorEdit& edit, const QList<EcuBlock>& blocks);

struct TurboContext {
    qint32 block3Value50 = 0;
    qint32 block20Value0 = 0;
    bool euro6 = false;
};
SensorEdit editTurbo(int item, const TurboContext& context);
SensorEdit editFineGas(int item);
SensorEdit editFastSound(int item);
// The end-of-gas pressure and time: the shown number times 1000.
SensorEdit editSwtchBar(const QString& item, const QString& decimalSeparator);
SensorEdit editSwtchDelayPress(const QString& item, const QString& decimalSeparator);
SensorEdit editTemperatureSensor(int index, const QList<TypeRecord>& temperatureTypes);
// An index outside the table refreshes and posts nothing.
SensorEdit editPressureSensor(int index, const QList<PressureSensorType>& types);
SensorEdit editMinTempGas(int index, const QString& item, const QString& decimalSeparator);
SensorEdit editDeltaMinTempGas(const QString& item, const QString& decimalSeparator);
SensorEdit editSlowingTime(const QString& item, const QString& decimalSeparator);

// ---- Pressure list and warning ---------------------------------------------

struct DiscrepancyView {
    bool normalVisible = true;
    bool normalEnabled = true;
    bool fullVisible = false;
    bool fullEnabled = false;
    bool warningVisible = false;
};
// Which pressure list shows and whether the warning does; the check is asked
// only in modes 1 and 2.
DiscrepancyView planDiscrepancy(qint32 mode, qint32 accessLevel, const std::function<bool()>& hasDiscrepancy);

// ---- Page entry gates ------------------------------------------------------

// The fast-sound gate: from 4420 shown, below 4369 hidden, else by Euro-6.
bool fastSoundShown(qint32 accessLevel, bool euro6);
