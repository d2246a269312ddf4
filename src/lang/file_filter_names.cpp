#include "lang/file_filter_names.h"

#include <QStringList>

namespace {

// Offsets 1, 2 ... after the marker, in this order.
const QStringList EnglishNames {
    QStringLiteral("Config Files"), QStringLiteral("Text Files"), QStringLiteral("View Files"),
    QStringLiteral("Mod Files"),    QStringLiteral("Map Files"),  QStringLiteral("All Files"),
};

// A name stands before its patterns' opening parenthesis, after the start
// or a separator of entries.
bool isNameAt(const QString& filter, qsizetype at, const QString& name)
{
    const bool starts = at == 0 || filter[at - 1] == QLatin1Char(';') || filter[at - 1] == QLatin1Char('|');
    const QString rest = filter.mid(at + name.size()).trimmed();
    return starts && rest.startsWith(QLatin1Char('('));
}

} // namespace

QString FileFilterInCurrentLanguage(const ClsLingue& dictionary, const QString& filter)
{
    const int marker = dictionary.findEntry(QStringLiteral("[FileDialogs]"));
    if (marker < 0)
        return filter;
    QString out = filter;
    for (qsizetype k = 0; k < EnglishNames.size(); ++k) {
        const QString& name = EnglishNames[k];
        const QString shown = dictionary.currentText(marker + int(k) + 1);
        if (shown.isEmpty() || shown == QStringLiteral("~"))
            continue;
        for (qsizetype at = out.indexOf(name); at >= 0; at = out.indexOf(name, at + 1)) {
            if (isNameAt(out, at, name)) {
                out.replace(at, name.size(), shown);
                at += shown.size() - 1;
            }
        }
    }
    return out;
}
