#include "lang/cls_lingue.h"

#include "base/file_helpers.h"
#include "base/line_reader.h"
#include "base/numbers.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString LanguageBlockMark = QStringLiteral("###");

std::optional<qint16> numberOfLine(const QString& line)
{
    bool ok = false;
    const double v = line.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double r = roundHalfEven(v);
    if (r < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    if (r > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    return static_cast<qint16>(r);
}

bool writeLanguageIndex(const QString& path, qint16 value)
{
    // A folder that takes no new file must not lose the installer's choice.
    return SaveFileBytes(path, QByteArray::number(value) + "\r\n", nullptr, SaveMode::AtomicOrInPlace);
}

} // namespace

ClsLingue::ClsLingue() : table_ {LanguageRecord {}} {}

qint16 ClsLingue::IdLingua() const
{
    if (sessionLanguage_)
        return *sessionLanguage_;
    const std::optional<QStringList> lines = ReadAnsiLines(pathAttualeLingua_);
    if (!lines)
        return -1;
    for (const QString& line : *lines)
        if (const auto v = numberOfLine(line))
            return std::max<qint16>(*v, -1); // names no language: not chosen
    return -1;
}

void ClsLingue::setIdLingua(qint16 newVal)
{
    if (QFileInfo(pathAttualeLingua_).isFile() && writeLanguageIndex(pathAttualeLingua_, newVal)) {
        sessionLanguage_.reset();
        return;
    }
    // Without a file that takes it, the choice still holds for this session.
    sessionLanguage_ = newVal;
}

QString ClsLingue::NomeLingua(int language) const
{
    if (!isInTable(language))
        return QString();
    const QString& name = table_[language].Name;
    if (name.startsWith(QLatin1Char('#')) && name.size() > 1)
        return name.mid(1);
    return QString();
}

qint16 ClsLingue::UboundLingue() const { return languageCount_; }

qint16 ClsLingue::UboundVoci() const
{
    return static_cast<qint16>(table_.first().Entries.size() - 1);
}

void ClsLingue::addLanguage(const QString& header)
{
    ++languageCount_;
    const QStringList fields = header.split(QLatin1Char('&'));
    LanguageRecord r;
    r.Id = languageCount_;
    r.Name = fields.value(0);
    bool ok = false;
    const int number = fields.value(1).trimmed().toInt(&ok);
    r.Number = ok && number >= 1 ? static_cast<qint16>(std::min(number, 32767)) : 1;
    r.Code = fields.value(2);
    r.Entries.clear();
    if (languageCount_ == 0)
        table_[0] = r;
    else
        table_.append(r);
}

bool ClsLingue::LoadDizionario()
{
    const std::optional<QStringList> lines = ReadAnsiLines(pathDizionario_);
    if (lines) {
        languageCount_ = -1;
        table_ = {LanguageRecord {}};
        // Lines before the first "###" have no language to belong to; they are dropped.
        for (qsizetype i = 0; i < lines->size(); ++i) {
            const QString& line = (*lines)[i];
            if (line.isEmpty())
                continue;
            if (line == LanguageBlockMark) {
                // The count is 16-bit: a block beyond it would wrap it negative.
                if (i + 1 >= lines->size() || languageCount_ == std::numeric_limits<qint16>::max())
                    break;
                addLanguage((*lines)[++i]);
            } else if (languageCount_ >= 0 && table_[languageCount_].Entries.size() < 32767) {
                table_[languageCount_].Entries.append(line);
            }
        }
        for (LanguageRecord& r : table_)
            if (r.Entries.isEmpty())
                r.Entries.append(QString());
    }

    if (QFileInfo(pathAttualeLingua_).isFile()) {
        if (IdLingua() > languageCount_)
            setIdLingua(0);
    } else if (pathDizionario_.size() > 3) {
        pathAttualeLingua_ = pathDizionario_.left(pathDizionario_.size() - 3) + QStringLiteral("con");
        writeLanguageIndex(pathAttualeLingua_, -1);
    }
    return lines.has_value();
}

QString ClsLingue::VoceDizionario(int idLng, int idVoce) const
{
    if (idVoce < 0 || !isInTable(idLng))
        return QString();
    return table_[idLng].Entries.value(idVoce);
}

QString ClsLingue::Sigla(int language) const
{
    return isInTable(language) ? table_[language].Code : QString();
}

int ClsLingue::findEntry(const QString& text, int language) const
{
    const int last = UboundVoci();
    for (int k = 0; k <= last; ++k)
        if (VoceDizionario(language, k) == text)
            return k;
    return -1;
}

int ClsLingue::findLastEntry(const QString& text, int language) const
{
    for (int k = UboundVoci(); k >= 0; --k)
        if (VoceDizionario(language, k) == text)
            return k;
    return -1;
}

QString ClsLingue::currentText(int idVoce) const { return VoceDizionario(IdLingua(), idVoce); }
