/*
 * Turns configuration lines into the injector, gas-level, lambda and temperature type tables, and
 * serves the lookups and combo lists built on them. One walk over the lines recognises a block by
 * its key; TypeLoader then reads the lines at fixed distances from that key into a TypeRecord,
 * whose numbered values have a different meaning in each table. The tables are gathered locally
 * and stored at the end of the walk. The injector test file must be read after that, because the
 * walk replaces the injector table. The option list functions at the end stand apart from the
 * tables.
 */
#include "config/type_tables.h"

#include "config/config_lines.h"
#include "base/file_helpers.h"

#include <algorithm>

namespace {

const QString InjectorKeyPrefix = QStringLiteral("[InjType_");
const QString GasLevelKeyPrefix = QStringLiteral("[GasLevel_");
const QString LambdaKeyPrefix = QStringLiteral("[Lambda_");
const QString TemperatureKeyPrefix = QStringLiteral("[SensTemp_");

constexpr int InjectorKindBoth = 0;
constexpr int InjectorKindLpg = 1;
constexpr int InjectorKindCng = 2;
constexpr qint32 AllTypesLevel = 4420;
constexpr qint32 CodeNotRead = -1;

// Reads the value lines of one table walk and reports each failing step.
class TypeLoader {
public:
    TypeLoader(const QStringList& lines, UserPrompts& prompts) : lines_(lines), prompts_(prompts) {}

