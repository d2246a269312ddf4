/*
 * Brings the program from an empty state to a loaded main window. Main resets the shared
 * ProgramState through SetStartValues and then fills it step by step: paths, configuration lines,
 * data folder, firmware image, link, languages, message dictionary, type tables and presets. Later
 * steps read what earlier ones stored there, so the order matters. Two findings end the start: a
 * language dictionary without any language and a message dictionary that cannot be used. Main then
 * returns false and the main window is not loaded.
 */
#include "program/start_routine.h"

#include "config/firmware_image.h"
#include "pages/diagnosis/pc_code.h"
#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/message_dictionary.h"
#include "config/coefficient_sets.h"
#include "config/config_lines.h"
#include "startup/data_folder.h"
#include "base/file_helpers.h"
#include "base/hex.h"
#include "config/presets.h"
#include "program/program_state.h"
#include "startup/stale_link_server.h"
#include "base/system_info.h"
#include "config/type_tables.h"
#include "forms/frm_lingua_ops.h"
#include "forms/frm_prima_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kFaultVersionHex = QStringLiteral("420104210066");

void setPaths(ProgramState& state, const QString& programFolder)
{
    state.startup.paths = BuildStartupPaths(state.edition, programFolder);
    state.firmware.FirmwareIdAddress = QStringLiteral("00FFE000");
    // The type-table loader may replace these two by its keys.
    state.startup.config.DefaultLpgPresetPath = state.startup.paths.DefaultLpgPresetPath;
    state.startup.config.DefaultCngPresetPath = state.startup.paths.DefaultCngPresetPath;
}

