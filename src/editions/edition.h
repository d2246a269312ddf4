#pragma once

#include <QString>

// Everything that differs between the two deliverables. The program asks this
// record; nothing else in the tree tests which edition it is built as.
struct Edition {
    enum class Id { First, Second };

    Id id = Id::First;
    QString programName;          // executable and stage folder name
    QString windowTitle;          // program title in captions and message boxes
    QString versionText;          // follows the title in every caption

    // The edition table of the start routine, in its order.
    QString messageDictionaryFile;
    QString linkServerProgram;    // without ".exe" on this platform
    QString languageDictionaryFile;
    QString languageSelectionFile;
    QString configLinesFile;
    QString firmwareImageHw3;
    QString firmwareImageHw5;
    QString firmwareImage48p;
    QString loggerChannelSettingsFile;
    QString calibrationSettingsFile;
    QString presetExtension;      // without the dot
    QString tempConfigFile;
    QString savedConfigExtension; // without the dot
    QString builtInFirmwareHw3;
    QString builtInFirmwareHw5;
    QString builtInFirmware48p;

    // Behaviour switches.
    bool startsOlderProgram = false; // the older program exists for the first edition only

    QString presetSuffix() const { return QStringLiteral(".") + presetExtension; }
    bool isFirst() const { return id == Id::First; }
};

Edition makeFirstEdition();
Edition makeSecondEdition();

// The edition this program was built as; supplied by the edition's own
// translation unit linked into the executable.
const Edition& builtEdition();
