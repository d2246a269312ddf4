/*
 * Works out button states, file names, notes, lists and the block dump for the load/save page
 * without touching its widgets. Apart from WriteExportDump, which saves a file, the functions
 * compute their result from their arguments alone and keep no state between calls.
 * ComposeConfigName and SplitConfigName are counterparts around the "_" separator, and the dump is
 * built as lines first and encoded only when written.
 */
#include "config/load_save_page.h"

#include "base/file_helpers.h"
#include "config/config_file.h"
#include "base/hex.h"
#include "base/line_reader.h"

#include <algorithm>

ArchiveButtons ApplyArchiveMode(ArchiveButtons b, qint32 code)
{
    // Turning open or reset on replaces all three flags, so another active mode ends; codes 0, 2
    // and 4 change one flag only. With save mode on, {false, true, true}, code 3 gives {true,
    // false, true}.
    switch (code) {
    case 0: b.save = true; break;
    case 2: b.open = true; break;
    case 3: b = {true, false, true}; break;
    case 4: b.reset = true; break;
    case 5: b = {true, true, false}; break;
    default: b = {false, true, true}; break;
    }
    return b;
}

bool IsNameKeyAllowed(int key)
{
    // The underscore, 95, falls in the gap between 90 and 96 and is refused, which keeps the
    // separator of ComposeConfigName out of typed names.
    return key == 8 || key == 32 || (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 96 && key <= 122);
}

bool IsPlainFileName(const QString& name)
{
    // An empty name must be caught here, since none_of is true for an empty range. Two dots in a
    // row are refused anywhere, so "a..b" fails as well.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

ComposedName ComposeConfigName(const QString& maker, const QString& model, const QString& cylinders,
                               const QString& id, const QString& extension)
{
    if (maker.isEmpty())
        return {QString(), 1};
    if (model.isEmpty())
        return {QString(), 2};
    const QString underscore = QStringLiteral("_");
    // Cylinders and id may be empty, but their underscores stay so that the positions hold: "AA",
    // "B1" and two empty parts give "AA_B1__." and the extension.
    return {maker + underscore + model + underscore + cylinders + underscore + id + QStringLiteral(".") + extension, 0};
}

std::array<QString, 4> SplitConfigName(const QString& fileName)
{
    // Dropping four characters fits a three letter extension: "AA_B1_4_7.cfg" becomes "AA_B1_4_7"
    // and then four parts.
    const QString stem = fileName.size() > 4 ? fileName.left(fileName.size() - 4) : fileName;
    const QStringList parts = stem.split(QLatin1Char('_'));
    std::array<QString, 4> out;
    // Missing parts come out empty, and parts beyond the fourth are dropped, so an underscore
    // inside the model shifts the later fields.
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = parts.value(qsizetype(k));
    return out;
}

QString ReadArchiveNote(const QStringList& lines)
{
    const qsizetype at = lines.indexOf(ConfigKey::Note);
    if (at < 0)
        return QString();
    QStringList note;
    // A note line that itself begins with "[" ends the note.
    for (qsizetype k = at + 1; k < lines.size() && !lines[k].startsWith(QLatin1Char('[')); ++k)
        note.append(lines[k]);
    return note.join(QStringLiteral("\r\n"));
}

QString ReadFirstNoteLine(const QStringList& lines)
{
    return firstValueAfterKey(lines, ConfigKey::Note).value_or(QString());
}

QStringList FilterSavedFiles(const QStringList& names, const QString& prefix, const QString& extension)
{
    // The length test below keeps prefix and suffix from sharing characters: with prefix "ab.cfg"
    // and extension "cfg", the name "ab.cfg" matches both ends but has 6 characters, not 10.
    const QString suffix = QStringLiteral(".") + extension;
    QStringList out;
    for (const QString& name : names)
        if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive)
            && name.endsWith(suffix, Qt::CaseInsensitive))
            out.append(name);
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QStringList ResetListEntries(const PresetListing& presets, bool hiddenConfigsShown, int sensorFilterIndex,
                             const QString& sensorFilterText, const QList<PressureSensorType>& sensorTypes)
{
    QStringList entries;
    for (qsizetype i = 0; i < presets.names.size(); ++i) {
        const QString& name = presets.names[i];
        // A flag list shorter than the names reads as false: such a preset is left out as not the
        // product's own, or counts as not marine.
        if (!presets.forThisProduct.value(i) || (presets.marine.value(i) && !hiddenConfigsShown))
            continue;
        if (sensorFilterIndex <= 0) {
            entries.append(name);
            continue;
        }
        for (const PressureSensorType& type : sensorTypes)
            if (type.Name == sensorFilterText && name.contains(type.Tag))
                entries.append(name);
    }
    return entries;
}

int PreselectResetEntry(const QStringList& entries, qint32 configurationId)
{
    for (qsizetype k = 0; k < entries.size(); ++k) {
        bool ok = false;
        const int id = entries[k].left(2).toInt(&ok);
        // Without ok, a name starting with letters would read as 0 and match configuration id 0.
        // Two characters also mean that an id above 99 finds no entry.
        if (ok && id == configurationId)
            return int(k);
    }
    return -1;
}

QStringList ExportDumpLines(const QList<EcuBlock>& blocks, const QByteArray& descriptor)
{
    QStringList lines;
    const QString blank = QStringLiteral(" ");
    for (const EcuBlock& b : blocks) {
        lines.append(blank);
        lines.append(QString::number(b.MessageId) + blank + b.Name);
        lines.append(BytesToHex(b.LastReply));
        for (qint32 v : b.Values)
            lines.append(QString::number(v));
    }
    lines.append(blank);
    lines.append(QStringLiteral("# MatSoglie blocco 5"));
    lines.append(QStringLiteral("???"));
    // Sixteen lines come out whatever the descriptor's length, with 0 for missing bytes. The
    // quint8 cast keeps high bytes positive: 0xF0 is written as 240, not -16.
    for (int k = 0; k < 16; ++k)
        lines.append(QString::number(k < descriptor.size() ? quint8(descriptor[k]) : 0));
    return lines;
}

QString ConfigFileDialogFilter(const QString& extension)
{
    return QStringLiteral("Config Files  (*.%1)|*.%1|All Files  (*.*)|*.*").arg(extension);
}

QString ExportDialogFilter() { return QStringLiteral("Text Files  (*.txt)|*.txt|All Files  (*.*)|*.*"); }

bool WriteExportDump(const QString& path, const QList<EcuBlock>& blocks, const QByteArray& descriptor)
{
    const QStringList lines = ExportDumpLines(blocks, descriptor);
    // join puts CR LF only between lines, so the last one needs its own.
    return SaveFileBytes(path, EncodeAnsiText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

QStringList ManufacturerListLines(const QString& text)
{
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}
