#pragma once

#include <QString>
#include <QStringList>

class ClsLingue;
struct Edition;

// The names of the manuals ("*.pdf") in the folder, in the order the file
// system lists them: those containing wanted (when not empty) and not
// containing excluded (when not empty), both without regard to case.
QStringList FillManualList(const QString& manualsFolder, const QString& wanted, const QString& excluded);

// The language filter's wanted text: the first four characters of the
// current language's name.
QString manualLanguageFilter(const ClsLingue& dictionary);
// The manuals of the other edition's hardware, never listed with the filter on.
QString manualExclusion(const Edition& edition);

// The list the page shows: every manual, or with the language filter on the
// current language's manuals of this edition.
QStringList manualListFor(const QString& manualsFolder, bool languageFilterOn, const ClsLingue& dictionary,
                          const Edition& edition);

// The box's text for a manual that no viewer shows, naming the manual.
QString ManualNotShownText(const QString& path);
