/*
 * Builds the logger's channel list from defaults and two text files, and writes the channel set
 * back. A channel set stores only ids, visibility, colour, offset and zoom; name, unit and scale
 * are copied in afterwards from the variable list by matching VariableId. Both files are read as
 * blocks opened by a marker line, with the fields found purely by their line position after it.
 * fillLoggerChannels runs the whole sequence.
 */
#include "pages/logger/logger_channels.h"

#include "base/file_helpers.h"
#include "base/text_file.h"

#include <QLocale>

#include <limits>

namespace {

constexpr qint32 DefaultVariableIds[LoggerChannelCount] {15, 7, 33, 48, 35, 42, 43, 32};
const QLatin1String BlockMarker("[Var]");

// k must be below LoggerChannelCount, as it indexes the id table. Name, unit and scale are left
// for completeChannels to fill.
LoggerChannel defaultChannel(int k)
{
    LoggerChannel c;
    c.Index = k;
    c.VariableId = DefaultVariableIds[k];
    c.Visible = true;
    c.Zoom = 100;
    return c;
}

// Text that is no whole number, or does not fit 32 bits, reads as 0, and so does a line missing at
// the end of the file.
qint32 wholeNumber(const QString& line)
{
    bool ok = false;
    const qlonglong v = line.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(v);
}

// The file holds a divisor but the channel multiplies, so the reciprocal is stored: "2,5" becomes
// 0.4. Unreadable text and 0 give a scale of 0 instead of a division by zero.
float scaleOfDivisor(const QString& line)
{
    // Both separators read alike: a shipped file cannot follow the user's locale.
    QString text = line.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double divisor = QLocale::c().toDouble(text, &ok);
    if (!ok || divisor == 0.0)
        return 0.0f;
    return static_cast<float>(1.0 / divisor);
}

QString lineAt(const QStringList& lines, qsizetype i)
{
    return i < lines.size() ? lines[i] : QString();
}

// One blank before a number that is not negative, one blank after every number.
QByteArray printed(qint32 v)
{
    return (v < 0 ? QByteArray() : QByteArray(" ")) + QByteArray::number(v) + ' ';
}

} // namespace

QList<LoggerChannel> defaultLoggerChannels()
{
    QList<LoggerChannel> channels;
    for (int k = 0; k < LoggerChannelCount; ++k)
        channels.append(defaultChannel(k));
    return channels;
}

// Names holds one name per column, separated by commas: column 1 of "A,B" is "B", and a column
// that does not exist gives an empty name.
QString PickNameColumn(const QString& names, int column)
{
    const QStringList parts = names.split(QLatin1Char(','));
    return column >= 0 && column < parts.size() ? parts[column] : QString();
}

int nameColumnFor(qint32 languageId)
{
    return languageId == 1 ? 1 : 0;
}

// A missing file leaves the caller's list as it was; an existing one replaces it entirely, even
// when it has no blocks.
void ReadChannelSet(const QString& path, QList<LoggerChannel>& channels)
{
    if (!FileExists(path))
        return;
    const QStringList lines = ReadPlainTextFile(path);
    QList<LoggerChannel> read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() != BlockMarker)
            continue;
        LoggerChannel c;
        c.Index = wholeNumber(lineAt(lines, i + 1));
        c.VariableId = wholeNumber(lineAt(lines, i + 2));
        // Only -1 means visible, which is what channelSetText writes; any other text hides the
        // channel.
        c.Visible = lineAt(lines, i + 3).trimmed() == QLatin1String("-1");
        c.Colour = wholeNumber(lineAt(lines, i + 4));
        c.Offset = wholeNumber(lineAt(lines, i + 5));
        c.Zoom = wholeNumber(lineAt(lines, i + 6));
        read.append(c);
        // Skips the six field lines; the loop's own step then moves past the last of them.
        i += 6;
    }
    if (read.isEmpty())
        read.append(LoggerChannel {});
    channels = read;
}

// The order of the six numbers must match the line positions in ReadChannelSet. The [Desc] head is
// passed over when reading, since only marker lines open a block.
QByteArray channelSetText(const QList<LoggerChannel>& channels)
{
    QByteArray out = "[Desc]\r\nid\r\nid_grandezza_blocco1\r\nVisibile\r\nColore\r\n"
                     "offset_%_altezza_video\r\nzoom_percentuale\r\n\r\n";
    for (const LoggerChannel& c : channels) {
        out += "[Var]\r\n";
        for (const qint32 v : {c.Index, c.VariableId, c.Visible ? -1 : 0, c.Colour, c.Offset, c.Zoom})
            out += printed(v) + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool WriteChannelSet(const QString& path, const QList<LoggerChannel>& channels)
{
    return SaveFileBytes(path, channelSetText(channels));
}

void ReadLoggerVariables(const QString& path, QList<LoggerVariable>& variables)
{
    if (!FileExists(path))
        return;
    const QStringList lines = ReadPlainTextFile(path);
    QList<LoggerVariable> read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The marker is compared without trimming here, so a line with blanks around it does not
        // open a block.
        if (lines[i] != BlockMarker)
            continue;
        LoggerVariable v;
        v.Names = lineAt(lines, i + 1);
        v.VariableId = wholeNumber(lineAt(lines, i + 2));
        v.Scale = scaleOfDivisor(lineAt(lines, i + 3));
        v.Unit = lineAt(lines, i + 4);
        read.append(v);
        i += 4;
    }
    // A list without blocks still has its one empty record, as the channel set does.
    if (read.isEmpty())
        read.append(LoggerVariable {});
    variables = read;
}

void assignVariable(LoggerChannel& channel, const LoggerVariable& variable, int nameColumn)
{
    channel.VariableId = variable.VariableId;
    channel.Scale = variable.Scale;
    channel.Unit = variable.Unit;
    channel.Name = PickNameColumn(variable.Names, nameColumn);
}

// The search does not stop at the first match, so of several variables with the same id the last
// one wins. A channel without a match keeps the name, unit and scale it had.
void completeChannels(QList<LoggerChannel>& channels, const QList<LoggerVariable>& variables, int nameColumn)
{
    for (LoggerChannel& c : channels) {
        for (const LoggerVariable& v : variables) {
            if (v.VariableId == c.VariableId)
                assignVariable(c, v, nameColumn);
        }
    }
}

void fillLoggerChannels(const QString& channelSetPath, const QString& variableListPath, qint32 languageId,
                        QList<LoggerChannel>& channels, QList<LoggerVariable>& variables)
{
    // The order matters: the defaults stand if the set file is missing, a shorter set is filled up
    // with the defaults of the remaining positions, and the variables must be read before they can
    // complete the channels.
    channels = defaultLoggerChannels();
    ReadChannelSet(channelSetPath, channels);
    for (qsizetype k = channels.size(); k < LoggerChannelCount; ++k)
        channels.append(defaultChannel(int(k)));
    ReadLoggerVariables(variableListPath, variables);
    completeChannels(channels, variables, nameColumnFor(languageId));
}

void resetChannelOffsets(QList<LoggerChannel>& channels)
{
    qint32 shown = 0;
    for (const LoggerChannel& c : channels)
        shown += c.Visible ? 1 : 0;
    // The added 1 leaves room at both ends and avoids dividing by zero when nothing is shown;
    // eight shown channels get 11, 22 and so on up to 88.
    const qint32 step = 100 / (shown + 1);
    // Hidden channels take a position too, so with three of eight shown the step is 25 and the
    // eighth channel lands at 200.
    for (qsizetype k = 0; k < channels.size(); ++k)
        channels[k].Offset = step * qint32(k + 1);
}
