#pragma once

#include <QString>

#include <optional>

struct StartupPaths;

// The user's documents folder; false when the system names none or it does
// not exist.
bool GetDocumentsFolder(QString& folder);
std::optional<QString> documentsFolder();

// Sets DataFolder ("VEP_Data" in the documents folder, else the root's Data
// folder) and creates it; then copies the older program's data files into it
// when both folders exist, never replacing a file already there. Errors are
// skipped.
void PrepareDataFolder(StartupPaths& paths, const std::optional<QString>& documentsFolder);