    // Only reports; the caller decides what value remains and carries on.
    void fail(const QString& description)
    {
        prompts_.showMessage(ConfigSensorErrorTitle, QStringLiteral("LeggiTipo_Inj_SensLevel_Lambda: ") + description,
                             UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    }

    std::optional<QString> line(qsizetype index)
    {
        if (index >= 0 && index < lines_.size())
            return lines_[index];
        fail(QStringLiteral("line %1 is missing").arg(index + 1));
        return std::nullopt;
    }

    void readName(qsizetype index, QString& name)
    {
        if (const auto l = line(index))
            name = l->trimmed();
    }

    // Writes the value only on success, so the caller's default survives a failure. A missing line
    // was already reported by line() and gets no second box.
    void readNumber(qsizetype index, qint32& value)
    {
        const auto l = line(index);
        if (!l)
            return;
        if (const auto v = parseWholeNumber(*l))
            value = *v;
        else
            fail(QStringLiteral("line %1 is not a number: \"%2\"").arg(index + 1).arg(*l));
    }

    // The code written in the key: the digits characters before its last one.
    qint32 codeFromKey(qsizetype keyIndex, int digits)
    {
        // Not range-checked: the index must be that of a key the walk has just matched.
        const QString& key = lines_[keyIndex];
        if (key.size() > digits) {
            // With 3 digits, "[InjType_012]" has 13 characters, so the text from position 9 is
            // taken: "012". The key must end at its bracket; one trailing space would shift the
            // window to "12]".
            if (const auto v = parseWholeNumber(key.mid(key.size() - 1 - digits, digits)))
                return *v;
        }
        fail(QStringLiteral("line %1: the code of \"%2\" cannot be read").arg(keyIndex + 1).arg(key));
        return CodeNotRead;
    }

    TypeRecord injectorType(qsizetype k)
    {
        TypeRecord r;
        r.Values[1] = codeFromKey(k, 3);
        readName(k + 1, r.Name);
        // Lines 3/4 and 6/7 fill the record crossed.
        static constexpr int valueOfLine[] = {0, 0, 2, 4, 3, 5, 7, 6, 8, 9};
        // n is the distance from the key, so line k + 3 fills value 4 and line k + 4 fills value
        // 3. The first two slots are padding, since those lines are the key and the name.
        for (int n = 2; n <= 9; ++n)
            readNumber(k + n, r.Values[valueOfLine[n]]);
        return r;
    }

    TypeRecord gasLevelType(qsizetype k)
    {
        TypeRecord r;
        readName(k + 1, r.Name);
        readNumber(k + 2, r.Values[7]);
        for (int n = 3; n <= 8; ++n)
            readNumber(k + n, r.Values[n - 2]);
        readNumber(k + 9, r.Values[8]);
        readNumber(k + 10, r.Values[9]);
        return r;
    }

    TypeRecord lambdaType(qsizetype k)
    {
        TypeRecord r;
        r.Values[1] = codeFromKey(k, 2);
        readName(k + 1, r.Name);
        for (int n = 2; n <= 7; ++n)
            readNumber(k + n, r.Values[n]);
        return r;
    }

    TypeRecord temperatureType(qsizetype k)
    {
        TypeRecord r;
        r.Values[1] = codeFromKey(k, 2);
        readName(k + 1, r.Name);
        readNumber(k + 2, r.Values[2]);
        return r;
    }

    void readFloat(qsizetype index, float& value)
    {
        const auto l = line(index);
        if (!l)
            return;
        bool ok = false;
        // Accepts a decimal comma as well as a point, so "2,5" reads as 2.5 whatever the system's
        // locale.
        const float v = QString(l->trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toFloat(&ok);
        if (ok)
            value = v;
        else
            fail(QStringLiteral("line %1 is not a number: \"%2\"").arg(index + 1).arg(*l));
    }

private:
    // Held by reference: the list and the prompts must outlive the loader.
    const QStringList& lines_;
    UserPrompts& prompts_;
};

// The data files write these paths with backslashes after the root
// ("\lng\..."). A path leading out of the root names no file.
QString pathUnderRoot(const QString& rootFolder, const QString& value)
{
    // Leading separators are dropped so that the value counts as relative to the root: "\lng\a"
    // becomes "lng\a".
    qsizetype start = 0;
    while (start < value.size() && (value[start] == QLatin1Char('\\') || value[start] == QLatin1Char('/')))
        ++start;
    return PathInsideFolder(rootFolder, value.mid(start)).value_or(QString());
}

// A table that found no block gets the placeholder record that isEmptyTypeTable recognises.
QList<TypeRecord> orEmpty(QList<TypeRecord> table)
{
    return table.isEmpty() ? emptyTypeTable() : table;
}

// A kind other than 0, 1 or 2 is shown for neither fuel.
bool isShownBelowAllTypesLevel(qint32 kind, bool cngSelected)
{
    return kind == InjectorKindBoth || (kind == InjectorKindLpg && !cngSelected)
        || (kind == InjectorKindCng && cngSelected);
}

} // namespace

void LeggiTipo_Inj_SensLevel_Lambda(const QStringList& lines, const QString& rootFolder, ConfigData& c,
                                    UserPrompts& prompts)
{
    TypeLoader loader(lines, prompts);
    QList<TypeRecord> injectors, levels, secondLevels, lambdas, temperatures;

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString key = lines[i];
        if (key.startsWith(InjectorKeyPrefix)) {
            injectors.append(loader.injectorType(i));
            i += 8;
        } else if (key.startsWith(GasLevelKeyPrefix)) {
            const TypeRecord r = loader.gasLevelType(i);
            // Mode 0 puts the sensor in both tables, 1 in the first only, 2 in the second only,
            // and any other number in neither. A mode that cannot be read stays 0 and so lands in
            // both.
            const qint32 mode = r.Values[9];
            if (mode == 0 || mode == 1)
                levels.append(r);
            if (mode == 0 || mode == 2)
                secondLevels.append(r);
            // With the loop's own increment the walk goes on at the eleventh line after the key,
            // the first one this block did not read.
            i += 10;
        } else if (key.startsWith(LambdaKeyPrefix)) {
            lambdas.append(loader.lambdaType(i));
            i += 7;
        } else if (key.startsWith(TemperatureKeyPrefix)) {
            temperatures.append(loader.temperatureType(i));
            i += 2;
        } else if (key == QLatin1String("[SommaTempoInj_usec]")) {
            loader.readFloat(i + 1, c.InjectionTimeOffset);
        }

        // These three take the line after the key, which the walk then scans too.
        if (key == QLatin1String("[Path Default]")) {
            // When the line is missing, the path set before the walk is kept; a path that is
            // refused becomes empty instead.
            if (const auto v = loader.line(i + 1))
                c.DefaultLpgPresetPath = pathUnderRoot(rootFolder, *v);
        } else if (key == QLatin1String("[Path Default CNG]")) {
            if (const auto v = loader.line(i + 1))
                c.DefaultCngPresetPath = pathUnderRoot(rootFolder, *v);
        } else if (key == QLatin1String("[FinestraDisabilitaProcessoAdattativo]")) {
            // Starts at 0 so that a missing or unreadable value switches the warning off.
            qint32 flag = 0;
            loader.readNumber(i + 1, flag);
            c.AdaptivityWarningEnabled = flag == 1;
        }
    }

