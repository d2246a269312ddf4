#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One language block of the dictionary file.
struct LanguageRecord {
    qint16 Id = 0;
    QString Name;       // header field 1, with its "#"
    qint16 Number = 1;  // header field 2; kept, not used
    QString Code;       // header field 3, the scan tool's language code
    QStringList Entries {QString()};
};

// The language dictionary: parallel lists of entries, one per language, and
// the current language kept in its own one-number file. Entry k has the same
// meaning in every language; forms find their texts through marker entries.
class ClsLingue {
public:
    ClsLingue();

    // The current language, read from the current-language file on every
    // call; -1 when the file is missing or holds no number. A choice the
    // file could not take holds instead, until the file takes one.
    qint16 IdLingua() const;
    // Rewrites the current-language file; when it does not exist or cannot
    // be written, the choice is kept in memory for this session.
    void setIdLingua(qint16 newVal);

    QString NomeLingua(int language) const;
    qint16 UboundLingue() const;
    // The highest entry index of the first language.
    qint16 UboundVoci() const;

    // False when the dictionary file could not be read (the table stays empty).
    bool LoadDizionario();

    QString PathDizionario() const { return pathDizionario_; }
    void setPathDizionario(const QString& newStr) { pathDizionario_ = newStr; }
    QString PathAttualeLingua() const { return pathAttualeLingua_; }
    void setPathAttualeLingua(const QString& newStr) { pathAttualeLingua_ = newStr; }

    // "" when either index is negative or beyond that language's table.
    QString VoceDizionario(int idLng, int idVoce) const;
    QString Sigla(int language) const;

    // The first entry 0..UboundVoci of the language equal to the text, or -1
    // (the forms' marker search; language 0 unless a form says otherwise).
    int findEntry(const QString& text, int language = 0) const;
    // The last such entry, or -1.
    int findLastEntry(const QString& text, int language) const;
    // VoceDizionario of the current language.
    QString currentText(int idVoce) const;

    const QList<LanguageRecord>& languages() const { return table_; }

private:
    bool isInTable(int language) const { return language >= 0 && language < table_.size(); }
    void addLanguage(const QString& header);

    QList<LanguageRecord> table_;
    qint16 languageCount_ = 0;
    QString pathDizionario_;
    QString pathAttualeLingua_;
    std::optional<qint16> sessionLanguage_;
};
