/*
 * Turns a tab-separated source table into a numbered list of texts per language, and that list
 * into the bytes of a dictionary file. The parser first collects texts with a fixed entry number
 * and texts that count from a section marker. The layout step then gives each section its place in
 * table order, fills gaps with "~" and puts the fixed texts in last. Other code finds a section
 * through the recorded marker index, so the positions must come out the same in every language.
 */
#include "sample_dictionary.h"

#include "base/line_reader.h"

#include <QRegularExpression>

namespace sample_data {
namespace {

const QString Filler = QStringLiteral("~");
constexpr int LanguageCount = 2;

struct Section {
    QString marker;
    QMap<int, QStringList> texts; // offset -> one text per language
};

// The number put in for %n lets one row serve a range: "+3..+5" with "Item %n" gives Item 3, Item
// 4 and Item 5. For a fixed text it is the entry number.
QString unescape(QString text, const QString& programName, int offset)
{
    text.replace(QStringLiteral("\\s"), QStringLiteral(" "));
    text.replace(QStringLiteral("{program}"), programName);
    text.replace(QStringLiteral("%n"), QString::number(offset));
    return text;
}

class TableParser {
public:
    TableParser(const QString& programName) : program_(programName) {}

    bool parse(const QString& table)
    {
        const QStringList lines = table.split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            QString line = lines[n];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (!parseLine(line))
                return fail(QStringLiteral("line %1: %2").arg(n + 1).arg(line));
        }
        return true;
    }

    QString error;
    QMap<int, QStringList> fixed;
    QList<Section> sections;

private:
    bool fail(const QString& why)
    {
        error = why;
        return false;
    }

    bool parseLine(const QString& line)
    {
        // The brackets stay part of the marker. Rows with "+" offsets that follow belong to this
        // section until the next marker.
        if (line.startsWith(QLatin1Char('['))) {
            sections.append({line, {}});
            return line.endsWith(QLatin1Char(']'));
        }
        const QStringList columns = line.split(QLatin1Char('\t'));
        if (columns.size() != 1 + LanguageCount)
            return false;
        static const QRegularExpression fixedKey(QStringLiteral("^=(\\d+)$"));
        static const QRegularExpression offsetKey(QStringLiteral("^\\+(\\d+)(?:\\.\\.\\+(\\d+))?$"));
        if (const auto m = fixedKey.match(columns[0]); m.hasMatch()) {
            // Fixed entries may be 0 to 77 or 360: "=77" and "=360" pass, "=78" fails, because
            // sections are laid out from 78 on. A repeated entry is refused instead of replacing
            // the first.
            const int entry = m.captured(1).toInt();
            if ((entry >= FirstSectionEntry && entry != FixedMidEntry) || fixed.contains(entry))
                return false;
            fixed[entry] = texts(columns, entry);
            return true;
        }
        const auto m = offsetKey.match(columns[0]);
        if (!m.hasMatch() || sections.isEmpty())
            return false;
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        // Offset 0 is the slot of the marker itself, so texts start at 1.
        if (from < 1 || to < from)
            return false;
        for (int offset = from; offset <= to; ++offset) {
            if (sections.last().texts.contains(offset))
                return false;
            sections.last().texts[offset] = texts(columns, offset);
        }
        return true;
    }

    QStringList texts(const QStringList& columns, int offset) const
    {
        QStringList t;
        for (int k = 1; k <= LanguageCount; ++k)
            t.append(unescape(columns[k], program_, offset));
        return t;
    }

    QString program_;
};

} // namespace

std::optional<DictionaryLayout> layoutDictionary(const QString& table, const QString& programName, QString* error)
{
    TableParser parser(programName);
    auto failed = [&](const QString& why) -> std::optional<DictionaryLayout> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!parser.parse(table))
        return failed(parser.error);

    QList<QStringList> entries(FirstSectionEntry, QStringList(LanguageCount, Filler));
    DictionaryLayout layout;
    for (const Section& s : parser.sections) {
        if (s.texts.isEmpty())
            return failed(QStringLiteral("%1 has no entries").arg(s.marker));
        // The marker adds one slot to the highest offset: offsets 1 and 4 give size 5, and 2 and 3
        // become fillers. From entry 350, size 10 ends at 359 and fits; size 11 would reach 360,
        // so the marker moves to 361.
        const int size = s.texts.lastKey() + 1;
        // No section may cover the absolute entry 360.
        if (entries.size() <= FixedMidEntry && entries.size() + size > FixedMidEntry)
            while (entries.size() <= FixedMidEntry)
                entries.append(QStringList(LanguageCount, Filler));
        if (layout.markers.contains(s.marker))
            return failed(QStringLiteral("%1 appears twice").arg(s.marker));
        layout.markers[s.marker] = static_cast<int>(entries.size());
        entries.append(QStringList(LanguageCount, s.marker));
        for (int offset = 1; offset < size; ++offset)
            entries.append(s.texts.value(offset, QStringList(LanguageCount, Filler)));
    }
    // Sections may end before 360, so the list grows to 361 entries to give the fixed text a slot.
    while (entries.size() <= FixedMidEntry)
        entries.append(QStringList(LanguageCount, Filler));
    for (auto it = parser.fixed.cbegin(); it != parser.fixed.cend(); ++it)
        entries[it.key()] = it.value();

    // Checked after the fixed texts are in, so it covers them as well as the section texts.
    for (const QStringList& e : entries)
        for (const QString& text : e)
            if (text.isEmpty())
                return failed(QStringLiteral("an empty text would shift every later entry"));

    layout.languageHeaders = {QStringLiteral("#English&1&EN"), QStringLiteral("#Deutsch&1&DE")};
    layout.languages = QList<QStringList>(LanguageCount);
    for (const QStringList& e : entries)
        for (int k = 0; k < LanguageCount; ++k)
            layout.languages[k].append(e[k]);
    return layout;
}

QByteArray formatDictionary(const DictionaryLayout& layout)
{
    QStringList lines;
    for (int k = 0; k < layout.languages.size(); ++k) {
        lines.append(QStringLiteral("###"));
        lines.append(layout.languageHeaders.value(k));
        lines += layout.languages[k];
    }
    return EncodeAnsiText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace sample_data
