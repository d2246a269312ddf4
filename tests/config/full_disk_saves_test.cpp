// Every file the program saves, saved while the disk is full: the save says
// it failed and the earlier file keeps its bytes.

#include "access/access_passwords.h"
#include "config/config_file.h"
#include "config/load_save_page.h"
#include "lang/cls_lingue.h"
#include "lang/font_settings.h"
#include "pages/logger/logger_channels.h"
#include "pages/logger/trace_file.h"
#include "pages/map/map_reinterpolation.h"
#include "pages/scantool/scan_dictionaries.h"
#include "pages/scantool/scan_report.h"
#include "pages/settings/port_memory.h"

#include "support/real_failures.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

#include <QDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// A file name and the save that writes it. The name must match the one used inside the function,
// because the test puts the earlier contents under it.
struct SaveCase {
    const char* file;
    // The save's answer, or nothing for a save that gives none.
    std::function<std::optional<bool>(const ScratchFolder& folder)> save;
};

// Stands in the target before the save; losing or shortening it shows that the save wrote over the
// file directly.
const QByteArray Earlier = "earlier\r\n";

// The report writer gets a folder and makes up the file name itself, reporting failure by an empty
// path. That is turned into the bool the other saves give, and the prompt is counted here because
// the recorder is local.
std::optional<bool> scanReportSaved(const ScratchFolder& folder)
{
    RecordingPrompts prompts;
    const ScanReportInput input {folder.path(), "ERRORS", 1, QDateTime::currentDateTime(), QLocale::c(), "Title"};
    const QString path = WriteScanReport(input, ScanGrid {}, [](const QString&) { return true; }, prompts);
    EXPECT_EQ(prompts.shown.size(), 1) << "the failure is shown";
    return !path.isEmpty();
}

const SaveCase Saves[] = {
    {"config.cmx",
     [](const ScratchFolder& f) -> std::optional<bool> {
         return WriteConfigFile(f.filePath("config.cmx"), {{"[INFO]", {"a note"}}});
     }},
    {"dump.txt",
     [](const ScratchFolder& f) -> std::optional<bool> { return WriteExportDump(f.filePath("dump.txt"), {}, "x"); }},
    {"channels.ini",
     [](const ScratchFolder& f) -> std::optional<bool> {
         return WriteChannelSet(f.filePath("channels.ini"), {LoggerChannel {}});
     }},
    {"trace.txt",
     [](const ScratchFolder& f) -> std::optional<bool> {
         return CopyLoggerFile(f.filePath("recording"), f.filePath("trace.txt"));
     }},
    {"PortCom.ini",
     [](const ScratchFolder& f) -> std::optional<bool> { return WritePortMemory(f.filePath("PortCom.ini"), "USB"); }},
    {"access.ini",
     [](const ScratchFolder& f) -> std::optional<bool> {
         return saveAccessPasswords(f.filePath("access.ini"), AccessPasswordStore {});
     }},
    {"dmx.con",
     [](const ScratchFolder& f) -> std::optional<bool> {
         // Neither setter gives a result to pass on, so nullopt leaves the test with the file's
         // bytes and the folder's contents to judge by.
         ClsLingue dictionary;
         dictionary.setPathAttualeLingua(f.filePath("dmx.con"));
         dictionary.setIdLingua(1);
         return std::nullopt;
     }},
    {"font.con",
     [](const ScratchFolder& f) -> std::optional<bool> { return SaveFontSettings(f.filePath("font.con"), "Arial", 0); }},
    {"SelPar.ini",
     [](const ScratchFolder& f) -> std::optional<bool> {
         // Marks one entry so that there is a selection to write.
         PidTable table(1);
         table[0].Monitored = table[0].Supported = true;
         ReadWritePidSelection(f.filePath("SelPar.ini"), table, 1);
         return std::nullopt;
     }},
    {"ScanOut.html", scanReportSaved},
    {"dopo.txt",
     [](const ScratchFolder& f) -> std::optional<bool> {
         return CreaFileDebug(QByteArray(16, 1), QByteArray(16, 2), QByteArray(256, 3), "dopo.txt", f.path());
     }},
};

// Each case gets a new folder holding two files, the earlier target and a recording; after the
// failed save the same two must remain.
TEST(FullDiskSaves, EverySaveSaysItFailedAndKeepsTheEarlierFile)
{
    for (const SaveCase& c : Saves) {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        // The source for the trace copy. It is written for the other cases too, which keeps the
        // final file count at two throughout.
        folder.writeBytes("recording", "a line\r\nanother line\r\n");
        const QString path = folder.writeBytes(c.file, Earlier);
        std::optional<bool> saved;
        {
            // The limit lasts for this block alone. If it outlived the save, writing the next
            // case's files would fail as well.
            const FileSizeLimit full(2);
            saved = c.save(folder);
        }
        // A save without an answer skips this check and is judged by the files.
        if (saved) {
            EXPECT_FALSE(*saved);
        }
        EXPECT_EQ(ScratchFolder::readBytes(path), Earlier);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "no temporary file stays behind";
    }
}

} // namespace
