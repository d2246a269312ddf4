/*
 * Formats through the system locale, whatever default locale the program has set in Qt.
 */
#include "base/date_text.h"

#include <QLocale>

QString GeneralDateTimeText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QLocale::LongFormat);
}
