/*
 * Fills a LinkData from the lines of a bracket-keyed text and judges whether the result can be
 * used. DictionaryReader looks at each line in turn; a key line makes it fetch values at fixed
 * distances below, and the scan does not skip those value lines. A repeated [MSG] or identity key
 * fills the next entry of its list, while a repeated timing or port key overwrites the earlier
 * value. The lists get their first entries before reading starts, and missingParts runs last, on
 * the block count and the timings as they then stand.
 */
#include "link/message_dictionary.h"

#include "base/hex.h"
#include "base/numbers.h"
#include "base/text_file.h"

#include <cmath>
#include <optional>

namespace {

enum class DictionaryKey { None, Msg, PipeTimeout, StoreWaitFactor, StoreWaitTime, PortType, Firmware, FaultVersion };

// Keys are matched whole, without regard to case and without trimming, so a
// value line that reads like a key is taken as that key too.
DictionaryKey keyOf(const QString& line)
{
    // The texts must stay in upper case, because the line is upper-cased before the comparison:
    // "[AttesaPipe_usec]" matches as "[ATTESAPIPE_USEC]".
    static const struct {
        QLatin1StringView text;
        DictionaryKey key;
    } keys[] = {
        {QLatin1StringView("[MSG]"), DictionaryKey::Msg},
        {QLatin1StringView("[ATTESAPIPE_USEC]"), DictionaryKey::PipeTimeout},
        {QLatin1StringView("[MOLATTESAGLOBALE]"), DictionaryKey::StoreWaitFactor},
        {QLatin1StringView("[ATTESAGLOBALE_USEC]"), DictionaryKey::StoreWaitTime},
        {QLatin1StringView("[TIPOPORT]"), DictionaryKey::PortType},
        {QLatin1StringView("[FIRMWARE]"), DictionaryKey::Firmware},
        {QLatin1StringView("[VERSIONEECUFAULT]"), DictionaryKey::FaultVersion},
    };
    if (!line.startsWith(QLatin1Char('[')))
        return DictionaryKey::None;
    const QString upper = line.toUpper();
    for (const auto& k : keys) {
        if (upper == k.text)
            return k.key;
    }
    return DictionaryKey::None;
}

// A whole number with surrounding blanks; a decimal text is rounded.
std::optional<qint32> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint32 v = t.toInt(&ok);
    if (ok)
        return v;
    // Reached for texts such as "12.5" and for whole numbers beyond 32 bits. The double parser
    // also accepts "inf" and "nan", so both the finite test and the range test must come before
    // the conversion to int; "3000000000" yields nothing.
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d) && std::abs(d) <= 2147483647.0)
        return roundHalfEvenToInt(d);
    return std::nullopt;
}

// A missing line or an unreadable number leaves the target as it was, so defaults and values from
// an earlier reading survive a malformed line.
void setWholeNumber(const QString* line, qint32& target)
{
    if (line == nullptr)
        return;
    if (const auto v = wholeNumber(*line))
        target = *v;
}

// Holds references, so the lines and the LinkData must outlive it. The counters start at 0 in each
// new reader: reading a second text into the same LinkData overwrites entries from index 0 instead
// of appending.
struct DictionaryReader {
    const QStringList& lines;
    LinkData& link;
    int blocksRead = 0;
    int firmwareIdsRead = 0;
    int faultVersionsRead = 0;

    // The pointer leads into the caller's list; null means the text ends before that line. The
    // distance is counted in lines alone, whatever they contain, so each value must stand at its
    // exact place below the key.
    const QString* valueLine(qsizetype keyLine, int offset) const
    {
        const qsizetype i = keyLine + offset;
        return i < lines.size() ? &lines[i] : nullptr;
    }

    // Splits a text such as "A,4,10;B" into fields of type, position and scale: field 0 gets type
    // A, position 4 and scale 10, field 1 gets type B and keeps the position and scale that the
    // resize gave it.
    void readFieldList(EcuBlock& block, const QString& list) const
    {
        // An empty list has no fields; a trailing ";" adds an empty one.
        const QStringList fields = list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
        // Emptied before the resize because setWholeNumber skips missing or unreadable items; a
        // position or scale from an earlier reading could otherwise stay in the new field.
        block.FieldTypes = QStringList();
        block.FieldPositions.clear();
        block.FieldScales.clear();
        block.Values.clear();
        resizeBlockFields(block, fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QStringList items = fields[i].split(QLatin1Char(','));
            block.FieldTypes[i] = items.value(0).trimmed();
            if (items.size() > 1)
                setWholeNumber(&items[1], block.FieldPositions[i]);
            if (items.size() > 2)
                setWholeNumber(&items[2], block.FieldScales[i]);
        }
    }

    void readBlock(qsizetype keyLine)
    {
        const int n = blocksRead++;
        if (n >= link.EcuBlocks.size())
            link.EcuBlocks.resize(n + 1);
        // Taken after the resize, which may move the records and leave an older reference
        // dangling.
        EcuBlock& block = link.EcuBlocks[n];
        setWholeNumber(valueLine(keyLine, 1), block.MessageId);
        if (const QString* name = valueLine(keyLine, 2))
            block.Name = *name;
        if (const QString* frame = valueLine(keyLine, 3))
            block.RequestFrame = *frame;
        if (const QString* cyclic = valueLine(keyLine, 4))
            block.CyclicRead = cyclic->trimmed() == QLatin1String("1");
        if (const QString* list = valueLine(keyLine, 7))
            readFieldList(block, *list);
    }

