#pragma once

#include "pages/scantool/pid_dictionary.h"
#include "pages/scantool/scan_dictionaries.h"

#include <QLocale>
#include <QStringList>

// What the scan tool reads at its load and keeps afterwards: the three
// dictionaries, the language column and the window's texts (text n is the
// n-th entry after the window's marker in the language dictionary).
struct ScanToolTables {
    PidTable pids;
    qint32 languageColumn = DefaultScanLanguageColumn;
    DtcDescriptions dtcDescriptions {QString()};
    InfoTypeTable infoTypes;
    QStringList texts;
    QLocale locale = QLocale::system();

    QString text(int n) const { return texts.value(n); }
};

// Texts of the window used by the services and the window.
namespace ScanText {
inline constexpr int NoFreeSlot = 6;
inline constexpr int PidHeader = 7;
inline constexpr int NameHeader = 8;
inline constexpr int ReadingFreezeFrame = 9;
inline constexpr int DtcHeader = 10;
inline constexpr int ReadingDtcs = 11;
inline constexpr int NoData = 12;
inline constexpr int NegativeAnswer = 13;
inline constexpr int UnexpectedAnswer = 14;
inline constexpr int Clearing = 15;
inline constexpr int ClearNoData = 16;
inline constexpr int ClearNegative = 17;
inline constexpr int ClearUnexpected = 18;
inline constexpr int Cleared = 19;
inline constexpr int VehicleInfo = 20;
inline constexpr int FixedPid = 25;
inline constexpr int Count = 27;
}
