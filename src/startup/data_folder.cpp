/*
 * Finds the documents folder and settles where the program keeps its data. PrepareDataFolder reads
 * RootFolder and OlderProgramDataFolder from StartupPaths, so both must be set before the call,
 * and writes DataFolder. Older files are copied only when the documents location is used.
 */
#include "startup/data_folder.h"

#include "base/file_helpers.h"
#include "startup/startup_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

bool GetDocumentsFolder(QString& folder)
{
    const QString found = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can name a location that does not exist, hence the second test. On failure `folder` keeps
    // its value.
    if (found.isEmpty() || !FolderExists(found))
        return false;
    folder = found;
    return true;
}

std::optional<QString> documentsFolder()
{
    QString folder;
    return GetDocumentsFolder(folder) ? std::optional<QString>(folder) : std::nullopt;
}

namespace {

void copyOlderProgramData(const StartupPaths& paths)
{
    const QDir older(paths.OlderProgramDataFolder);
    if (!FolderExists(paths.OlderProgramDataFolder))
        return;
    const QDir data(paths.DataFolder);
    // Takes the files directly in the older folder, hidden ones included; subfolders are not
    // entered.
    for (const QString& name : older.entryList(QDir::Files | QDir::Hidden)) {
        // QFile::copy refuses an existing target, so nothing is overwritten.
        QFile::copy(older.filePath(name), data.filePath(name));
    }
}

} // namespace

void PrepareDataFolder(StartupPaths& paths, const std::optional<QString>& documentsFolder)
{
    if (documentsFolder) {
        paths.DataFolder = *documentsFolder + QStringLiteral("/VEP_Data/");
        // The copy runs on every call, not just when the folder is new, so an older file missing
        // from it is brought in again.
        if (FolderExists(paths.DataFolder) || EnsureFolder(paths.DataFolder)) {
            copyOlderProgramData(paths);
            return;
        }
    }
    // A documents folder that takes no folder is as good as none.
    paths.DataFolder = paths.RootFolder + QStringLiteral("/Data/");
    (void)EnsureFolder(paths.DataFolder);
}