    // Grows both lists to cover the index, so that an id and its kind stay at the same position.
    // When the kind is missing or unreadable, a new entry keeps kind 0; when the hex line is
    // missing, the id keeps what it held.
    static void readIdentity(QList<QByteArray>& ids, QList<qint32>& kinds, int index, const QString* hex,
                             const QString* kind)
    {
        if (index >= ids.size())
            ids.resize(index + 1);
        if (index >= kinds.size())
            kinds.resize(index + 1, 0);
        if (hex != nullptr)
            ids[index] = HexToBytes(*hex);
        setWholeNumber(kind, kinds[index]);
    }

    void readPortType(const QString* line) const
    {
        if (line == nullptr)
            return;
        const QString t = line->trimmed();
        // A present line that is neither "0" nor "1", a blank one included, selects 2; a missing
        // line has already left the setting untouched above.
        link.PortTypeSetting = t == QLatin1String("0") ? 0 : t == QLatin1String("1") ? 1 : 2;
    }

    void read()
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            switch (keyOf(lines[i])) {
            case DictionaryKey::Msg:
                readBlock(i);
                break;
            case DictionaryKey::PipeTimeout:
                setWholeNumber(valueLine(i, 1), link.PipeTimeout);
                break;
            case DictionaryKey::StoreWaitFactor:
                setWholeNumber(valueLine(i, 1), link.StoreWaitFactor);
                break;
            case DictionaryKey::StoreWaitTime:
                setWholeNumber(valueLine(i, 1), link.StoreWaitTime);
                break;
            case DictionaryKey::PortType:
                readPortType(valueLine(i, 1));
                break;
            case DictionaryKey::Firmware:
                // The count advances with the key, even when its value lines are missing, so the
                // n-th key belongs to entry n - 1.
                readIdentity(link.FirmwareIdList, link.FirmwareKinds, firmwareIdsRead++, valueLine(i, 1),
                             valueLine(i, 2));
                break;
            case DictionaryKey::FaultVersion: {
                const QString* hex = valueLine(i, 1);
                // A local copy, since the id is handed on by pointer and must live through the
                // call. A missing line is still passed as null, which keeps it distinct from a
                // blank one.
                const QString trimmed = hex != nullptr ? hex->trimmed() : QString();
                readIdentity(link.FaultVersionList, link.FaultVersionKinds, faultVersionsRead++,
                             hex != nullptr ? &trimmed : nullptr, valueLine(i, 2));
                break;
            }
            case DictionaryKey::None:
                break;
            }
        }
    }
};

// The table always has a record 0 and each identity list an entry 0, so
// callers never index an empty list.
void ensureFirstEntries(LinkData& link)
{
    if (link.EcuBlocks.isEmpty()) {
        // Not counted in blocksRead: the first [MSG] of the text fills this record instead of
        // adding one after it.
        link.EcuBlocks.append(EcuBlock{});
        resizeBlockFields(link.EcuBlocks.first(), 1);
    }
    if (link.FirmwareIdList.isEmpty())
        link.FirmwareIdList.append(QByteArray());
    if (link.FirmwareKinds.isEmpty())
        link.FirmwareKinds.append(0);
    if (link.FaultVersionList.isEmpty())
        link.FaultVersionList.append(QByteArray());
    if (link.FaultVersionKinds.isEmpty())
        link.FaultVersionKinds.append(0);
}

// Blocks are counted from the text just read, not from the size of the table, which may hold
// records of an earlier reading. The timings are judged by their value in the link, so one the
// text leaves out passes if it was already above 0.
QString missingParts(int blocksRead, const LinkData& link)
{
    QStringList problems;
    if (blocksRead < EcuBlockCount)
        problems << QStringLiteral("it describes %1 ECU blocks ([MSG]), %2 are needed").arg(blocksRead).arg(EcuBlockCount);
    const struct {
        const char* key;
        qint32 value;
    } timings[] = {
        {"[AttesaPipe_usec]", link.PipeTimeout},
        {"[AttesaGlobale_usec]", link.StoreWaitTime},
        {"[MolAttesaGlobale]", link.StoreWaitFactor},
    };
    for (const auto& t : timings) {
        if (t.value <= 0)
            problems << QStringLiteral("the link timing %1 is not above 0").arg(QLatin1String(t.key));
    }
    return problems.join(QStringLiteral("; "));
}

// Reads the lines into `link`; empty when the result is usable, else what is missing.
QString readDictionary(const QStringList& lines, LinkData& link)
{
    // Needed for callers that arrive with lines; after LoadMessageDictionary it changes nothing,
    // because it fills empty lists only.
    ensureFirstEntries(link);
    DictionaryReader reader{lines, link};
    reader.read();
    return missingParts(reader.blocksRead, link);
}

} // namespace

MessageDictionaryResult applyMessageDictionaryLines(const QStringList& lines, LinkData& link)
{
    const QString problems = readDictionary(lines, link);
    if (problems.isEmpty())
        return {true, {}};
    return {false, QStringLiteral("The message dictionary is incomplete: %1.").arg(problems)};
}

MessageDictionaryResult LoadMessageDictionary(const QString& path, LinkData& link, Clock& clock,
                                              UserPrompts& prompts)
{
    // Done before the file is opened, so that the lists can be indexed even when the file is not
    // found and the function returns early.
    ensureFirstEntries(link);
    const std::optional<QStringList> lines = ReadDataFileLines(path, clock, prompts);
    if (!lines)
        return {false, QStringLiteral("The message dictionary %1 was not found.").arg(path)};
    const QString problems = readDictionary(*lines, link);
    if (problems.isEmpty())
        return {true, {}};
    return {false, QStringLiteral("The message dictionary %1 is incomplete: %2.").arg(path, problems)};
}
