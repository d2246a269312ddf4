#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the program asks of the operating system at start.

// The operating-system version record. Empty (0 and empty texts) until filled.
struct WindowsVersionRecord {
    std::int32_t PlatformId = 0; // 0 Win32s, 1 Windows 9x, 2 NT family (every current system)
    QString Name;                // what the rest of the program calls WindowsVersionName
    QString Version;             // "major.minor"
    QString ServicePack;
    QString Build;               // low 16 bits of the build number
};

// The Windows edition name for a platform id and version, from the classic
// table; without a value where the table gives none.
std::optional<QString> WindowsEditionName(std::int32_t platformId, int major, int minor);
// True for the names of the old systems on which no window is made topmost
// or transparent and the process list is not consulted.
bool IsOldWindowsName(const QString& name);
// The record for the running system, platform id 2: on Windows its edition
// name from the table, elsewhere the system's own product name.
void GetWindowsVersionName(WindowsVersionRecord& info);

enum class LocaleItem { DecimalSeparator };
// The locale's text for the item.
QString GetLocaleText(LocaleItem item, const QLocale& locale = QLocale::system());

// The executable names of the running processes, in process-id order,
// followed by one empty text; an empty list when the process table cannot be
// read. procRoot is where the process table is mounted.
QStringList GetProcessNames(const QString& procRoot = QStringLiteral("/proc"));
