#pragma once

#include <QString>

// Paths may use "/" or "\" as separators; both count alike.

// True when the path names a file that can be opened for reading.
bool FileExists(const QString& path);
// True when the path names an existing folder.
bool FolderExists(const QString& path);
// Creates the folder (and missing parents) unless it exists; false when it
// cannot be created.
[[nodiscard]] bool EnsureFolder(const QString& path);
// The part before the last separator when the path holds at least two
// separators, otherwise "". A trailing separator counts as the last one.
QString GetParentFolder(const QString& path);
