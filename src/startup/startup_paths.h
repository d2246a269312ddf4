#pragma once

#include <QString>

#include <array>

// Folders and data-file paths built once by the start routine. Folders named
// "...Folder" end with "/" except RootFolder and ProgramFolder.
struct StartupPaths {
    QString ProgramFolder; // holds the program and the link server
    QString RootFolder;    // the parent of ProgramFolder

    QString SampleOkSoundPath;
    QString SamplingRunSoundPath;
    QString PortComPath;
    QString MessageDictionaryPath;
    QString ConfigLinesPath;
    QString FlashRegionPath;    // HW3
    QString FlashRegionHw5Path; // HW5, 48P and any other generation
    std::array<QString, 3> FirmwareImagePaths; // by HardwareGeneration 0, 1, 2
    QString OsciSettingsPath;
    QString OsciListPath;
    QString CalibrationSettingsPath;
    std::array<QString, 5> CalibrationLogPaths;
    QString PresetSuffix; // "." and the preset extension
    QString DefaultLpgPresetPath;
    QString DefaultCngPresetPath;
    QString TempConfigPath;
    QString DataFolder; // start value; PrepareDataFolder decides the final one
    QString ManufacturerListPath; // stays under the root's Data folder
    QString LoggerTracePath;
    QString LanguageFolder;
    QString LanguageIconFolder;
    QString ManualsFolder;
    QString FontSettingsPath;
    QString PressureCompPresetPath;
    QString LanguageDictionaryPath;
    QString LanguageSelectionPath;
    QString InjectorTestPath;
    QString LinkServerPath;
    QString OlderProgramDataFolder; // the older program's data, beside the root
};

struct Edition;

// Every path of the start routine for a program living in programFolder.
StartupPaths BuildStartupPaths(const Edition& edition, const QString& programFolder);
