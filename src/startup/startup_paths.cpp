/*
 * Derives the program's file and folder paths from the folder it runs in. The root is the parent
 * of that folder, and most paths hang off its bin, lng, snd and Tune subfolders. File names that
 * differ between editions come from the Edition record and the rest are fixed here. Nothing is
 * created or checked on disk, so a path may name a file that does not exist.
 */
#include "startup/startup_paths.h"

#include "editions/edition.h"
#include "base/file_helpers.h"

StartupPaths BuildStartupPaths(const Edition& edition, const QString& programFolder)
{
    StartupPaths p;
    p.ProgramFolder = programFolder;
    p.RootFolder = GetParentFolder(programFolder);
    const QString root = p.RootFolder;
    // The root has no closing slash but these prefixes do, so file names are appended directly:
    // root "/opt/app" gives "/opt/app/bin/PortCom.ini".
    const QString bin = root + QStringLiteral("/bin/");
    const QString lng = root + QStringLiteral("/lng/");
    const QString snd = root + QStringLiteral("/snd/");
    const QString tune = root + QStringLiteral("/Tune/");

    p.SampleOkSoundPath = snd + QStringLiteral("sample_ok.wav");
    p.SamplingRunSoundPath = snd + QStringLiteral("sampling_run.wav");
    p.PortComPath = bin + QStringLiteral("PortCom.ini");
    p.MessageDictionaryPath = bin + edition.messageDictionaryFile;
    p.ConfigLinesPath = lng + edition.configLinesFile;
    p.FlashRegionPath = bin + QStringLiteral("Flash.ini");
    p.FlashRegionHw5Path = bin + QStringLiteral("Flash_HW5.ini");
    // The order is the hardware generation's index, so HW3, HW5 and 48P must stay at 0, 1 and 2.
    p.FirmwareImagePaths = {bin + edition.firmwareImageHw3, bin + edition.firmwareImageHw5,
                            bin + edition.firmwareImage48p};
    p.OsciSettingsPath = lng + edition.loggerChannelSettingsFile;
    p.OsciListPath = lng + QStringLiteral("OsciList.ini");
    p.CalibrationSettingsPath = lng + edition.calibrationSettingsFile;
    p.CalibrationLogPaths = {tune + QStringLiteral("StatoTun.Txt"), tune + QStringLiteral("StatoTun1.Txt"),
                             tune + QStringLiteral("StatoTun2.Txt"), tune + QStringLiteral("StatoTun3.Txt"),
                             tune + QStringLiteral("StatoTun4.Txt")};
    // The suffix comes before the two default presets that use it.
    p.PresetSuffix = edition.presetSuffix();
    p.DefaultLpgPresetPath = lng + QStringLiteral("06 LPG_STL14") + p.PresetSuffix;
    p.DefaultCngPresetPath = lng + QStringLiteral("02 CNG_STM14") + p.PresetSuffix;
    p.TempConfigPath = bin + edition.tempConfigFile;
    p.DataFolder = root + QStringLiteral("/Data/");
    p.ManufacturerListPath = root + QStringLiteral("/Data/Costruttori.txt");
    p.LoggerTracePath = bin + QStringLiteral("Logger.tmp");
    p.LanguageFolder = lng;
    p.LanguageIconFolder = lng + QStringLiteral("ico/");
    p.ManualsFolder = root + QStringLiteral("/pdf/");
    p.FontSettingsPath = lng + QStringLiteral("font.con");
    p.PressureCompPresetPath = lng + QStringLiteral("KandrexCompPressLpg.ini");
    p.LanguageDictionaryPath = lng + edition.languageDictionaryFile;
    p.LanguageSelectionPath = lng + edition.languageSelectionFile;
    p.InjectorTestPath = lng + QStringLiteral("InjTest.txt");
    // The link server is looked for beside the program itself, in programFolder, and not through
    // the bin prefix.
    p.LinkServerPath = programFolder + QLatin1Char('/') + edition.linkServerProgram;
    // Goes one level above the root, because the older program's folder is a sibling of this one's
    // root.
    p.OlderProgramDataFolder = GetParentFolder(root) + QStringLiteral("/Mar_Lix/DATA");
    return p;
}
