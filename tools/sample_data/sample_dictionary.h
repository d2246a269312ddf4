#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace sample_data {

// The sample dictionary laid out from its source table (dictionary.tsv):
// absolute entries 0..77 and 360, form sections from 78 on (never across 360),
// "~" in every slot nothing fills.
struct DictionaryLayout {
    QStringList languageHeaders;   // "#English&1&EN" ...
    QList<QStringList> languages;  // [language][entry]
    QMap<QString, int> markers;    // marker -> its entry index
};

inline constexpr int FirstSectionEntry = 78;
inline constexpr int FixedMidEntry = 360;

// Nothing (and the reason) when the table is malformed.
std::optional<DictionaryLayout> layoutDictionary(const QString& table, const QString& programName,
                                                 QString* error = nullptr);

// The dictionary file: "###", the header, the entries of each language; CR LF
// lines in Windows-1252.
QByteArray formatDictionary(const DictionaryLayout& layout);

} // namespace sample_data
