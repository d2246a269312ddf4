#pragma once

#include <QString>

class QWidget;

// The program's file dialogs are Qt's own, never the desktop's: a desktop's
// dialog would add the default suffix only once it has closed, so its
// replace question would be asked for another name than the one written;
// and only Qt's can be placed over the window it belongs to. Each opens
// centred over the parent's window, wide enough to show its columns whole.

// Whether the dialog asks before the name chosen replaces a file.
enum class ReplaceQuestion {
    Asked,
    NotAsked, // the save replaces an earlier file without a question
};

// The name of an existing file the installer picks, or an empty text when
// he leaves the dialog.
QString AskFileToOpen(QWidget* parent, const QString& folder, const QString& filter);

// The name the installer picks to save a file under, or an empty text when
// he leaves the dialog. A name typed without a suffix takes `defaultSuffix`,
// or, when that is empty, the suffix of the first filter's first pattern
// ("cmx" for "Config Files  (*.cmx)"), before any replace question.
QString AskFileToSave(QWidget* parent, const QString& folder, const QString& filter,
                      ReplaceQuestion question = ReplaceQuestion::Asked, const QString& defaultSuffix = QString());

// The suffix of the first pattern of a dialog filter's first entry: "cmx"
// for "Config Files  (*.cmx);;All Files  (*.*)", "" where that pattern names
// no single suffix ("*.*", "*").
QString firstFilterSuffix(const QString& filter);
