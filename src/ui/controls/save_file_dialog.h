#pragma once

#include <QString>

class QWidget;

// The name the installer picks to save a file under, or an empty text when
// he leaves the dialog. The dialog is always Qt's own: a desktop's dialog
// would add the default suffix only once it has closed, so its replace
// question would be asked for another name than the one written.
// `pageAsksBeforeReplacing`: the dialog asks nothing, the page does.
QString AskFileToSave(QWidget* parent, const QString& folder, const QString& filter,
                      const QString& defaultSuffix = QString(), bool pageAsksBeforeReplacing = false);
