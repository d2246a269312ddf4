#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// One entry of the firmware-name table: the 28-byte name as 56 upper-case
// hex digits, and its group as decimal text. Files are accepted between
// names of the same group.
struct FirmwareNameEntry {
    QString Name;
    QString Group;

    bool operator==(const FirmwareNameEntry&) const = default;
};

// One record of a type table. Values[k] is the record's value k as the
// tables number them (value 0 is the name, so Values[0] stays 0).
struct TypeRecord {
    QString Name;
    std::array<qint32, 10> Values {};

    bool operator==(const TypeRecord&) const = default;
};

// One valid coefficient file: two 23 x 24 maps (row = injection-time row,
// column = rpm column) and a correction-line description.
struct CoefficientSet {
    QString Note;
    qint32 Id = 0;
    qint32 DivFactor = 0;
    qint32 XMaxLine = 0;
    qint32 XMinLine = 0;
    std::array<std::array<qint32, 24>, 23> MMap {};
    std::array<std::array<qint32, 24>, 23> QMap {};
    std::array<qint32, 9> MLine {};
    std::array<qint32, 9> QLine {};

    bool operator==(const CoefficientSet&) const = default;
};

inline constexpr int AdaptivePresetSize = 20;
using AdaptivePreset = std::array<qint32, AdaptivePresetSize>;

inline constexpr AdaptivePreset DefaultObdAdaptivePreset {2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 3, 0, 5, 3, 30};
inline constexpr AdaptivePreset DefaultMapAdaptivePreset {4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 10, 0, 0, 8, 3, 50};

inline constexpr int FirmwareNameCount = 6;
using FirmwareNameTableType = std::array<FirmwareNameEntry, FirmwareNameCount>;
// The six built-in names; defined in config_lines.cpp.
FirmwareNameTableType DefaultFirmwareNameTable();

// A type table whose key never occurs holds this one record.
inline QList<TypeRecord> emptyTypeTable() { return {TypeRecord {}}; }

// Configuration lines and the tables and lists built from them at start.
struct ConfigData {
    // The configuration lines file as read, or the single line "NULLA".
    QStringList ConfigLines;

    // Start-up keys.
    qint32 NewHw3Threshold = 0x103;
    qint32 InstallerLogThreshold = 0x104;
    qint32 SecondGenHw5Threshold = 0x300;
    QList<qint32> LowPressureConfigCodes {3, 10, 11, 12};
    qint32 EasyPowerSmoothIndex = 25;
    qint32 EasyPowerSmoothDefault = 9;
    qint32 MinInjPedestalGasExitUs = 250;
    qint32 MinInjPedestalChangeoverUs = 750;
    AdaptivePreset ObdAdaptivePreset = DefaultObdAdaptivePreset;
    AdaptivePreset MapAdaptivePreset = DefaultMapAdaptivePreset;
    FirmwareNameTableType FirmwareNameTable = DefaultFirmwareNameTable();
    qint32 SensorDiscrepancyMode = 0;

    // Smoothing weights of the live lambda and pressure values, 1..10.
    qint32 LambdaSmoothing = 10;
    qint32 PressureSmoothing = 10;

    // Type tables.
    QList<TypeRecord> InjectorTypes = emptyTypeTable();
    QList<TypeRecord> GasLevelSensorTypes = emptyTypeTable();
    QList<TypeRecord> SecondGasLevelSensorTypes = emptyTypeTable();
    QList<TypeRecord> LambdaSensorTypes = emptyTypeTable();
    QList<TypeRecord> TemperatureSensorTypes = emptyTypeTable();
    // The injector id shown at each position of the changeover page's combo.
    QList<qint32> InjectorComboIds;

    // Further keys of the type-table loader.
    float InjectionTimeOffset = 0.0f;
    // Full paths of the default presets. The start routine sets them from its
    // path table; "[Path Default]" / "[Path Default CNG]" replace them.
    QString DefaultLpgPresetPath;
    QString DefaultCngPresetPath;
    bool AdaptivityWarningEnabled = false;

    // Coefficient sets; one empty record when no file is valid.
    QList<CoefficientSet> CoefficientSets {CoefficientSet {}};

    // Preset list, four parallel lists in folder listing order.
    QStringList PresetNames;
    QList<qint32> PresetConfigIndexes;
    QList<bool> PresetConfigIndexRead; // false: an unreadable id, listed as 0 but fitting no ECU
    QList<bool> PresetIsBoat;
    QList<bool> PresetIsTorvin;
};
