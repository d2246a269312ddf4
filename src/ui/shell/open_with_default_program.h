#pragma once

#include <QString>

// Asks the desktop to open the file with its default program (a manual, the
// scan report); true when the desktop took the request. The path is handed
// over as a file URL, never through a shell command line.
bool OpenWithDefaultProgram(const QString& fullPath);
