/*
 * Lists the PDF manuals of a folder, either all of them or narrowed by the current language and
 * the edition. manualListFor chooses between the two and leaves the matching of names to
 * FillManualList.
 */
#include "pages/settings/manual_list.h"

#include "editions/edition.h"
#include "lang/cls_lingue.h"

#include <QDir>

QStringList FillManualList(const QString& manualsFolder, const QString& wanted, const QString& excluded)
{
    const QStringList names = QDir(manualsFolder)
                                  .entryList({QStringLiteral("*.pdf")}, QDir::Files,
                                             QDir::Unsorted);
    QStringList listed;
    for (const QString& name : names) {
        if (!wanted.isEmpty() && !name.contains(wanted, Qt::CaseInsensitive))
            continue;
        // Every name contains the empty text, so without the isEmpty test an empty excluded would
        // drop the whole list.
        if (!excluded.isEmpty() && name.contains(excluded, Qt::CaseInsensitive))
            continue;
        listed.append(name);
    }
    return listed;
}

QString manualLanguageFilter(const ClsLingue& dictionary)
{
    // A language named "English" gives "Engl"; a name shorter than four characters is used whole.
    return dictionary.NomeLingua(dictionary.IdLingua()).left(4);
}

QString manualExclusion(const Edition& edition)
{
    return edition.isFirst() ? QStringLiteral("ZN+") : QStringLiteral("ZN_OBD");
}

QStringList manualListFor(const QString& manualsFolder, bool languageFilterOn, const ClsLingue& dictionary,
                          const Edition& edition)
{
    // Two empty texts switch off both tests, so the other edition's manuals are listed too.
    if (!languageFilterOn)
        return FillManualList(manualsFolder, QString(), QString());
    return FillManualList(manualsFolder, manualLanguageFilter(dictionary), manualExclusion(edition));
}

QString ManualNotShownText(const QString& path)
{
    return QStringLiteral("No association for file extension: ") + path;
}
