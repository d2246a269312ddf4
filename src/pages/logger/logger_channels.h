#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One of the logger's drawn channels. Only the first six fields are kept in
// the channel-set file; Scale, Unit and Name come from the variable list.
struct LoggerChannel {
    qint32 Index = 0;
    qint32 VariableId = 0; // block-1 parameter index
    bool Visible = false;  // -1 in the files
    qint32 Colour = 0;     // 0x00BBGGRR
    qint32 Offset = 0;     // zero line, percent of the picture's height
    qint32 Zoom = 0;       // per mille: one raw unit is Zoom / 1000 twips
    float Scale = 0.0f;    // raw value to the unit shown
    QString Unit;
    QString Name;
};

// One "[Var]" block of "OsciList.ini".
struct LoggerVariable {
    QString Names; // one per language, separated by commas
    qint32 VariableId = 0;
    float Scale = 0.0f; // 1 / divisor; 0 for a divisor of 0 or no number
    QString Unit;
};

// The page and the trace reader always use channels 0 to 7.
inline constexpr int LoggerChannelCount = 8;

// Eight visible black channels at gain 100, zero lines at 0 %.
QList<LoggerChannel> defaultLoggerChannels();

// The comma-separated part at column; "" when there is none.
QString PickNameColumn(const QString& names, int column);
// Language 1 reads the second name, every other language the first.
int nameColumnFor(qint32 languageId);

// A missing file leaves the channels as they are; otherwise they become the
// file's blocks, a field whose line is no number (or missing) 0.
void ReadChannelSet(const QString& path, QList<LoggerChannel>& channels);
// The file's whole text: header, then one 8-line block per channel.
QByteArray channelSetText(const QList<LoggerChannel>& channels);
// Replaces the file through a temporary copy: a failed write keeps the old
// file. False when it could not be written.
bool WriteChannelSet(const QString& path, const QList<LoggerChannel>& channels);

// A missing file leaves the list as it is; a file without a block gives one
// empty record.
void ReadLoggerVariables(const QString& path, QList<LoggerVariable>& variables);

// Scale, Unit and Name of every channel from the list by VariableId; a later
// variable of the same id wins.
void completeChannels(QList<LoggerChannel>& channels, const QList<LoggerVariable>& variables, int nameColumn);
// Picks a variable for one channel.
void assignVariable(LoggerChannel& channel, const LoggerVariable& variable, int nameColumn);

// The defaults, the channel-set file, the variable list, the defaults again
// for channels the file lacks, then the completion from the list.
void fillLoggerChannels(const QString& channelSetPath, const QString& variableListPath, qint32 languageId,
                        QList<LoggerChannel>& channels, QList<LoggerVariable>& variables);

// The zero-line reset: offsets spread over the visible channels' share,
// visible or not, and above 98 kept as they come.
void resetChannelOffsets(QList<LoggerChannel>& channels);
