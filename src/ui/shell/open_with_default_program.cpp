/*
 * Opens a local file through the desktop, answering false for an empty path.
 */
#include "ui/shell/open_with_default_program.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWithDefaultProgram(const QString& fullPath)
{
    if (fullPath.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fullPath));
}
