/*
 * Fills the two edition records that the rest of the program reads its file names, titles,
 * extensions and switches from. Each function starts from a default Edition, sets its fields and
 * returns it by value; builtEdition() keeps the one that was linked in. Both share the version
 * text, so a change to it reaches both editions.
 */
#include "editions/edition.h"

namespace {
// The leading space is part of the value, because the text follows the window title. It is set up
// during static initialisation, so another file's global initialiser must not call the functions
// below.
const QString kVersionText = QStringLiteral(" 6.05.02 - 09/03/2023");
}

Edition makeFirstEdition()
{
    Edition e;
    e.id = Edition::Id::First;
    e.programName = QStringLiteral("TorvinOBD");
    e.windowTitle = QStringLiteral("TORVIN OBD");
    e.versionText = kVersionText;
    e.messageDictionaryFile = QStringLiteral("SetObd.ini");
    e.linkServerProgram = QStringLiteral("Nostrel");
    e.languageDictionaryFile = QStringLiteral("dmx.diz");
    e.languageSelectionFile = QStringLiteral("dmx.con");
    e.configLinesFile = QStringLiteral("ConfigScObd.ini");
    e.firmwareImageHw3 = QStringLiteral("VepMarlix_Hw3.frh");
    e.firmwareImageHw5 = QStringLiteral("VepMarlix_Hw5.frh");
    e.firmwareImage48p = QStringLiteral("VepMarlix_48P.frh");
    e.loggerChannelSettingsFile = QStringLiteral("OsciSetMX.ini");
    e.calibrationSettingsFile = QStringLiteral("MRLXTun.Txt");
    // No dot here: presetSuffix() adds it and gives ".xmx".
    e.presetExtension = QStringLiteral("xmx");
    e.tempConfigFile = QStringLiteral("mx.tmp");
    e.savedConfigExtension = QStringLiteral("cmx");
    e.builtInFirmwareHw3 = QStringLiteral("101");
    e.builtInFirmwareHw5 = QStringLiteral("102");
    // Not consecutive with the two above, since 103 to 105 belong to the second edition.
    e.builtInFirmware48p = QStringLiteral("106");
    e.startsOlderProgram = true;
    return e;
}

Edition makeSecondEdition()
{
    Edition e;
    e.id = Edition::Id::Second;
    e.programName = QStringLiteral("TorvinQMX");
    e.windowTitle = QStringLiteral("TORVIN SX");
    e.versionText = kVersionText;
    e.messageDictionaryFile = QStringLiteral("SetZnA.ini");
    e.linkServerProgram = QStringLiteral("Vestrel");
    e.languageDictionaryFile = QStringLiteral("dzn.diz");
    e.languageSelectionFile = QStringLiteral("dzn.con");
    e.configLinesFile = QStringLiteral("ConfigZentra.ini");
    e.firmwareImageHw3 = QStringLiteral("VepZentra_Hw3.frh");
    e.firmwareImageHw5 = QStringLiteral("VepZentra_Hw5.frh");
    e.firmwareImage48p = QStringLiteral("VepZentra_48P.frh");
    e.loggerChannelSettingsFile = QStringLiteral("OsciSetZN.ini");
    e.calibrationSettingsFile = QStringLiteral("ZntrTun.Txt");
    e.presetExtension = QStringLiteral("xzq");
    e.tempConfigFile = QStringLiteral("zr.tmp");
    e.savedConfigExtension = QStringLiteral("czq");
    e.builtInFirmwareHw3 = QStringLiteral("103");
    e.builtInFirmwareHw5 = QStringLiteral("104");
    e.builtInFirmware48p = QStringLiteral("105");
    // Same as the field's default; only the first edition sets it to true.
    e.startsOlderProgram = false;
    return e;
}
