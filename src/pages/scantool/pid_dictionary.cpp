/*
 * Parses the PID dictionary, an INI-like text, into the table that PID values are decoded from.
 * Each bracketed header opens a new entry and the key lines after it fill that entry, so line
 * order matters: a state has to come before its texts, and repeated names or texts take their
 * language columns in file order. A faulty line is noted and parsing goes on. After the last line,
 * entries that share a PID are marked as a group. The language column is looked up in a separate
 * pass over the text.
 */
#include "pages/scantool/pid_dictionary.h"

#include "pages/scantool/scan_numbers.h"
#include "base/error_message.h"
#include "base/file_helpers.h"
#include "base/line_reader.h"
#include "base/numbers.h"
#include "base/text_file.h"
#include "base/user_prompts.h"

#include <QHash>

#include <cmath>

namespace {

// This line has fewer leading underscores than LanguageLinePrefix, so the language-line test does
// not catch it.
const QString VersionLine = QStringLiteral("_____VERSIONE");
const QString LanguageLinePrefix = QStringLiteral("________");

bool isHeaderLine(const QString& line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// Name, state and text keys match by prefix in any letter case, while the other keys in applyKey
// must match exactly.
bool keyStartsWith(const QString& key, const QString& prefix)
{
    return key.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// A number 0..255, decimal or &H, a fraction rounded halves to even.
bool parsePidNumber(const QString& value, const QLocale& locale, quint8& pid)
{
    const auto number = parseScanNumber(value, locale);
    if (!number)
        return false;
    // 2.5 becomes 2 and 3.5 becomes 4; 255.5 rounds to 256 and is refused. On failure pid keeps
    // its value.
    const double rounded = roundHalfEven(*number);
    if (rounded < 0.0 || rounded > 255.0)
        return false;
    pid = static_cast<quint8>(rounded);
    return true;
}

bool applyFunction(PidEntry& entry, const QString& value, const QLocale& locale)
{
    // The fields are kind, offset and scale: "RAP_INT,-40,1" turns raw 100 into 60. Because commas
    // split the fields, a fraction has to be written with a point. Fields read before a fault stay
    // in the entry.
    const QStringList parts = value.split(QLatin1Char(','));
    entry.Kind = ParseRapKind(parts[0]);
    if (parts.size() < 2)
        return false;
    // An unreadable offset is no fault; the entry keeps the offset it has.
    if (const auto offset = parseScanNumber(parts[1], locale))
        entry.Offset = static_cast<float>(*offset);
    if (parts.size() < 3)
        return false;
    const QString& scale = parts[2];
    if (const auto number = parseScanNumber(scale, locale)) {
        entry.Scale = static_cast<float>(*number);
        return true;
    }
    // Text that is neither a number nor a quotient means a factor of 1.
    if (!scale.contains(QLatin1Char('/'))) {
        entry.Scale = 1.0F;
        return true;
    }
    const qsizetype slash = scale.indexOf(QLatin1Char('/'));
    const auto top = parseScanNumber(scale.left(slash), locale);
    const auto bottom = parseScanNumber(scale.mid(slash + 1), locale);
    // A quotient such as "100/255" is divided out, so raw 255 becomes 100. A zero divisor makes
    // the line a fault.
    if (!top || !bottom || *bottom == 0.0)
        return false;
    entry.Scale = static_cast<float>(*top / *bottom);
    return true;
}

bool applyStateText(PidEntry& entry, const QString& key, const QString& value)
{
    // The fifth character is the state index, so only states 0 to 9 can be addressed. isDigit also
    // accepts digits of other scripts, hence the limit at '9'.
    if (key.size() < 5 || !key[4].isDigit() || key[4].unicode() > '9')
        return false;
    const int state = key[4].unicode() - '0';
    // State 0 exists from the start; a higher one needs its STATO_ line first.
    if (state >= entry.States.size())
        return false;
    putFirstSlot(entry.States[state].Texts, value);
    return true;
}

void addState(PidEntry& entry, const QString& condition)
{
    // The first condition fills the state that every entry is created with. This keeps list
    // positions in step with the digits in the POS_ keys.
    if (entry.States[0].Condition.isEmpty()) {
        entry.States[0].Condition = condition;
        return;
    }
    entry.States.append(PidState {condition, {QString()}});
}

// False when the line is a fault.
bool applyKey(PidEntry& entry, const QString& key, const QString& value, const QLocale& locale)
{
    if (keyStartsWith(key, QStringLiteral("NOME_"))) {
        putFirstSlot(entry.Names, value);
        return true;
    }
    if (key == QLatin1String("PID"))
        return parsePidNumber(value, locale, entry.Pid);
    if (key == QLatin1String("MASK")) {
        entry.Mask = value;
        return true;
    }
    if (key == QLatin1String("FNCT"))
        return applyFunction(entry, value, locale);
    if (keyStartsWith(key, QStringLiteral("STATO_"))) {
        addState(entry, value);
        return true;
    }
    if (keyStartsWith(key, QStringLiteral("POS_")))
        return applyStateText(entry, key, value);
    // A key not known here is ignored and is no fault.
    if (key == QLatin1String("METRIC"))
        entry.Unit = value;
    return true;
}

} // namespace

qint32 ParseRapKind(const QString& word)
{
    if (word == QLatin1String("RAP_DTC"))
        return PidKind::TroubleCode;
    if (word == QLatin1String("RAP_INT"))
        return PidKind::Integer;
    if (word == QLatin1String("RAP_SNG"))
        return PidKind::Single;
    return PidKind::Bits;
}

qint16 LowestSetBit(quint8 value)
{
    for (qint16 bit = 0; bit < 8; ++bit) {
        if (value & (1U << bit))
            return bit;
    }
    return 8;
}

void putFirstSlot(QStringList& list, const QString& value)
{
    // An empty value leaves element 0 open, so the next value lands there and not in element 1.
    if (list.isEmpty() || list[0].isEmpty()) {
        if (list.isEmpty())
            list.append(value);
        else
            list[0] = value;
        return;
    }
    list.append(value);
}

PidDictionaryRead ReadPidDictionaryText(const QString& content, const QLocale& locale)
{
    PidDictionaryRead read;
    // A blank entry holds position 0 until the first header takes it over, so the table has one
    // entry even for a text without headers.
    read.table = {PidEntry {}};
    qsizetype current = -1;
    const QStringList lines = SplitFileLines(content);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        if (isHeaderLine(line)) {
            ++current;
            read.table.resize(current + 1);
            read.table[current] = PidEntry {};
            continue;
        }
        // Language lines name no key of an entry, wherever they stand.
        if (line.startsWith(LanguageLinePrefix))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            // A key line before the first header has no entry to fill and counts as a fault.
            const bool applied = current >= 0
                && applyKey(read.table[current], line.left(equals), line.mid(equals + 1), locale);
            if (!applied)
                read.faultLines.append(static_cast<int>(n + 1));
            continue;
        }
        // The line after the version line is skipped unread, whatever it holds. A version line at
        // the end of the text is a fault.
        if (line == VersionLine) {
            if (n + 1 >= lines.size())
                read.faultLines.append(static_cast<int>(n + 1));
            ++n;
        }
    }
    ComputeGroupMarks(read.table);
    return read;
}

