#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class UserPrompts;

// One state of a bit-coded PID: its condition and its text per language.
struct PidState {
    QString Condition;
    QStringList Texts {QString()};
};

// One entry of the PID dictionary "PIDs$01$02.ini".
struct PidEntry {
    QStringList Names {QString()};
    quint8 Pid = 0;
    QString Mask;
    qint32 Kind = 0;
    float Offset = 0.0F;
    float Scale = 0.0F;
    QList<PidState> States {PidState {}};
    QString Unit;
    bool Supported = false;
    bool Monitored = false;
    qint32 Slot = 0;
    qint32 GroupMark = 0;
};

using PidTable = QList<PidEntry>;

namespace PidKind {
inline constexpr qint32 Bits = 0;
inline constexpr qint32 TroubleCode = 1;
inline constexpr qint32 Integer = 2;
inline constexpr qint32 Single = 3;
}

namespace PidGroupMark {
inline constexpr qint32 Alone = 0;
inline constexpr qint32 HeadClosed = 1;
inline constexpr qint32 HeadOpen = 2;
inline constexpr qint32 MemberHidden = 3;
inline constexpr qint32 MemberShown = 4;
}

inline constexpr qint32 DefaultScanLanguageColumn = 4;

// "RAP_BIT" 0, "RAP_DTC" 1, "RAP_INT" 2, "RAP_SNG" 3 (exact); anything else 0.
qint32 ParseRapKind(const QString& word);
// Position 0..7 of the lowest set bit; 8 for 0.
qint16 LowestSetBit(quint8 value);

// A value goes into element 0 while that is empty, else to the end.
void putFirstSlot(QStringList& list, const QString& value);

struct PidDictionaryRead {
    PidTable table;
    // 1-based numbers of the lines that could not be applied; reading went on.
    QList<int> faultLines;
};

// The dictionary from its decoded text (lines end at CR LF), group marks set.
PidDictionaryRead ReadPidDictionaryText(const QString& content, const QLocale& locale);
// Group marks over the whole table: the first entry of a shared PID 1, the
// later ones 3, a PID of its own 0.
void ComputeGroupMarks(PidTable& table);

// The language column named by the dictionary's language lines for the
// language code; DefaultScanLanguageColumn when none names one.
qint32 ScanLanguageColumnFromText(const QString& content, const QString& languageCode);

// Reads the file into table. A missing file shows "<path>: file not found"
// and keeps the table; every line that cannot be applied is reported with
// the program-error message and reading goes on.
void LoadPidDictionary(PidTable& table, const QString& path, const QLocale& locale, UserPrompts& prompts,
                       const QString& programTitle);
// DefaultScanLanguageColumn when the file is missing.
qint32 LoadScanLanguageColumn(const QString& path, const QString& languageCode);

// Shows the scan-tool dictionaries' "file not found" box.
void ShowScanFileNotFound(UserPrompts& prompts, const QString& path);
// The file decoded from the ANSI code page; nothing when it cannot be read.
std::optional<QString> ReadScanTextFile(const QString& path);
