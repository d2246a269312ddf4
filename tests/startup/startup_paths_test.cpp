/*
 * Pins the table of paths that BuildStartupPaths derives from an edition and the program folder.
 * Just the path strings are compared, so the tests need no install on the disk. The first test
 * spells out the table for the first edition; the second gives the values that change with the
 * edition and compares a set of others with the first table.
 */
#include "startup/startup_paths.h"

#include "editions/edition.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupPaths, FirstEditionTable)
{
    const StartupPaths p = BuildStartupPaths(makeFirstEdition(), QStringLiteral("/opt/torvin/bin"));
    // The root is the program folder without its last part, and most other paths hang from it.
    EXPECT_EQ(p.RootFolder, "/opt/torvin");
    EXPECT_EQ(p.SampleOkSoundPath, "/opt/torvin/snd/sample_ok.wav");
    EXPECT_EQ(p.SamplingRunSoundPath, "/opt/torvin/snd/sampling_run.wav");
    EXPECT_EQ(p.PortComPath, "/opt/torvin/bin/PortCom.ini");
    EXPECT_EQ(p.MessageDictionaryPath, "/opt/torvin/bin/SetObd.ini");
    EXPECT_EQ(p.ConfigLinesPath, "/opt/torvin/lng/ConfigScObd.ini");
    EXPECT_EQ(p.FlashRegionPath, "/opt/torvin/bin/Flash.ini");
    EXPECT_EQ(p.FlashRegionHw5Path, "/opt/torvin/bin/Flash_HW5.ini");
    // The index order is Hw3, Hw5, 48P; code that picks an image by index depends on it.
    EXPECT_EQ(p.FirmwareImagePaths[0], "/opt/torvin/bin/VepMarlix_Hw3.frh");
    EXPECT_EQ(p.FirmwareImagePaths[1], "/opt/torvin/bin/VepMarlix_Hw5.frh");
    EXPECT_EQ(p.FirmwareImagePaths[2], "/opt/torvin/bin/VepMarlix_48P.frh");
    EXPECT_EQ(p.OsciSettingsPath, "/opt/torvin/lng/OsciSetMX.ini");
    EXPECT_EQ(p.OsciListPath, "/opt/torvin/lng/OsciList.ini");
    EXPECT_EQ(p.CalibrationSettingsPath, "/opt/torvin/lng/MRLXTun.Txt");
    EXPECT_EQ(p.CalibrationLogPaths[0], "/opt/torvin/Tune/StatoTun.Txt");
    // The first log has no number, so index 0 is StatoTun.Txt and index 4 is StatoTun4.Txt.
    EXPECT_EQ(p.CalibrationLogPaths[4], "/opt/torvin/Tune/StatoTun4.Txt");
    EXPECT_EQ(p.PresetSuffix, ".xmx");
    EXPECT_EQ(p.DefaultLpgPresetPath, "/opt/torvin/lng/06 LPG_STL14.xmx");
    EXPECT_EQ(p.DefaultCngPresetPath, "/opt/torvin/lng/02 CNG_STM14.xmx");
    EXPECT_EQ(p.TempConfigPath, "/opt/torvin/bin/mx.tmp");
    // No documents folder is passed here, so the data folder lies under the root. The slash at its
    // end belongs to the value: file names are appended directly.
    EXPECT_EQ(p.DataFolder, "/opt/torvin/Data/");
    EXPECT_EQ(p.ManufacturerListPath, "/opt/torvin/Data/Costruttori.txt");
    EXPECT_EQ(p.LoggerTracePath, "/opt/torvin/bin/Logger.tmp");
    EXPECT_EQ(p.LanguageIconFolder, "/opt/torvin/lng/ico/");
    EXPECT_EQ(p.ManualsFolder, "/opt/torvin/pdf/");
    EXPECT_EQ(p.FontSettingsPath, "/opt/torvin/lng/font.con");
    EXPECT_EQ(p.PressureCompPresetPath, "/opt/torvin/lng/KandrexCompPressLpg.ini");
    EXPECT_EQ(p.LanguageDictionaryPath, "/opt/torvin/lng/dmx.diz");
    EXPECT_EQ(p.LanguageSelectionPath, "/opt/torvin/lng/dmx.con");
    EXPECT_EQ(p.InjectorTestPath, "/opt/torvin/lng/InjTest.txt");
    EXPECT_EQ(p.LinkServerPath, "/opt/torvin/bin/Nostrel");
    // Lies beside the root, not in it: /opt/torvin becomes /opt/Mar_Lix/DATA.
    EXPECT_EQ(p.OlderProgramDataFolder, "/opt/Mar_Lix/DATA");
}

TEST(StartupPaths, SecondEditionDiffersOnlyByTheEditionTable)
{
    // Both tables are built from the same program folder, so a difference between them can come
    // only from the edition.
    const StartupPaths first = BuildStartupPaths(makeFirstEdition(), QStringLiteral("/opt/torvin/bin"));
    const StartupPaths p = BuildStartupPaths(makeSecondEdition(), QStringLiteral("/opt/torvin/bin"));
    EXPECT_EQ(p.MessageDictionaryPath, "/opt/torvin/bin/SetZnA.ini");
    EXPECT_EQ(p.LinkServerPath, "/opt/torvin/bin/Vestrel");
    EXPECT_EQ(p.ConfigLinesPath, "/opt/torvin/lng/ConfigZentra.ini");
    EXPECT_EQ(p.FirmwareImagePaths[0], "/opt/torvin/bin/VepZentra_Hw3.frh");
    EXPECT_EQ(p.FirmwareImagePaths[2], "/opt/torvin/bin/VepZentra_48P.frh");
    EXPECT_EQ(p.OsciSettingsPath, "/opt/torvin/lng/OsciSetZN.ini");
    EXPECT_EQ(p.CalibrationSettingsPath, "/opt/torvin/lng/ZntrTun.Txt");
    // The base name is that of the first edition; only the suffix changes from .xmx to .xzq.
    EXPECT_EQ(p.DefaultLpgPresetPath, "/opt/torvin/lng/06 LPG_STL14.xzq");
    EXPECT_EQ(p.TempConfigPath, "/opt/torvin/bin/zr.tmp");
    EXPECT_EQ(p.LanguageDictionaryPath, "/opt/torvin/lng/dzn.diz");
    EXPECT_EQ(p.LanguageSelectionPath, "/opt/torvin/lng/dzn.con");
    // Every edition-independent path is the same.
    EXPECT_EQ(p.PortComPath, first.PortComPath);
    EXPECT_EQ(p.FlashRegionPath, first.FlashRegionPath);
    EXPECT_EQ(p.ManufacturerListPath, first.ManufacturerListPath);
    EXPECT_EQ(p.PressureCompPresetPath, first.PressureCompPresetPath);
    EXPECT_EQ(p.CalibrationLogPaths, first.CalibrationLogPaths);
}

} // namespace