void ComputeGroupMarks(PidTable& table)
{
    // Counting comes first because the first entry of a PID can be marked only once it is known
    // whether another follows. PIDs 5, 1, 1, 1 get the marks 0, 1, 3, 3; the entries need not be
    // adjacent.
    QHash<int, int> counts;
    for (const PidEntry& entry : table)
        ++counts[entry.Pid];
    QHash<int, bool> headSeen;
    for (PidEntry& entry : table) {
        if (counts.value(entry.Pid) < 2) {
            entry.GroupMark = PidGroupMark::Alone;
            continue;
        }
        bool& seen = headSeen[entry.Pid];
        entry.GroupMark = seen ? PidGroupMark::MemberHidden : PidGroupMark::HeadClosed;
        seen = true;
    }
}

qint32 ScanLanguageColumnFromText(const QString& content, const QString& languageCode)
{
    const QString code = languageCode.toUpper();
    for (const QString& line : SplitFileLines(content)) {
        // The first language line ending in the code decides, even when its number is unusable.
        // The number stands between the first and second "=", so "________=6=EN" gives 6 for "en".
        if (!line.startsWith(LanguageLinePrefix) || !line.toUpper().endsWith(code))
            continue;
        if (!line.contains(QLatin1Char('=')))
            return DefaultScanLanguageColumn;
        const auto number = parseScanNumber(line.section(QLatin1Char('='), 1, 1), QLocale::c());
        // The bound keeps the rounded number within an integer. It does not prove that the column
        // exists; DecodePidValue checks that against its texts.
        if (!number || std::abs(*number) > 1.0e6)
            return DefaultScanLanguageColumn;
        return roundHalfEvenToInt(*number);
    }
    return DefaultScanLanguageColumn;
}

std::optional<QString> ReadScanTextFile(const QString& path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return DecodeAnsiText(*bytes);
}

void ShowScanFileNotFound(UserPrompts& prompts, const QString& path)
{
    prompts.showMessage(QStringLiteral("FileExist"), path + QStringLiteral(": file not found"),
                        UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
}

void LoadPidDictionary(PidTable& table, const QString& path, const QLocale& locale, UserPrompts& prompts,
                       const QString& programTitle)
{
    const auto content = FileExists(path) ? ReadScanTextFile(path) : std::nullopt;
    // A file that exists but cannot be read ends here too, with the same message.
    if (!content) {
        ShowScanFileNotFound(prompts, path);
        return;
    }
    PidDictionaryRead read = ReadPidDictionaryText(*content, locale);
    // Each fault brings up its own message, with the same text and no line number.
    for (qsizetype i = 0; i < read.faultLines.size(); ++i)
        ShowErrorMessage(prompts, programTitle, QStringLiteral("LoadPIDsS01S02_ERR"), QStringLiteral("LOAD FILE"));
    // The old table is replaced as a whole, including its Supported and Monitored flags, so a
    // saved selection has to be applied after loading.
    table = std::move(read.table);
}

qint32 LoadScanLanguageColumn(const QString& path, const QString& languageCode)
{
    // Unlike LoadPidDictionary, this shows no message when the file cannot be read.
    const auto content = FileExists(path) ? ReadScanTextFile(path) : std::nullopt;
    return content ? ScanLanguageColumnFromText(*content, languageCode) : DefaultScanLanguageColumn;
}