// A dictionary read whole that holds no language is damaged: the chooser
// would have nothing to offer and the start would wait on it for ever.
void showDictionaryWithoutLanguage(ProgramState& state)
{
    state.prompts.showMessage(state.edition.windowTitle + QStringLiteral(": Error"),
                              QStringLiteral("The language dictionary \"%1\" holds no language: "
                                             "the program cannot start.")
                                  .arg(QDir::toNativeSeparators(state.startup.paths.LanguageDictionaryPath)),
                              UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
}

// Points the dictionary at its two files, reads it, then loads the font settings. Only a
// dictionary that was read but holds no language gives false; one that cannot be read costs a
// warning and the start goes on.
bool loadLanguage(ProgramState& state, const StartEnvironment& environment)
{
    const StartupPaths& paths = state.startup.paths;
    ClsLingue& dictionary = state.language.LanguageDictionary;
    dictionary.setPathDizionario(paths.LanguageDictionaryPath);
    dictionary.setPathAttualeLingua(paths.LanguageSelectionPath);
    const bool read = dictionary.LoadDizionario();
    if (read && dictionary.UboundLingue() < 0) {
        showDictionaryWithoutLanguage(state);
        return false;
    }
    if (!read) {
        // Without it every caption is blank; the installer must learn why.
        state.prompts.showMessage(state.edition.windowTitle,
                                  QStringLiteral("The language dictionary \"%1\" is missing or cannot be read: "
                                                 "the program goes on without its texts.")
                                      .arg(QDir::toNativeSeparators(paths.LanguageDictionaryPath)),
                                  UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
    }
    LoadFontSettings(paths.FontSettingsPath, state.language, environment.systemFont);
    return true;
}

bool loadMessageDictionary(ProgramState& state)
{
    state.startup.values.FaultVersionId = HexToBytes(kFaultVersionHex);
    const MessageDictionaryResult result =
        LoadMessageDictionary(state.startup.paths.MessageDictionaryPath, state.link, state.clock, state.prompts);
    if (result)
        return true;
    // The loader's reason already names the file.
    state.prompts.showMessage(state.edition.windowTitle + QStringLiteral(": Error"), result.error,
                              UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    // No link timing is known here; the link server ends with the program,
    // when its input closes.
    return false;
}

// Needs the link channel in place. The name goes out before the reset and the start, and the
// results of these commands do not decide whether the program starts.
void resetLinkServer(ProgramState& state, const QString& ownFileName)
{
    SendOwnFileNameToLinkServer(state, ownFileName);
    SendLinkCommand(state, LINK_RESET, linkZeroByteText(), state.link.PipeTimeout);
    SendLinkCommand(state, LINK_START, linkZeroByteText(), state.link.PipeTimeout);
}

// Needs the configuration lines already loaded. The first loader may replace the default preset
// paths that setPaths stored, so setPaths must not run after it.
void buildTypeTables(ProgramState& state)
{
    ConfigData& config = state.startup.config;
    LeggiTipo_Inj_SensLevel_Lambda(config.ConfigLines, state.startup.paths.RootFolder, config, state.prompts);
    ReadInjectorTestFile(state.startup.paths.InjectorTestPath, state.clock, state.prompts, config);
    LoadSmoothingFactors(config.ConfigLines, config, state.link);
}

// The local block-3 image starts with injector type 2.
void presetLocalInjectorType(ProgramState& state)
{
    // Both sizes are checked because index 3 needs at least four blocks and index 4 at least five
    // values; a smaller table is left as it is.
    if (state.link.EcuBlocks.size() > 3 && state.link.EcuBlocks[3].Values.size() > 4)
        state.link.EcuBlocks[3].Values[4] = 2;
}

} // namespace

// The application object must exist before this is called, as Qt derives both paths from it. The
// locale stays the system's, and linkChannel stays empty, which makes Main start the link server
// process.
StartEnvironment currentStartEnvironment(const SystemMessageFont& systemFont)
{
    StartEnvironment e;
    e.programFolder = QCoreApplication::applicationDirPath();
    e.ownFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    e.documentsFolder = documentsFolder();
    e.systemFont = systemFont;
    return e;
}

// Must run before anything is stored in startup.values, since the whole struct is replaced: the
// fault version id that loadMessageDictionary puts there would be lost. OfflineDefaultsPending
// starts at 0 and is raised by Main once the dictionaries and type tables have been handled.
void SetStartValues(ProgramState& state)
{
    state.startup.values = StartValues {};
    SessionData& session = state.session;
    session.HardwareGeneration = HardwareGenerations::P48;
    session.NewHw3Firmware = true;
    session.InstallerLogSupported = true;
    session.SecondGenHw5Firmware = true;
    session.FirmwareDateDiffers = false;
    session.OfflineDefaultsPending = 0;
    state.shell.CurrentPage = 16;
    state.shell.AccessLevel = AccessLevelStandard;
    state.shell.ShowHiddenConfigurations = 0;
    state.installerLog.InstallerLogEraseIndex = -1;
    state.startup.config.SensorDiscrepancyMode = 0;
    state.startup.config.AdaptivityWarningEnabled = false;
}

void SendOwnFileNameToLinkServer(ProgramState& state, const QString& ownFileName)
{
    QString name;
    for (const QString& running : GetProcessNames()) {
        // Empty names are skipped, so an empty own name matches nothing. Case is ignored, but the
        // text sent keeps the spelling of ownFileName: with PROG.EXE in the list and prog.exe as
        // own name, prog.exe is sent.
        if (!running.isEmpty() && running.compare(ownFileName, Qt::CaseInsensitive) == 0) {
            name = ownFileName;
            break;
        }
    }
    SendLinkCommand(state, LINK_SET_PARENT_NAME, name.toLatin1(), state.link.PipeTimeout);
}

bool Main(ProgramState& state, const StartEnvironment& environment)
{
    // A full quota then fails a save with its box instead of ending the program.
    TakeFileSizeLimitAsWriteError();
    SetStartValues(state);
    state.startup.DecimalSeparator = GetLocaleText(LocaleItem::DecimalSeparator, environment.locale);
    GetWindowsVersionName(state.startup.WindowsVersionInfo);
    state.forms.FrmPrima->Show();
    // The paths are built separately here because setPaths has not run yet. An old server is
    // stopped before StartLinkServer starts a new one.
    StopStaleLinkServer(BuildStartupPaths(state.edition, environment.programFolder),
                        state.startup.WindowsVersionInfo, state.clock);
    setPaths(state, environment.programFolder);
    const StartupPaths& paths = state.startup.paths;
    state.installerLog.PcCode = GetPcCode(PcCodeFilePath(environment.documentsFolder), state.clock);
    ConfigData& config = state.startup.config;
    config.ConfigLines = LoadConfigurationLines(paths.ConfigLinesPath, state.clock, state.prompts);
    LoadConfigurationKeys(config.ConfigLines, config);
    LoadCoefficientSets(paths.LanguageFolder, config.CoefficientSets);
    PrepareDataFolder(state.startup.paths, environment.documentsFolder);
    state.firmware.ReferenceFirmwareId = LoadFirmwareImage(state, state.session.HardwareGeneration);
    // A supplied factory takes the place of the server process. The channel must stand before
    // loadMessageDictionary and resetLinkServer, which work on state.link.
    if (environment.linkChannel)
        state.link.server.channel = environment.linkChannel();
    else
        StartLinkServer(state, paths.ProgramFolder);
    if (!loadLanguage(state, environment))
        return false;
    // The modal chooser returns only when it is closed, so the Qt texts set below follow the
    // choice made in it.
    if (state.language.LanguageDictionary.IdLingua() == -1)
        state.forms.FrmLingua->ShowModal();
    state.language.QtTexts.useCurrentLanguage(state.language.LanguageDictionary);
    if (!loadMessageDictionary(state))
        return false;
    resetLinkServer(state, environment.ownFileName);
    buildTypeTables(state);
    state.session.OfflineDefaultsPending = 1;
    state.forms.FrmPrima->MakeTopmostOnNt(-1);
    LoadPresetList(paths.LanguageFolder, paths.PresetSuffix, state.link, config);
    // Needs the block table, which is empty without the message dictionary, and comes before the
    // main window is loaded.
    presetLocalInjectorType(state);
    state.forms.MDIFrm->Load();
    return true;
}
