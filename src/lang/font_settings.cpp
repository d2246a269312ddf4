#include "lang/font_settings.h"

#include "base/file_helpers.h"
#include "base/line_reader.h"

namespace {
const QString IconMarker = QStringLiteral("[START_ICONA]");

}

QStringList readDelimitedFields(const QString& text)
{
    QStringList fields;
    for (const QString& line : SplitLinesAtCrOrCrLf(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r')))) {
        // Every line holds at least one field, an empty line an empty one.
        qsizetype i = 0;
        const qsizetype n = line.size();
        do {
            while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
                ++i;
            QString field;
            if (i < n && line[i] == QLatin1Char('"')) {
                ++i;
                while (i < n && line[i] != QLatin1Char('"'))
                    field.append(line[i++]);
                while (i < n && line[i] != QLatin1Char(','))
                    ++i;
            } else {
                while (i < n && line[i] != QLatin1Char(','))
                    field.append(line[i++]);
            }
            fields.append(field);
        } while (i++ < n);
    }
    return fields;
}

bool SaveFontSettings(const QString& path, const QString& name, quint8 charset)
{
    if (name.isEmpty())
        return true;
    // A folder that takes no new file must not lose the installer's choice.
    return SaveFileBytes(path, EncodeAnsiText(name) + "\r\n " + QByteArray::number(charset) + "\r\n", nullptr,
                         SaveMode::AtomicOrInPlace);
}

void LoadFontSettings(const QString& path, LanguageData& language, const SystemMessageFont& systemFont)
{
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes) {
        if (!language.FontName.isEmpty())
            return;
        QString name;
        quint8 charset = 0;
        if (systemFont && systemFont(name, charset)) {
            language.FontName = name;
            language.FontCharset = charset;
        }
        // Written even without a name, as the original does: nothing then.
        SaveFontSettings(path, language.FontName, language.FontCharset);
        return;
    }
    const QStringList fields = readDelimitedFields(DecodeAnsiText(*bytes));
    const QString name = fields.value(0).trimmed();
    if (!name.isEmpty())
        language.FontName = name;
    bool ok = false;
    const int charset = fields.value(1).trimmed().toInt(&ok);
    if (ok && charset >= 0 && charset <= 255)
        language.FontCharset = static_cast<quint8>(charset);
}

QString ZeroTerminatedBytesToText(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return DecodeAnsiText(end < 0 ? bytes : bytes.left(end));
}

QString GetLanguageIconPath(const ClsLingue& dictionary, int language, const QString& iconFolder)
{
    const int marker = dictionary.findEntry(IconMarker, language);
    if (marker < 0)
        return QString();
    const std::optional<QString> path = PathInsideFolder(iconFolder, dictionary.VoceDizionario(language, marker + 1));
    return path && IsRegularFile(*path) ? *path : QString();
}