    // Each table is replaced whole, so nothing of an earlier load remains.
    c.InjectorTypes = orEmpty(injectors);
    c.GasLevelSensorTypes = orEmpty(levels);
    c.SecondGasLevelSensorTypes = orEmpty(secondLevels);
    c.LambdaSensorTypes = orEmpty(lambdas);
    c.TemperatureSensorTypes = orEmpty(temperatures);
}

bool ReadInjectorTestFile(const QString& path, Clock& clock, UserPrompts& prompts, ConfigData& c)
{
    if (!FileExists(path))
        return false;
    const QStringList lines = LoadConfigurationLines(path, clock, prompts);

    // Cleared before the search: a test file without an injector block still returns true and
    // leaves only the placeholder.
    c.InjectorTypes = emptyTypeTable();
    // Later injector blocks in the file are ignored.
    const auto found = std::find_if(lines.cbegin(), lines.cend(),
                                    [](const QString& l) { return l.startsWith(InjectorKeyPrefix); });
    if (found == lines.cend())
        return true;
    const qsizetype k = found - lines.cbegin();

    // This file's errors are silent: a value that cannot be read stays 0.
    auto number = [&](qsizetype index) -> qint32 {
        if (index >= lines.size())
            return 0;
        return parseWholeNumber(lines[index]).value_or(0);
    };
    // Relies on emptyTypeTable() supplying at least one record to fill.
    TypeRecord& r = c.InjectorTypes[0];
    const QString& key = lines[k];
    // The same three characters before the bracket that codeFromKey takes, but without a message
    // on failure.
    r.Values[1] = key.size() > 3 ? parseWholeNumber(key.mid(key.size() - 4, 3)).value_or(CodeNotRead) : CodeNotRead;
    if (k + 1 < lines.size())
        r.Name = lines[k + 1].trimmed();
    r.Values[2] = number(k + 2);
    r.Values[4] = number(k + 3);
    r.Values[3] = number(k + 4);
    r.Values[5] = number(k + 5);
    // The short form has a single line for values 5 and 7, so both get the same number.
    r.Values[7] = r.Values[5];
    r.Values[8] = number(k + 6);
    // Values 6 and 9 have no line in the short form. They are fixed here, and the kind chosen
    // makes the type appear for either fuel.
    r.Values[6] = 10000;
    r.Values[9] = InjectorKindBoth;
    return true;
}

bool isEmptyTypeTable(const QList<TypeRecord>& table)
{
    return table.isEmpty() || (table.size() == 1 && table.first() == TypeRecord {});
}

int FindTypeIndex(const QList<TypeRecord>& table, qint32 code)
{
    // Without this test, code 0 would match the placeholder, whose value 7 is 0.
    if (isEmptyTypeTable(table))
        return -1;
    for (qsizetype k = 0; k < table.size(); ++k)
        if (table[k].Values[7] == code)
            return static_cast<int>(k);
    return -1;
}

// A configuration without probe types holds one empty entry, id 0: it is
// found like any other.
int FindLambdaTypeIndex(const QList<TypeRecord>& lambdaTypes, qint32 code)
{
    for (qsizetype k = 0; k < lambdaTypes.size(); ++k)
        if (lambdaTypes[k].Values[1] == code)
            return static_cast<int>(k);
    return -1;
}

QStringList TypeTableComboItems(const QList<TypeRecord>& table)
{
    QStringList items;
    for (qsizetype k = 0; k < table.size(); ++k) {
        if (table[k].Name.isEmpty())
            continue;
        // Holds only while no record was skipped. With the names A, empty, C, the index is 2 at C
        // but the list has one item, so C is left out.
        if (k == items.size())
            items.append(table[k].Name);
    }
    return items;
}

QList<InjectorComboItem> BuildInjectorComboItems(const QList<TypeRecord>& injectorTypes, qint32 accessLevel,
                                                 bool cngSelected, const QString& lpgSuffix,
                                                 const QString& cngSuffix)
{
    QList<InjectorComboItem> items;
    for (const TypeRecord& r : injectorTypes) {
        const qint32 kind = r.Values[9];
        // Below this level the types of the other fuel are dropped and the names carry no suffix.
        if (accessLevel < AllTypesLevel) {
            if (isShownBelowAllTypesLevel(kind, cngSelected))
                items.append({r.Name, r.Values[1]});
            continue;
        }
        QString text = r.Name;
        if (kind == InjectorKindLpg)
            text += QStringLiteral(" - ") + lpgSuffix;
        else if (kind == InjectorKindCng)
            text += QStringLiteral(" - ") + cngSuffix;
        // The id is the type's code, not its table index, because filtering can make list
        // positions and table indexes differ.
        items.append({text, r.Values[1]});
    }
    return items;
}

QList<qint32> InjectorComboIdsOf(const QList<InjectorComboItem>& items)
{
    QList<qint32> ids;
    for (const auto& item : items)
        ids.append(item.Id);
    return ids;
}

QList<OptionListEntry> SplitOptionLists(const QString& captions, const QString& codes, const QString& tags)
{
    if (!captions.contains(QLatin1Char('|')) || !codes.contains(QLatin1Char('|')))
        return {{QStringLiteral("no"), 0, QStringLiteral("x")}};
    QList<OptionListEntry> entries;
    // Code 0 and an empty tag are what an entry keeps when the other lists are shorter than the
    // captions.
    for (const QString& caption : captions.split(QLatin1Char('|')))
        entries.append({caption.trimmed(), 0, QString()});
    const QStringList codeItems = codes.split(QLatin1Char('|'));
    const QStringList tagItems = tags.split(QLatin1Char('|'));
    for (qsizetype k = 0; k < entries.size(); ++k) {
        if (k < codeItems.size())
            entries[k].Code = parseWholeNumber(codeItems[k]).value_or(0);
        if (k < tagItems.size())
            entries[k].Tag = tagItems[k].trimmed();
    }
    return entries;
}

std::optional<QList<OptionListEntry>> SplitOptionListsStrict(const QString& captions, const QString& codes,
                                                             const QString& tags)
{
    QList<OptionListEntry> entries = SplitOptionLists(captions, codes, tags);
    // The placeholder entry did not take its code from the list, so there is nothing to check.
    if (!captions.contains(QLatin1Char('|')) || !codes.contains(QLatin1Char('|')))
        return entries;
    const QStringList codeItems = codes.split(QLatin1Char('|'));
    // Captions "A|B|C" with codes "1|2" fail at C, where the lenient split gives code 0.
    for (qsizetype k = 0; k < entries.size(); ++k)
        if (k >= codeItems.size() || !parseWholeNumber(codeItems[k]))
            return std::nullopt;
    return entries;
}
