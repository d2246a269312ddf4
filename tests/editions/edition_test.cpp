/*
 * Builds both editions and compares their file names, program names and extensions pairwise, so
 * that no entry is empty or shared between them. A few visible texts and the preset suffixes are
 * checked against fixed values.
 */
#include "editions/edition.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(Edition, BothEditionsDifferInEveryFileNameOfTheTable)
{
    const Edition a = makeFirstEdition();
    const Edition b = makeSecondEdition();
    // The two lists must name the same members in the same order, since entry i of one is compared
    // with entry i of the other. A new member has to be added to both, and to the expected count
    // of 16.
    const QStringList first = {a.messageDictionaryFile, a.linkServerProgram, a.languageDictionaryFile,
                               a.languageSelectionFile, a.configLinesFile, a.firmwareImageHw3,
                               a.firmwareImageHw5, a.firmwareImage48p, a.loggerChannelSettingsFile,
                               a.calibrationSettingsFile, a.presetExtension, a.tempConfigFile,
                               a.savedConfigExtension, a.builtInFirmwareHw3, a.builtInFirmwareHw5,
                               a.builtInFirmware48p};
    const QStringList second = {b.messageDictionaryFile, b.linkServerProgram, b.languageDictionaryFile,
                                b.languageSelectionFile, b.configLinesFile, b.firmwareImageHw3,
                                b.firmwareImageHw5, b.firmwareImage48p, b.loggerChannelSettingsFile,
                                b.calibrationSettingsFile, b.presetExtension, b.tempConfigFile,
                                b.savedConfigExtension, b.builtInFirmwareHw3, b.builtInFirmwareHw5,
                                b.builtInFirmware48p};
    ASSERT_EQ(first.size(), 16);
    for (int i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].isEmpty()) << i;
        EXPECT_NE(first[i], second[i]) << i;
    }
    EXPECT_EQ(a.windowTitle, "TORVIN OBD");
    EXPECT_EQ(b.windowTitle, "TORVIN SX");
    // The leading space belongs to the text.
    EXPECT_EQ(a.versionText, " 6.05.02 - 09/03/2023");
    EXPECT_EQ(a.presetSuffix(), ".xmx");
    EXPECT_EQ(b.presetSuffix(), ".xzq");
}
